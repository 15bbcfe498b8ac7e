// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/default_app.h"
#include "app/sync_wait.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "theme/app_theme.h"
#include "view/shell/app_shell.h"
#include "view/shell/window_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Gives null when the navigator has no current item, or the property holds something else, so
// callers check the result before using it.
QQuickItem *currentItem(QQuickItem *navigator)
{
    return navigator->property("currentItem").value<QQuickItem *>();
}

// An empty name stands for "nothing current", so the polling checks can call this again and again
// while pages are being replaced.
QString currentName(QQuickItem *navigator)
{
    QQuickItem *item = currentItem(navigator);
    return item ? item->objectName() : QString();
}

// Goes through two properties: `property` names an object, such as a page's "background", and the
// colour is read from that object. Gives an invalid QColor when there is no such object.
QColor colorOf(QObject *object, const char *property)
{
    auto *item = object->property(property).value<QObject *>();
    return item ? item->property("color").value<QColor>() : QColor();
}

} // namespace

// Each test starts the shell itself on the data folder that init() made. The folder outlives an
// engine reset within a test, so a second startShell() finds what the first run left on disk.
class TestShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dataDir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // The window and the navigator belong to the engine's scene: after m_engine.reset() both
    // pointers dangle until startShell() sets them again.
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_navigator = nullptr;

    void startShell(bool signedIn = false)
    {
        if (signedIn) {
            // Signed in during an earlier run of the app on the same data folder.
            auto earlier = syncWait(DefaultApp::create(DeploymentSettings {}, m_dataDir->path()));
            syncWait(
                earlier->auth().createUserWithEmailAndPassword(u"ada@example.com"_qs, u"correct horse"_qs))
                .value();
        }
        // Installed before the QML is loaded, so that the shell has its app from the first page
        // on.
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dataDir->path())));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        Scene::configureEngine(*m_engine);
        m_engine->load(AppShell::mainQml());
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(m_window);
        m_navigator = m_window->findChild<QQuickItem *>(u"navigator"_qs);
        QVERIFY(m_navigator);
    }

    // The engine's own instance, the one its QML uses, so a change made through it reaches the
    // scene. It lives no longer than m_engine.
    AppTheme *appTheme() const
    {
        return m_engine->singletonInstance<AppTheme *>(qmlTypeId("Quillbox.Theme", 1, 0, "AppTheme"));
    }

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }

    // Runs before every data row as well as every plain test. Replacing the pointer deletes the
    // previous folder.
    void init() { m_dataDir = std::make_unique<QTemporaryDir>(); }

    // The engine goes first, so the scene is torn down while the app is still installed.
    void cleanup()
    {
        m_engine.reset();
        DefaultApp::install(nullptr);
    }

    void shellSettings()
    {
        startShell();
        QCOMPARE(m_window->title(), u"Quillbox"_qs);
        QCOMPARE(m_window->property("locale").value<QLocale>().name(), u"en_US"_qs);
    }

    // The window comes back at the size it was left at, never under its minimum, and maximised
    // when it was left so.
    void windowStateIsKept()
    {
        const QString file = m_dataDir->filePath(u"config/window.ini"_qs);
        startShell();
        QVERIFY(m_window->minimumWidth() >= 320 && m_window->minimumHeight() >= 480);
        {
            // The inner scope ends this object before the engine reset below destroys the window
            // it was given.
            WindowState state(m_window, file);
            m_window->resize(700, 560);
            QTRY_COMPARE(m_window->size(), QSize(700, 560));
            m_window->close(); // writes it
        }
        QVERIFY(QFile::exists(file));
        m_engine.reset();
        startShell();
        {
            WindowState state(m_window, file);
            // Compared without waiting: constructing the WindowState has already restored the
            // size.
            QCOMPARE(m_window->size(), QSize(700, 560));
            m_window->resize(100, 100); // a size the window refuses
            m_window->setWindowStates(Qt::WindowMaximized);
            state.save();
        }
        m_engine.reset();
        startShell();
        WindowState state(m_window, file);
        QVERIFY(m_window->width() >= 320 && m_window->height() >= 480);
        QVERIFY(m_window->windowStates() & Qt::WindowMaximized);
    }

    // `signedIn` is handed to startShell(), `page` is the object name the navigator must end on.
    void gateRoutesByTheSignedInUser_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("page");
        QTest::newRow("nobody signed in") << false << u"loginPage"_qs;
        QTest::newRow("user kept from an earlier run") << true << u"homePage"_qs;
    }

    void gateRoutesByTheSignedInUser()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, page);

        startShell(signedIn);

        // The waiting page shows first, with its spinner, before any answer can replace it.
        QPointer<QQuickItem> gate = currentItem(m_navigator);
        // The QPointer turns null by itself when the page is destroyed, which is what the wait for
        // `!gate` below relies on.
        QVERIFY(gate);
        QCOMPARE(gate->objectName(), u"checkUserPage"_qs);
        auto *spinner = gate->findChild<QQuickItem *>(u"waitingSpinner"_qs);
        QVERIFY(spinner);
        QCOMPARE(spinner->property("strokeWidth").toReal(), 4.0);

        QTRY_COMPARE(currentName(m_navigator), page);
        // A depth of 1 shows that the page took the gate's place; pushed on top of it, the depth
        // would be 2.
        QCOMPARE(m_navigator->property("depth").toInt(), 1);
        QTRY_VERIFY(!gate); // destroyed, so there is nothing to go back to

        // The navigator is the expression's scope object, so `pop()` is called on it. With a
        // single page on the stack there is nothing to pop, and the page stays.
        QQmlExpression back(m_engine->rootContext(), m_navigator, u"pop()"_qs);
        back.evaluate();
        QCOMPARE(currentName(m_navigator), page);
    }

    void unknownRouteChangesNothing()
    {
        startShell();
        // Waits until the gate has made its own replacement, which could otherwise be mistaken for
        // an effect of the call below.
        QTRY_COMPARE(currentName(m_navigator), u"loginPage"_qs);
        QQmlExpression go(m_engine->rootContext(), m_navigator, u"replaceNamed('/nowhere')"_qs);
        go.evaluate();
        QVERIFY(go.hasError());
        QCOMPARE(currentName(m_navigator), u"loginPage"_qs);
        QCOMPARE(m_navigator->property("depth").toInt(), 1);
    }

    // Switching the system's appearance while running fades pages and heading bars to the
    // other theme's colours.
    void themeFollowsTheSystem()
    {
        startShell();
        QTRY_COMPARE(currentName(m_navigator), u"loginPage"_qs);
        // A screen with a heading bar, shown to a user (an unprotected vault opens at once).
        syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                     u"bo@example.com"_qs, u"long enough"_qs))
            .value();
        QQmlExpression home(m_engine->rootContext(), m_navigator, u"replaceNamed('/home')"_qs);
        home.evaluate();
        QTRY_COMPARE(currentName(m_navigator), u"homePage"_qs);
        // The transition must be over before the page and its bar are picked up for the colour
        // checks.
        QTRY_VERIFY(!m_navigator->property("busy").toBool());
        auto system = SystemColorScheme::Scheme::Light;
        appTheme()->systemScheme().setReader([&system] { return system; });
        QQuickItem *page = currentItem(m_navigator);
        QObject *headingBar = page->property("header").value<QObject *>();
        QVERIFY(headingBar);

        // Both colours settle on the light theme first, so the dark ones seen later come from the
        // switch.
        QTRY_COMPARE(colorOf(page, "background"), QColor(Qt::white));
        QTRY_COMPARE(colorOf(headingBar, "background"), QColor::fromRgba(AppTheme::kMaterialBlue));

        system = SystemColorScheme::Scheme::Dark;
        // Changing `system` notifies nobody; the event makes the theme read it again. sendEvent()
        // delivers before it returns, so the current theme is compared at once, and the event can
        // live on the stack.
        QEvent themeChange(QEvent::ThemeChange);
        QCoreApplication::sendEvent(m_window, &themeChange);
        QCOMPARE(appTheme()->current(), &AppTheme::darkTheme());
        // The change is animated, not immediate.
        QVERIFY(colorOf(page, "background") != QColor(Qt::black));

        // Polled until the fade ends: the page goes from white to black, the bar from
        // kMaterialBlue to kMaterialDeepPurple.
        QTRY_COMPARE(colorOf(page, "background"), QColor(Qt::black));
        QTRY_COMPARE(colorOf(headingBar, "background"), QColor::fromRgba(AppTheme::kMaterialDeepPurple));
        // Takes the reader away while the local `system` it refers to still exists.
        appTheme()->systemScheme().setReader({});
    }
};

QUILLBOX_TEST_MAIN(TestShell)
#include "tst_shell.moc"

// quillbox-screenshots DIR: shows each screen of the app in the light and the dark theme and
// saves a picture of the window for each as DIR/<screen>-<theme>.png. Run it on a real display
// (xvfb-run): the offscreen platform leaves some Material backgrounds undrawn.

#include "platform/crypto/secure_random.h"
#include "platform/default_app.h"
#include "platform/sync_wait.h"
#include "services/db_service.h"
#include "theme/app_theme.h"
#include "view/shell/app_shell.h"

#include <QCoroTask>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace {

struct Shot {
    const char *name;
    const char *show; // JavaScript run with the navigator as its scope
    // Then, on the shown page: "click:NAME" clicks the object NAME, "busy:NAME" shows NAME's
    // busy label; several separated by ";".
    const char *prepare;
};

const Shot kShots[] = {
    {"gate", "replace(null, Qt.resolvedUrl('qrc:/Quillbox/shell/WaitingPage.qml'))", ""},
    {"login", "replaceNamed('/login')", ""},
    {"login-errors", "replaceNamed('/login')", "click:loginButton"},
    {"login-busy", "replaceNamed('/login')", "busy:loginButton"},
    {"reset-dialog", "replaceNamed('/login')", "click:forgotPasswordButton;click:resetConfirmButton"},
    {"signup", "replaceNamed('/signup')", ""},
    {"signup-errors", "replaceNamed('/signup')", "click:signUpButton"},
    {"signup-busy", "replaceNamed('/signup')", "busy:signUpButton"},
    {"home", "replaceNamed('/home')", ""},
    {"form-add", "replaceNamed('/home')", "click:addButton"},
    {"form-add-errors", "replaceNamed('/home')", "click:addButton;click:formEndButton"},
    {"drawer", "replaceNamed('/home')", "click:drawerButton"},
};

// Acts on the page's objects as the shot asks; answers what went wrong, if anything.
QString prepare(QObject *page, const char *steps)
{
    for (const QString &step : QString::fromLatin1(steps).split(u';', Qt::SkipEmptyParts)) {
        const QString action = step.section(u':', 0, 0);
        QObject *target = page->findChild<QObject *>(step.section(u':', 1));
        if (!target)
            return QStringLiteral("no %1 on the page").arg(step.section(u':', 1));
        if (action == QLatin1StringView("click"))
            QMetaObject::invokeMethod(target, "clicked");
        else
            target->setProperty("busy", true);
        QTest::qWait(400); // dialogs open with an animation
    }
    return QString();
}

int fail(const QString &what)
{
    std::fprintf(stderr, "quillbox-screenshots: %s\n", qPrintable(what));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    AppShell::prepareToolkit();
    if (argc != 2)
        return fail(QStringLiteral("usage: quillbox-screenshots DIR"));
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path()))
        return fail(QStringLiteral("cannot create ") + out.path());

    QTemporaryDir data;
    syncWait(DefaultApp::initialize(DeploymentSettings {}, data.path()));
    // A signed-in user with a few entries, so that the home screen has a vault to show.
    const QString uid
        = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                       QStringLiteral("ada@example.com"), QStringLiteral("correct horse battery")))
              .uid;
    syncWait(DBService::saveUserData(uid, QStringLiteral("ada"), QStringLiteral("ada@example.com")));
    const std::pair<const char *, const char *> entries[] = {{"ada.lovelace", "mail.example.com"},
        {"ada", "bank.example"}, {"a.lovelace@analytical.engine", "shop.example.org"}, {"ada", "my%20notes"}};
    for (const auto &[user, site] : entries)
        syncWait(DBService::savePassword({SecureRandom::uuidV4(), uid, QString::fromLatin1(site),
            QString::fromLatin1(user), QStringLiteral("pw"), std::nullopt, QString()}));

    QQmlApplicationEngine engine;
    AppShell::configureEngine(engine);
    engine.load(AppShell::mainQml());
    auto *window = engine.rootObjects().isEmpty()
        ? nullptr
        : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return fail(QStringLiteral("the shell did not load"));
    auto *navigator = window->findChild<QQuickItem *>(QStringLiteral("navigator"));
    auto *theme = engine.singletonInstance<AppTheme *>(qmlTypeId("Quillbox.Theme", 1, 0, "AppTheme"));
    if (!navigator || !theme || !QTest::qWaitForWindowExposed(window))
        return fail(QStringLiteral("the shell has no navigator or theme"));

    for (const bool dark : {false, true}) {
        const auto scheme = dark ? SystemColorScheme::Scheme::Dark : SystemColorScheme::Scheme::Light;
        theme->systemScheme().setReader([scheme] { return scheme; });
        for (const Shot &shot : kShots) {
            QQmlExpression show(engine.rootContext(), navigator, QString::fromLatin1(shot.show));
            show.evaluate();
            if (show.hasError())
                return fail(show.error().toString());
            // Let the page transition and the theme's colour change finish.
            if (!QTest::qWaitFor([navigator] { return !navigator->property("busy").toBool(); }, 5000))
                return fail(QStringLiteral("the %1 screen did not settle").arg(QLatin1StringView(shot.name)));
            if (const QString problem
                = prepare(navigator->property("currentItem").value<QObject *>(), shot.prepare);
                !problem.isEmpty())
                return fail(problem);
            QTest::qWait(AppTheme::kChangeDuration + 300);
            const QString file
                = out.filePath(QStringLiteral("%1-%2.png")
                                   .arg(QLatin1StringView(shot.name),
                                       dark ? QLatin1StringView("dark") : QLatin1StringView("light")));
            if (!window->grabWindow().save(file))
                return fail(QStringLiteral("cannot write ") + file);
            std::printf("%s\n", qPrintable(file));
        }
    }
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// The home screen on the real QML scene (offscreen), over the embedded store.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/clipboard.h"
#include "platform/secrets/secret_store.h"
#include "platform/settings.h"
#include "platform/store/firestore_document_store.h"
#include "platform/store/sqlite_database.h"
#include "services/db_service.h"
#include "services/vault_session.h"
#include "support/emulator_project.h"
#include "support/fixture_http_server.h"
#include "support/log_capture.h"
#include "support/refused_writes.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/home/home_state.h"
#include "view/shell/app_services.h"
#include "view/shell/app_shell.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QQmlProperty>
#include <QTemporaryDir>

using namespace Scene;

// Every text a field takes, with the echo mode it had as the text arrived.
class EchoAtTextChange : public QObject
{
    Q_OBJECT
public:
    explicit EchoAtTextChange(QQuickItem *field)
        : m_field(field)
    {
        QQmlProperty(field, u"text"_qs).connectNotifySignal(this, SLOT(textChanged()));
    }
    QList<std::pair<QString, int>> changes;

private Q_SLOTS:
    void textChanged()
    {
        changes.append({m_field->property("text").toString(), m_field->property("echoMode").toInt()});
    }

private:
    QQuickItem *m_field;
};

class TestHomePage : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QString m_uid;
    FixtureHttpServer m_icons; // the sites' icons, the one server here the icon fetch may reach

    // The delegate showing row 0 (the list may also hold delegates it no longer shows, and its
    // footer).
    static QQuickItem *firstRow(QQuickItem *list)
    {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 0));
        return row && row->isVisible() ? row : nullptr;
    }

    QQuickItem *home() const
    {
        return find(m_window, "navigator")->property("currentItem").value<QQuickItem *>();
    }

    // An entry of `user` stored straight into the vault, under the id "<user>-id".
    bool storeEntry(const char *user, const QString &site, const QString &password = u"pw"_qs)
    {
        return syncWait(DefaultApp::current()->db().savePassword({.id = QString::fromLatin1(user) + u"-id"_qs,
                            .uid = m_uid,
                            .site = site,
                            .username = QString::fromLatin1(user),
                            .password = password,
                            .note = QString()}))
            .ok();
    }

    void openHome()
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        IconLookupLimits iconLimits;
        iconLimits.testOriginsOffThePublicInternet = {m_icons.host()};
        Scene::configureEngine(*m_engine, iconLimits);
        m_engine->load(AppShell::mainQml());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(home()->objectName(), u"homePage"_qs);
        QTRY_VERIFY(!find(m_window, "navigator")->property("busy").toBool()); // the page has slid in
    }

    static QQuickItem *formFieldInput(QObject *dialog, const char *name)
    {
        return input(dialog->findChild<QQuickItem *>(QString::fromLatin1(name)));
    }

    // Opens the entry form with the add button and types an entry into it (not yet saved).
    QObject *openAddFormWith(const QString &site, const QString &username, const QString &password)
    {
        click(m_window, findIn(home(), "addButton"));
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        if (!QTest::qWaitFor([dialog] { return dialog->property("opened").toBool(); }))
            qWarning("the entry form did not open");
        type(m_window, formFieldInput(dialog, "siteField"), site);
        type(m_window, formFieldInput(dialog, "usernameField"), username);
        type(m_window, formFieldInput(dialog, "passwordField"), password);
        return dialog;
    }

    // One stored entry, and the home screen showing it.
    QQuickItem *homeWithOneEntry()
    {
        if (!syncWait(DefaultApp::current()->db().savePassword({.id = u"only-id"_qs,
                .uid = m_uid,
                .site = u"site.example"_qs,
                .username = u"ada"_qs,
                .password = u"pw"_qs,
                .note = QString()})))
            return nullptr;
        openHome();
        QQuickItem *list = findIn(home(), "passwordList");
        if (!QTest::qWaitFor([list] { return list->property("count").toInt() == 1 && list->isVisible(); }))
            return nullptr;
        return list;
    }

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_uid = installSignedIn(m_dir->path());
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        m_engine.reset();
        // The developer log is on: no password of the vault, nor the account's, may reach it.
        QStringList secrets {u"long enough"_qs, u"secret"_qs};
        const Result<QList<ValueMap>> stored = DefaultApp::current()->auth().currentUser()
            ? syncWait(DefaultApp::current()->db().getPasswords(m_uid))
            : QList<ValueMap> {};
        for (const ValueMap &entry : stored ? *stored : QList<ValueMap> {}) // a test may have broken one
            if (const Value *password = entry.find(u"password"_qs);
                password && std::holds_alternative<QString>(*password))
                secrets << std::get<QString>(*password);
        for (const QString &line : m_log->lines())
            for (const QString &secret : std::as_const(secrets))
                QVERIFY2(secret.size() < 3 || !line.contains(secret), qPrintable(line));
        m_log.reset();
        DefaultApp::install(nullptr);
    }

    void emptyVault()
    {
        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        QCOMPARE(findIn(home(), "emptyLabel")->property("text").toString(), u"No passwords yet!"_qs);
        QVERIFY(!findIn(home(), "loadFailedLabel")->isVisible());
        QTRY_COMPARE(findIn(home(), "profileEmail")->property("text").toString(), u"ada@example.com"_qs);
    }

    // A vault that could not be loaded shows as empty, with a quiet line saying it may not be.
    void failedLoadIsNotCalledEmpty()
    {
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"a-id"_qs,
            .uid = m_uid,
            .site = u"site.example"_qs,
            .username = u"ada"_qs,
            .password = u"pw"_qs,
            .note = QString()})));
        ValueMap broken = *syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().constBegin();
        broken.insert(u"password"_qs, u"not base64!"_qs);
        syncWait(DefaultApp::current()->store().set(DBService::kPasswords, u"a-id"_qs, broken));
        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        QVERIFY(findIn(home(), "loadFailedLabel")->isVisible());
        QVERIFY(findIn(home(), "loadFailedLabel")
                    ->property("text")
                    .toString()
                    .contains(u"could not be loaded"_qs));
    }

    // The route may go while a delete is under way: the delete finishes, and nothing is told.
    void deleteOutlivesItsScreen()
    {
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"a-id"_qs,
            .uid = m_uid,
            .site = u"site.example"_qs,
            .username = u"ada"_qs,
            .password = u"pw"_qs,
            .note = QString()})));
        DefaultApp &app = *DefaultApp::current();
        Settings settings;
        SecretClipboard clipboard(settings);
        AppServices services({app.authService(), app.db(), app.knownVaults(), app.auth(), clipboard, settings,
            0, {}, nullptr});
        syncWait(services.session().check()); // as the unlock screen opens an unprotected vault
        auto state = std::make_unique<HomeState>();
        state->setServices(&services);
        QTRY_VERIFY(!state->isLoading());
        state->deleteEntry(u"a-id"_qs);
        state.reset();
        QTRY_VERIFY(syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().isEmpty());
    }

    void listAndSearch()
    {
        for (const auto &[user, site] :
            {std::pair {"alice", "bank.example"}, {"bob", "mail.example"}, {"carol", "shop.example"}})
            QVERIFY(storeEntry(user, QString::fromLatin1(site)));
        openHome();
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_VERIFY(list->isVisible());
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QVERIFY(!findIn(home(), "emptyLabel")->isVisible());
        QVERIFY(!findIn(home(), "loadingSpinner")->isVisible());

        type(m_window, findIn(home(), "searchField"), u"SHOP"_qs);
        QCOMPARE(list->property("count").toInt(), 1);
        findIn(home(), "searchField")->setProperty("text", QString());
        QCOMPARE(list->property("count").toInt(), 3);
    }

    // A tap outside the search field takes the keys away from it, wherever it lands.
    void tapOutsideTheSearchLeavesIt_data()
    {
        QTest::addColumn<QPointF>("at"); // in fractions of the window
        QTest::newRow("the heading bar") << QPointF(0.9, 0.03);
        QTest::newRow("the list below its rows") << QPointF(0.5, 0.6);
        QTest::newRow("the margin beside the list") << QPointF(0.01, 0.5);
    }

    void tapOutsideTheSearchLeavesIt()
    {
        QFETCH(QPointF, at);
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"a-id"_qs,
            .uid = m_uid,
            .site = u"site.example"_qs,
            .username = u"ada"_qs,
            .password = u"pw"_qs,
            .note = QString()})));
        openHome();
        QQuickItem *search = findIn(home(), "searchField");
        type(m_window, search, u"ad"_qs);
        QTest::mouseClick(m_window, Qt::LeftButton, {},
            QPoint(int(at.x() * m_window->width()), int(at.y() * m_window->height())));
        QTRY_VERIFY(!search->hasActiveFocus());
        QTest::keyClick(m_window, 'x');
        QCOMPARE(search->property("text").toString(), u"ad"_qs);
    }

    // The add flow, then viewing and editing the entry, through the entry form.
    void addViewAndEdit()
    {
        openHome();
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        click(m_window, findIn(home(), "addButton"));
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *form = dialog->property("form").value<QObject *>();
        QCOMPARE(form->property("title").toString(), u"Add New Password"_qs);
        const auto formItem = [dialog](const char *name) {
            return dialog->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        const auto formInput = [&](const char *name) { return input(formItem(name)); };

        click(m_window, formItem("formEndButton")); // Save with nothing filled in
        QCOMPARE(form->property("siteError").toString(), u"Please enter site/app name"_qs);
        QCOMPARE(form->property("usernameError").toString(),
            u"Please enter username (i.e., email, mobile no., etc)"_qs);
        QCOMPARE(form->property("passwordError").toString(), u"Please enter password"_qs);

        type(m_window, formInput("siteField"), u"localhost:1"_qs);
        type(m_window, formInput("usernameField"), u"ada"_qs);
        click(m_window, findIn(formItem("passwordField"), "trailingButton")); // generate
        QCOMPARE(form->property("password").toString().size(), 16);
        click(m_window, formItem("formEndButton"));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(list->property("count").toInt(), 1);

        // A tap opens the entry in view mode; Edit, change, Save returns to view mode.
        QTRY_VERIFY(list->isVisible());
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = firstRow(list)));
        click(m_window, row);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(form->property("title").toString(), u"Password"_qs);
        QVERIFY(formInput("usernameField")->property("readOnly").toBool());
        click(m_window, findIn(formItem("passwordField"), "trailingButton")); // copy
        QCOMPARE(QGuiApplication::clipboard()->text(), form->property("password").toString());
        QCOMPARE(QGuiApplication::clipboard()->mimeData()->data(u"x-kde-passwordManagerHint"_qs),
            QByteArray("secret"));
        // A quiet note counts down to the clipboard's clearing.
        QTRY_VERIFY(formItem("clipboardNote")->isVisible());
        QCOMPARE(formItem("clipboardNote")->property("text").toString(),
            u"Password copied. The clipboard clears in 30 s."_qs);
        Scene::clipboard(*m_engine).tick();
        QCOMPARE(formItem("clipboardNote")->property("text").toString(),
            u"Password copied. The clipboard clears in 29 s."_qs);
        Scene::clipboard(*m_engine).clearIfStillOurs();
        QVERIFY(!formItem("clipboardNote")->isVisible());
        click(m_window, formItem("formEndButton")); // Edit
        QCOMPARE(form->property("title").toString(), u"Update Password"_qs);
        formInput("usernameField")->setProperty("text", QString());
        type(m_window, formInput("usernameField"), u"ada.l"_qs);
        click(m_window, formItem("formEndButton")); // Save
        QTRY_COMPARE(form->property("title").toString(), u"Password"_qs);
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(
            std::get<QString>(
                *syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().first().find(u"username")),
            u"ada.l"_qs);
    }

    // A long press opens the entry menu; Delete asks first, and Confirm deletes.
    void entryMenuViewAndDelete()
    {
        for (const char *user : {"alice", "bob"})
            QVERIFY(storeEntry(user, u"site.example"_qs));
        openHome();
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(list->isVisible());
        const auto rowAt = [list](int i) {
            QList<QQuickItem *> rows = list->property("contentItem").value<QQuickItem *>()->childItems();
            std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
            return rows.at(i);
        };
        QObject *menu = home()->findChild<QObject *>(u"entryMenu"_qs);
        // A long press at a real point: the menu's top-left corner is where the finger was.
        const auto longPress = [&](QQuickItem *row, QPointF at) {
            const QPoint point = row->mapToScene(at).toPoint();
            QTest::mousePress(m_window, Qt::LeftButton, {}, point);
            QTRY_VERIFY(menu->property("opened").toBool());
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, point);
            const QPointF corner = menu->property("parent").value<QQuickItem *>()->mapToScene(
                QPointF(menu->property("x").toReal(), menu->property("y").toReal()));
            QVERIFY2(qAbs(corner.x() - point.x()) <= 1 && qAbs(corner.y() - point.y()) <= 1,
                qPrintable(u"menu at %1,%2, press at %3,%4"_qs.arg(corner.x())
                               .arg(corner.y())
                               .arg(point.x())
                               .arg(point.y())));
        };
        longPress(rowAt(1), QPointF(60, 20));
        // "Delete" starts where "View" does.
        const auto textStart = [this](const char *item) {
            auto *label = home()
                              ->findChild<QQuickItem *>(QString::fromLatin1(item))
                              ->property("contentItem")
                              .value<QQuickItem *>();
            return label->mapToScene(QPointF(0, 0)).x() + label->property("leftPadding").toReal();
        };
        QCOMPARE(textStart("deleteItem"), textStart("viewItem"));
        click(m_window, home()->findChild<QQuickItem *>(u"deleteItem"_qs));
        QObject *confirm = home()->findChild<QObject *>(u"deleteDialog"_qs);
        QTRY_VERIFY(confirm->property("opened").toBool());
        // "Cancel" is outlined beside the filled "Confirm".
        QCOMPARE(home()
                     ->findChild<QQuickItem *>(u"deleteCancelButton"_qs)
                     ->property("background")
                     .value<QQuickItem *>()
                     ->property("border")
                     .value<QObject *>()
                     ->property("width")
                     .toReal(),
            1.0);
        QCOMPARE(confirm->property("entryId").toString(), u"bob-id"_qs);
        click(m_window, home()->findChild<QQuickItem *>(u"deleteConfirmButton"_qs));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().size(), 1);

        longPress(rowAt(0), QPointF(30, 40));
        click(m_window, home()->findChild<QQuickItem *>(u"viewItem"_qs));
        QObject *form = home()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(form->property("opened").toBool());
        QCOMPARE(form->property("form").value<QObject *>()->property("username").toString(), u"alice"_qs);
    }

    void drawerLengthAndLogout()
    {
        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        const auto item = [drawer](const char *name) {
            return drawer->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        QCOMPARE(item("profileName")->property("text").toString(), u"ada"_qs);
        QQuickItem *field = item("lengthField");
        QCOMPARE(field->property("text").toString(), u"16"_qs);
        QVERIFY(field->property("readOnly").toBool());

        click(m_window, item("lengthButton")); // Edit
        QVERIFY(!field->property("readOnly").toBool());
        const auto enter = [&](const QString &text) {
            field->setProperty("text", QString());
            QMetaObject::invokeMethod(field, "textEdited");
            type(m_window, field, text);
        };
        for (const QString &refused : {u"7"_qs, u"100"_qs, QString()}) {
            enter(refused);
            click(m_window, item("lengthButton"));
            QVERIFY2(!field->property("readOnly").toBool(), qPrintable(refused)); // still editing
        }
        enter(u"0x8a"_qs); // only the digits get in
        QCOMPARE(field->property("text").toString(), u"08"_qs);
        click(m_window, item("lengthButton")); // Save: leading zeros are fine
        QTRY_VERIFY(field->property("readOnly").toBool());
        QCOMPARE(*syncWait(DefaultApp::current()->db().getUserData(m_uid)).value().find(u"pwd_len"),
            Value(qint64(8)));

        click(m_window, item("logoutButton"));
        QTRY_COMPARE(home()->objectName(), u"loginPage"_qs);
        QVERIFY(!DefaultApp::current()->auth().currentUser());
    }

    // Deleting the last entry brings back the empty body; the drawer forgets an unsaved edit;
    // an add that fails keeps the form open with what was typed.
    // A search with no match: the field and an empty list, no message.
    void searchWithoutAMatch()
    {
        QQuickItem *list = homeWithOneEntry();
        QVERIFY(list);
        type(m_window, findIn(home(), "searchField"), u"zzz"_qs);
        QCOMPARE(list->property("count").toInt(), 0);
        QVERIFY(list->isVisible());
        QVERIFY(!findIn(home(), "emptyLabel")->isVisible());
        findIn(home(), "searchField")->setProperty("text", QString());
        QTRY_COMPARE(list->property("count").toInt(), 1);
    }

    // Deleting the last entry leaves the empty vault's message, and the dialog closes.
    void lastEntryDeleted()
    {
        QQuickItem *list = homeWithOneEntry();
        QVERIFY(list);
        QQuickItem *row = nullptr;
        QTRY_VERIFY((row = firstRow(list)));
        QMetaObject::invokeMethod(row, "pressAndHold");
        QObject *menu = home()->findChild<QObject *>(u"entryMenu"_qs);
        QTRY_VERIFY(menu->property("opened").toBool());
        click(m_window, home()->findChild<QQuickItem *>(u"deleteItem"_qs));
        QObject *confirm = home()->findChild<QObject *>(u"deleteDialog"_qs);
        QTRY_VERIFY(confirm->property("opened").toBool());
        click(m_window, home()->findChild<QQuickItem *>(u"deleteConfirmButton"_qs));
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        QTRY_VERIFY(!confirm->property("visible").toBool());
    }

    // The drawer: an edit that is not saved is gone at the next opening.
    void unsavedLengthEditIsDropped()
    {
        QVERIFY(homeWithOneEntry());
        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem *field = drawer->findChild<QQuickItem *>(u"lengthField"_qs);
        click(m_window, drawer->findChild<QQuickItem *>(u"lengthButton"_qs));
        type(m_window, field, u"5"_qs);
        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        QCOMPARE(field->property("text").toString(), u"16"_qs);
        QVERIFY(field->property("readOnly").toBool());
    }

    // Nobody signed in any more: the add fails with an error, and the form keeps its texts.
    void failedAddKeepsTheForm()
    {
        QVERIFY(homeWithOneEntry());
        syncWait(DefaultApp::current()->auth().signOut()).value();
        QObject *dialog = openAddFormWith(u"localhost:1"_qs, u"ada"_qs, u"secret"_qs);
        QVERIFY(dialog->property("opened").toBool());
        click(m_window, dialog->findChild<QQuickItem *>(u"formEndButton"_qs));
        auto *overlay = home()->findChild<QObject *>(u"savingOverlay"_qs);
        QTRY_VERIFY(!overlay->property("visible").toBool());
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(formFieldInput(dialog, "usernameField")->property("text").toString(), u"ada"_qs);
    }

    // A row shows the site's icon from its address, through the app's icon cache at the size
    // it is drawn; a failing or absent one leaves the globe.
    void iconsFromTheirAddress()
    {
        FixtureHttpServer &icons = m_icons;
        icons.clear();
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::darkCyan);
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        icons.route(u"/icon.png"_qs, {200, "image/png", png.data(), {}, false});
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"a-id"_qs,
            .uid = m_uid,
            .site = u"a.example"_qs,
            .username = u"a"_qs,
            .password = u"pw"_qs,
            .faviconUrl = icons.base() + u"/icon.png"_qs,
            .note = QString()})));
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"b-id"_qs,
            .uid = m_uid,
            .site = u"b.example"_qs,
            .username = u"b"_qs,
            .password = u"pw"_qs,
            .faviconUrl = icons.base() + u"/missing.png"_qs,
            .note = QString()})));
        openHome();
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(list->isVisible());
        QList<QQuickItem *> rows = list->property("contentItem").value<QQuickItem *>()->childItems();
        std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
        QQuickItem *shown = findIn(rows[0], "favicon");
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(shown->property("source").toUrl().toString().startsWith(u"image://siteicon/"_qs));
        QCOMPARE(shown->property("sourceSize").toSize(), QSize(48, 48));
        QTRY_COMPARE(findIn(rows[1], "favicon")->property("status").toInt(), 3); // Image.Error
        QVERIFY(!findIn(rows[1], "favicon")->isVisible());
        QCOMPARE(icons.requests().count(u"/icon.png"_qs), 1);
    }

    // Logging out and in again gives a new vault state, which loads everything afresh.
    void freshVaultAfterLoggingInAgain()
    {
        openHome();
        QQuickItem *first = home();
        QTRY_VERIFY(findIn(first, "emptyLabel")->isVisible());
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"later-id"_qs,
            .uid = m_uid,
            .site = u"later.example"_qs,
            .username = u"later"_qs,
            .password = u"pw"_qs,
            .note = QString()})));
        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        click(m_window, drawer->findChild<QQuickItem *>(u"logoutButton"_qs));
        QTRY_COMPARE(home()->objectName(), u"loginPage"_qs);
        QTRY_VERIFY(!find(m_window, "navigator")->property("busy").toBool());
        type(m_window, input(findIn(home(), "emailField")), u"ada@example.com"_qs);
        type(m_window, input(findIn(home(), "passwordField")), u"long enough"_qs);
        click(m_window, findIn(home(), "loginButton"));
        QTRY_COMPARE(home()->objectName(), u"homePage"_qs);
        QTRY_COMPARE(findIn(home(), "passwordList")->property("count").toInt(), 1); // loaded anew
    }

    // Logout twice (a double tap, Ctrl+L twice) builds one login screen, whose sign-in server
    // gets the port: Google sign-in still works afterwards.
    void logoutTwiceKeepsOneLoginScreen()
    {
        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(home()->objectName(), u"loginPage"_qs);
        QTRY_VERIFY(!find(m_window, "navigator")->property("busy").toBool());
        QTest::qWait(300); // a second route change would have come by now
        QCOMPARE(find(m_window, "navigator")->property("depth").toInt(), 1);
        QCOMPARE(m_window->findChildren<QQuickItem *>(u"loginPage"_qs).size(), 1);
        QTRY_VERIFY(!findIn(home(), "googleSpinner")->isVisible()); // its server is listening
    }

    // Every copy is told by one notice, wherever it came from: Ctrl+B and Ctrl+C on the list,
    // the row menu, the entry's own buttons. It says what was copied (never the password
    // itself) and counts down to the clipboard's clearing; the dialog, which covers the screen,
    // says it among its fields.
    void copyNoticeWhereverTheCopyCameFrom_data() { layouts(); }

    void copyNoticeWhereverTheCopyCameFrom()
    {
        QFETCH(bool, wide);
        QQuickItem *list = activeHome(wide);
        QVERIFY(list);
        QObject *notice = home()->findChild<QObject *>(u"copyNotice"_qs);
        QVERIFY(notice);
        const auto says = [notice] {
            return notice->property("visible").toBool() ? notice->property("text").toString() : QString();
        };
        list->forceActiveFocus();
        list->setProperty("currentIndex", 0);
        const QString user = home()->findChild<HomeState *>()->entryIdAt(0).section(u'-', 0, 0);
        QTest::keyClick(m_window, Qt::Key_B, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), user);
        QTRY_COMPARE(says(), u"Username copied."_qs);
        QTest::keyClick(m_window, Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"pw-"_qs + user);
        QTRY_COMPARE(says(), u"Password copied. The clipboard clears in 30 s."_qs);
        clipboard(*m_engine).tick();
        QCOMPARE(says(), u"Password copied. The clipboard clears in 29 s."_qs);

        // The row menu: the other entry's username, then its password, counted afresh.
        QQuickItem *row = firstRow(list);
        QVERIFY(row);
        QMetaObject::invokeMethod(home(), "showEntryMenu", Q_ARG(QVariant, QVariant::fromValue(row)),
            Q_ARG(QVariant, 20), Q_ARG(QVariant, 20));
        QObject *menu = home()->findChild<QObject *>(u"entryMenu"_qs);
        QTRY_VERIFY(menu->property("opened").toBool());
        click(m_window, home()->findChild<QQuickItem *>(u"copyUsernameItem"_qs));
        QTRY_COMPARE(says(), u"Username copied."_qs);
        QTRY_VERIFY(!menu->property("visible").toBool());
        clipboard(*m_engine).tick();
        QMetaObject::invokeMethod(home(), "showEntryMenu", Q_ARG(QVariant, QVariant::fromValue(row)),
            Q_ARG(QVariant, 20), Q_ARG(QVariant, 20));
        QTRY_VERIFY(menu->property("opened").toBool());
        click(m_window, home()->findChild<QQuickItem *>(u"copyPasswordItem"_qs));
        QTRY_COMPARE(says(), u"Password copied. The clipboard clears in 30 s."_qs);
        QTRY_VERIFY(!menu->property("visible").toBool());

        // The entry's own copy buttons: the same notice, in the dialog among its fields.
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 0));
        QQuickItem *userField = entryField(wide, "usernameField");
        QTRY_VERIFY(userField->isVisible());
        if (!wide)
            QTRY_VERIFY(home()->findChild<QObject *>(u"passwordForm"_qs)->property("opened").toBool());
        click(m_window, findIn(userField, "trailingButton"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), user);
        QQuickItem *inForm = entryField(wide, "clipboardNote");
        if (wide) {
            QTRY_COMPARE(says(), u"Username copied."_qs);
            QVERIFY(!inForm->isVisible());
        } else {
            QTRY_VERIFY(inForm->isVisible());
            QCOMPARE(inForm->property("text").toString(), u"Username copied."_qs);
            QTRY_VERIFY(!notice->property("visible").toBool()); // it would cover the dialog's buttons
        }
        click(m_window, findIn(entryField(wide, "passwordField"), "trailingButton"));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"pw-"_qs + user);
        const QString counting = u"Password copied. The clipboard clears in 30 s."_qs;
        QTRY_COMPARE(wide ? says() : inForm->property("text").toString(), counting);
        clipboard(*m_engine).clearIfStillOurs(); // the clipboard cleared: nothing more to say
        QTRY_VERIFY(!inForm->isVisible() && says().isEmpty());
    }

    // The entry's password shows hidden, in the dialog and in the pane alike, and reads as
    // bullets to assistive technology; the eye shows it and hides it again. It hides again
    // whenever the form shows another entry or a new one, and hides before that entry's
    // password reaches the field. A generated password stays hidden, and copies all the same.
    void passwordHiddenUntilShown_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("dialog") << false;
        QTest::newRow("pane") << true;
    }

    void passwordHiddenUntilShown()
    {
        QFETCH(bool, wide);
        for (const char *user : {"alice", "bob"})
            QVERIFY(storeEntry(user, u"site.example"_qs, u"pw-"_qs + QString::fromLatin1(user)));
        openHome();
        m_window->resize(wide ? QSize(1280, 800) : QSize(420, 760));
        QTRY_COMPARE(home()->property("wide").toBool(), wide);
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(list->isVisible());
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QObject *shownIn = wide ? home()->findChild<QObject *>(u"entryPane"_qs) : dialog;
        QQuickItem *field = shownIn->findChild<QQuickItem *>(u"passwordField"_qs);
        QQuickItem *in = input(field);
        QQuickItem *eye = findIn(field, "revealButton");
        QVERIFY(in && eye);
        // Every text the field takes, with the echo mode it had then.
        EchoAtTextChange seen(in);

        const auto show = [&](int row) {
            if (!wide && dialog->property("visible").toBool()) {
                click(m_window, dialog->findChild<QQuickItem *>(u"formCancelButton"_qs));
                QTRY_VERIFY(!dialog->property("visible").toBool());
            }
            QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, row));
            if (!wide)
                QTRY_VERIFY(dialog->property("opened").toBool());
            QTRY_VERIFY(in->isVisible());
        };
        const auto hidden = [&] {
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(in);
            const QString value = read ? read->text(QAccessible::Value) : QString();
            const bool masked = !value.isEmpty() && value == QString(value.size(), QChar(0x2022));
            return in->property("echoMode").toInt() == 2 /* TextInput.Password */ && masked
                && eye->property("text").toString() == u"Show password"_qs;
        };
        const auto revealed = [&](const QString &password) {
            QAccessibleInterface *read = QAccessible::queryAccessibleInterface(in);
            return in->property("echoMode").toInt() == 0 && read && read->text(QAccessible::Value) == password
                && eye->property("text").toString() == u"Hide password"_qs;
        };

        show(0);
        QCOMPARE(in->property("text").toString(), u"pw-alice"_qs);
        // In a fixed-pitch font, where l, I and 1 differ (the site is in the text font).
        QVERIFY(fixedPitch(in));
        QVERIFY(!fixedPitch(input(shownIn->findChild<QQuickItem *>(u"siteField"_qs))));
        QVERIFY(hidden());
        click(m_window, eye);
        QVERIFY(revealed(u"pw-alice"_qs));
        click(m_window, eye);
        QVERIFY(hidden());
        click(m_window, eye);
        QVERIFY(revealed(u"pw-alice"_qs));

        // Another entry (the dialog closed and opened again on it).
        show(1);
        QCOMPARE(in->property("text").toString(), u"pw-bob"_qs);
        QVERIFY(hidden());
        // The same entry opened again (the dialog reopened, or its row tapped again).
        click(m_window, eye);
        show(1);
        QVERIFY(hidden());
        // Nothing was typed: every password came in from an entry, and came in hidden.
        for (const auto &[text, echoMode] : std::as_const(seen.changes))
            QVERIFY2(text.isEmpty() || echoMode == 2, qPrintable(u"%1 arrived shown"_qs.arg(text)));

        // A new entry: hidden, a generated password stays hidden and copies.
        click(m_window, eye);
        if (!wide) {
            click(m_window, dialog->findChild<QQuickItem *>(u"formCancelButton"_qs));
            QTRY_VERIFY(!dialog->property("visible").toBool());
        }
        QMetaObject::invokeMethod(home(), "openNew");
        if (!wide)
            QTRY_VERIFY(dialog->property("opened").toBool());
        QTRY_VERIFY(in->isVisible());
        QCOMPARE(in->property("echoMode").toInt(), 2);
        click(m_window, findIn(field, "trailingButton")); // generate
        const QString generated = in->property("text").toString();
        QCOMPARE(generated.size(), 16);
        QVERIFY(hidden());
        click(m_window, findIn(field, "trailingButton")); // copy
        QCOMPARE(QGuiApplication::clipboard()->text(), generated);
    }

    // View mode looks read-only: filled fields with a faint border; edit mode, outlined ones.
    void viewModeLooksReadOnly()
    {
        QVERIFY(homeWithOneEntry());
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 0));
        QTRY_VERIFY(dialog->property("opened").toBool());
        auto *background = dialog->findChild<QQuickItem *>(u"siteField"_qs)
                               ->findChild<QQuickItem *>(u"fieldBackground"_qs);
        QVERIFY(background->property("color").value<QColor>().alpha() > 0);
        // Its text buttons are drawn in the accent's tone, not as body text.
        auto *edit = dialog->findChild<QQuickItem *>(u"formEndButton"_qs);
        QCOMPARE(edit->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>(),
            QColor(0xFF1565C0));
        click(m_window, edit); // Edit
        QCOMPARE(background->property("color").value<QColor>().alpha(), 0);
    }

    // A wide window shows the list and, beside it, the selected entry: the arrows drive the
    // pane, Edit and Save work in place, and a narrowed window carries an edit into the dialog.
    void wideWindowShowsTheEntryBeside()
    {
        for (const char *user : {"alice", "bob"})
            QVERIFY(storeEntry(user, u"site.example"_qs));
        openHome();
        m_window->resize(1280, 800);
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QTRY_VERIFY(list->isVisible());
        QObject *pane = home()->findChild<QObject *>(u"entryPane"_qs);
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        auto *form = dialog->property("form").value<QObject *>();
        QTRY_VERIFY(home()->property("wide").toBool());
        QTRY_VERIFY(findIn(home(), "listArea")->width() < 600); // the list keeps its own width
        QVERIFY(!pane->property("showing").toBool());

        click(m_window, firstRow(list));
        QTRY_VERIFY(pane->property("showing").toBool());
        QVERIFY(!dialog->property("visible").toBool());
        QCOMPARE(form->property("username").toString(), u"alice"_qs);
        QTest::keyClick(m_window, Qt::Key_Down);
        QCOMPARE(form->property("username").toString(), u"bob"_qs);

        click(m_window, findIn(home(), "paneEndButton")); // Edit, in place
        QVERIFY(form->property("isEditing").toBool());
        auto *user = input(findIn(home(), "entryPane")->findChild<QQuickItem *>(u"usernameField"_qs));
        user->setProperty("text", QString());
        type(m_window, user, u"robert"_qs);
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier); // Save
        QTRY_VERIFY(!form->property("isEditing").toBool());
        QVERIFY(pane->property("showing").toBool());
        QTRY_VERIFY([&] {
            for (const ValueMap &entry : syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value())
                if (*entry.find(u"username"_qs) == Value(u"robert"_qs))
                    return true;
            return false;
        }());

        QMetaObject::invokeMethod(form, "endButton"); // Edit again, then a narrow window
        m_window->resize(420, 760);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(form->property("isEditing").toBool());
        QCOMPARE(form->property("username").toString(), u"robert"_qs);
    }

    // A write the store refuses: the form stays open with its texts (nothing is reported as
    // saved), and a refused length keeps the drawer in edit mode.
    // The vault screen with the keyboard alone: search, move, open, copy, add, generate, save,
    // close and log out.
    void keyboardAlone()
    {
        for (const auto &[user, site] :
            {std::pair {"alice", "bank.example"}, {"bob", "mail.example"}, {"carol", "shop.example"}})
            QVERIFY(storeEntry(user, QString::fromLatin1(site), u"pw-"_qs + QString::fromLatin1(user)));
        openHome();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window));
        QQuickItem *list = findIn(home(), "passwordList");
        QQuickItem *search = findIn(home(), "searchField");
        QTRY_COMPARE(list->property("count").toInt(), 3);
        const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(m_window, k, modifiers);
        };

        // Ctrl+F to the search; Escape clears it.
        key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasActiveFocus());
        type(m_window, search, u"mail"_qs);
        QTRY_COMPARE(list->property("count").toInt(), 1);
        key(Qt::Key_Escape);
        QTRY_COMPARE(search->property("text").toString(), QString());
        QTRY_COMPARE(list->property("count").toInt(), 3);

        // Down into the list, Down again, Enter opens that row; Escape closes the form.
        key(Qt::Key_Down);
        QTRY_VERIFY(list->hasActiveFocus());
        QCOMPARE(list->property("currentIndex").toInt(), 0);
        key(Qt::Key_Down);
        QTRY_COMPARE(list->property("currentIndex").toInt(), 1);
        key(Qt::Key_Return);
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(formFieldInput(dialog, "usernameField")->property("text").toString(), u"bob"_qs);
        key(Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        // Ctrl+B copies the selected row's username, Ctrl+C its password (as a secret).
        list->forceActiveFocus();
        key(Qt::Key_B, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"bob"_qs);
        key(Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), u"pw-bob"_qs);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_qs));

        // Ctrl+N opens the add form, Ctrl+G generates, Ctrl+S saves.
        key(Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(dialog->property("opened").toBool());
        type(m_window, formFieldInput(dialog, "siteField"), u"localhost:1"_qs);
        type(m_window, formFieldInput(dialog, "usernameField"), u"dave"_qs);
        key(Qt::Key_G, Qt::ControlModifier);
        QTRY_COMPARE(formFieldInput(dialog, "passwordField")->property("text").toString().size(), 16);
        key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QTRY_COMPARE(list->property("count").toInt(), 4);
        // A change of the vault drops the selection: Enter then opens nothing stale.
        QCOMPARE(list->property("currentIndex").toInt(), -1);
        list->forceActiveFocus();
        key(Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(!dialog->property("visible").toBool());

        // Ctrl+L logs out.
        key(Qt::Key_L, Qt::ControlModifier);
        QTRY_COMPARE(home()->objectName(), u"loginPage"_qs);
    }

private:
    // The layouts the entry form shows in: the narrow window's dialog and the wide one's pane.
    static void layouts()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("dialog") << false;
        QTest::newRow("pane") << true;
    }

    // The home screen with the entries of alice and bob (and `more` stored before), at a narrow
    // or a wide size, the window active (so that it takes key events), its list showing: the list.
    QQuickItem *activeHome(bool wide, int more = 0)
    {
        for (const char *user : {"alice", "bob"})
            if (!storeEntry(user, u"site.example"_qs, u"pw-"_qs + QString::fromLatin1(user)))
                return nullptr;
        openHome();
        m_window->resize(wide ? QSize(1280, 800) : QSize(420, 760));
        m_window->requestActivate();
        QQuickItem *list = findIn(home(), "passwordList");
        if (!QTest::qWaitForWindowActive(m_window) || !QTest::qWaitFor([&] {
                return home()->property("wide").toBool() == wide
                    && list->property("count").toInt() == 2 + more && list->isVisible();
            }))
            return nullptr;
        return list;
    }

    // Where the entry form's fields are: the dialog's or the pane's.
    QQuickItem *entryField(bool wide, const char *name) const
    {
        return home()
            ->findChild<QObject *>(QString::fromLatin1(wide ? "entryPane" : "passwordForm"))
            ->findChild<QQuickItem *>(QString::fromLatin1(name));
    }

    void typeKeys(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

private Q_SLOTS:
    // A new entry starts with the cursor in its site, however it is asked for (Ctrl+N, the add
    // button) and wherever the keys were before (the search, another entry's note).
    void newEntryStartsInItsSite_data() { layouts(); }

    void newEntryStartsInItsSite()
    {
        QFETCH(bool, wide);
        QQuickItem *list = activeHome(wide);
        QVERIFY(list);
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        auto *form = dialog->property("form").value<QObject *>();
        QQuickItem *search = findIn(home(), "searchField");
        const auto close = [&] {
            QMetaObject::invokeMethod(home(), "closeEntry");
            QTRY_VERIFY(!dialog->property("visible").toBool());
        };
        const auto typedIntoTheSite = [&](const QString &text) {
            QQuickItem *site = input(entryField(wide, "siteField"));
            QTRY_VERIFY(site->isVisible());
            QTRY_VERIFY(site->hasActiveFocus());
            typeKeys(text);
            QCOMPARE(form->property("site").toString(), text);
            QCOMPARE(search->property("text").toString(), QString());
        };

        // The first time, from the search.
        QTest::keyClick(m_window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        typedIntoTheSite(u"one"_qs);
        if (QTest::currentTestFailed())
            return;
        close();

        // After another entry's note had the keys.
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 0));
        QTRY_VERIFY(input(entryField(wide, "noteField"))->isVisible());
        input(entryField(wide, "noteField"))->forceActiveFocus();
        if (!wide) // the dialog takes the keys while it is open
            close();
        QTest::keyClick(m_window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(form->property("isNew").toBool());
        typedIntoTheSite(u"two"_qs);
        if (QTest::currentTestFailed())
            return;
        close();

        // The add button, with the list holding the keys.
        list->forceActiveFocus();
        click(m_window, findIn(home(), "addButton"));
        typedIntoTheSite(u"three"_qs);
    }

    // A note of several lines (as an import or the command line writes one) shows its lines, in
    // view and in edit, and comes back from an edit and a save unchanged; Enter in the note
    // starts a new line. A long note grows the field to a limit, then scrolls inside it.
    void noteKeepsItsLines_data() { layouts(); }

    void noteKeepsItsLines()
    {
        QFETCH(bool, wide);
        const QString note = u"GitHub (work)\nwork account\n\n  indented, after an empty line"_qs;
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"noted-id"_qs,
            .uid = m_uid,
            .site = u"github.com"_qs,
            .username = u"ada"_qs,
            .password = u"pw"_qs,
            .note = note})));
        QVERIFY(activeHome(wide, 1));
        auto *form = home()->findChild<QObject *>(u"passwordForm"_qs)->property("form").value<QObject *>();
        const auto storedNote = [this](const QString &id) {
            for (const ValueMap &entry : syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value())
                if (*entry.find(u"id"_qs) == Value(id))
                    return std::get<QString>(*entry.find(u"note"_qs));
            return QString();
        };
        // A save ends when its overlay, which blocks the window's keys, has gone.
        const auto saved = [this, form] {
            QTRY_VERIFY(!form->property("isEditing").toBool());
            QTRY_VERIFY(!home()->findChild<QObject *>(u"savingOverlay"_qs)->property("visible").toBool());
        };
        auto *state = home()->findChild<HomeState *>();
        int row = 0;
        while (row < 3 && state->entryIdAt(row) != u"noted-id"_qs)
            ++row;
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, row));
        QQuickItem *field = input(entryField(wide, "noteField"));
        QTRY_VERIFY(field->isVisible());
        QCOMPARE(field->property("text").toString(), note);
        QCOMPARE(field->property("lineCount").toInt(), 4);
        QCOMPARE(field->property("placeholderText").toString(), QString()); // read-only: no hint

        QMetaObject::invokeMethod(form, "endButton"); // Edit
        QTRY_VERIFY(!field->property("readOnly").toBool());
        QCOMPARE(field->property("lineCount").toInt(), 4);
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier); // Save, the note untouched
        saved();
        QCOMPARE(storedNote(u"noted-id"_qs), note);

        // Typed, with Enter between the lines; then a long one, which scrolls.
        QMetaObject::invokeMethod(form, "endButton"); // Edit
        QTRY_VERIFY(!field->property("readOnly").toBool());
        field->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Return);
        typeKeys(u"pin"_qs);
        QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier);
        saved();
        QCOMPARE(storedNote(u"noted-id"_qs), note + u"\npin"_qs);

        // The read-only note, with the keys, leaves the window's shortcuts working: Escape
        // closes the dialog, Ctrl+F goes to the search beside the pane.
        field->forceActiveFocus();
        QTest::keyClick(
            m_window, wide ? Qt::Key_F : Qt::Key_Escape, wide ? Qt::ControlModifier : Qt::NoModifier);
        if (wide)
            QTRY_VERIFY(findIn(home(), "searchField")->hasActiveFocus());
        else
            QTRY_VERIFY(!home()->findChild<QObject *>(u"passwordForm"_qs)->property("visible").toBool());
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, row));
        QMetaObject::invokeMethod(form, "endButton"); // Edit
        QTRY_VERIFY(field->isVisible() && !field->property("readOnly").toBool());
        QQuickItem *scroller = findIn(entryField(wide, "noteField"), "noteScroller");
        QVERIFY(scroller);
        const qreal fiveLines = scroller->height();
        QMetaObject::invokeMethod(form, "setText", Q_ARG(QString, u"note"_qs),
            Q_ARG(QString, QStringList(40, u"a line"_qs).join(u'\n')));
        QTRY_COMPARE(field->property("lineCount").toInt(), 40);
        QTRY_VERIFY(scroller->height() > fiveLines);
        QVERIFY(scroller->height() < field->height() / 3); // it scrolls inside its limit
    }

    // The length by the keyboard: Edit puts the cursor in the field (its number selected), Enter
    // saves; a refused number says the range it must be in.
    void lengthByTheKeyboard()
    {
        QVERIFY(activeHome(false));
        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        const auto item = [drawer](const char *name) {
            return drawer->findChild<QQuickItem *>(QString::fromLatin1(name));
        };
        QQuickItem *field = item("lengthField");
        click(m_window, item("lengthButton")); // Edit
        QTRY_VERIFY(field->hasActiveFocus());
        typeKeys(u"7"_qs); // over the selected 16
        QTest::keyClick(m_window, Qt::Key_Return);
        QVERIFY(!field->property("readOnly").toBool());
        QQuickItem *message = item("lengthMessage");
        QTRY_VERIFY(message && message->isVisible());
        const QString said = message->property("text").toString();
        QVERIFY2(said.contains(u"8"_qs) && said.contains(u"99"_qs), qPrintable(said));
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        typeKeys(u"24"_qs);
        QTest::keyClick(m_window, Qt::Key_Enter); // the keypad's
        QTRY_VERIFY(field->property("readOnly").toBool());
        QVERIFY(!message->isVisible());
        QCOMPARE(*syncWait(DefaultApp::current()->db().getUserData(m_uid)).value().find(u"pwd_len"),
            Value(qint64(24)));
    }

    // An entry in view offers nothing to type: no field shows a hint, and the button that
    // leaves says "Close"; in edit mode the hints and "Cancel" come back.
    void viewOffersNothingToType_data() { layouts(); }

    void viewOffersNothingToType()
    {
        QFETCH(bool, wide);
        QVERIFY(storeEntry("carol", u"site.example"_qs));
        QVERIFY(activeHome(wide, 1));
        auto *form = home()->findChild<QObject *>(u"passwordForm"_qs)->property("form").value<QObject *>();
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 0));
        QQuickItem *leave = entryField(wide, wide ? "paneCancelButton" : "formCancelButton");
        QTRY_VERIFY(leave->isVisible());
        // An entry without a note: its field is empty, and says nothing.
        form->setProperty("username", QString());
        QMetaObject::invokeMethod(form, "setText", Q_ARG(QString, u"note"_qs), Q_ARG(QString, QString()));
        const auto hints = [&] {
            QStringList shown;
            for (const char *name : {"siteField", "usernameField", "passwordField", "noteField"})
                shown << input(entryField(wide, name))->property("placeholderText").toString();
            shown.removeAll(QString());
            return shown;
        };
        QCOMPARE(hints(), QStringList());
        QCOMPARE(leave->property("text").toString(), u"Close"_qs);
        QMetaObject::invokeMethod(form, "endButton"); // Edit
        QCOMPARE(hints().size(), 4);
        QCOMPARE(leave->property("text").toString(), u"Cancel"_qs);
    }

    // Escape cancels an edit in the wide window's pane: nothing is saved, and the pane goes
    // back to the entry's view. With no edit under way it clears the search, as before.
    void escapeCancelsAnEditInThePane()
    {
        QVERIFY(activeHome(true));
        auto *form = home()->findChild<QObject *>(u"passwordForm"_qs)->property("form").value<QObject *>();
        QObject *pane = home()->findChild<QObject *>(u"entryPane"_qs);
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, 0));
        QTRY_VERIFY(pane->property("showing").toBool());
        const QString before = form->property("username").toString();
        QMetaObject::invokeMethod(form, "endButton"); // Edit
        QQuickItem *user = input(entryField(true, "usernameField"));
        user->forceActiveFocus();
        typeKeys(u"xyz"_qs);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!form->property("isEditing").toBool());
        QVERIFY(pane->property("showing").toBool());
        QCOMPARE(form->property("username").toString(), before);
        QTest::qWait(100);
        for (const ValueMap &entry : syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value())
            QVERIFY(!std::get<QString>(*entry.find(u"username"_qs)).endsWith(u"xyz"_qs));
    }

    // Every shortcut can be found in the app: F1 and the drawer list them, and the icon buttons'
    // tooltips name their own.
    void shortcutsAreDiscoverable()
    {
        QVERIFY(activeHome(false));
        const auto tip = [](QQuickItem *item) {
            return QQmlProperty(item, u"ToolTip.text"_qs, qmlContext(item)).read().toString();
        };
        QVERIFY2(tip(findIn(home(), "addButton")).contains(u"Ctrl+N"_qs),
            qPrintable(tip(findIn(home(), "addButton"))));
        QMetaObject::invokeMethod(home(), "openNew");
        QObject *dialog = home()->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *generate = findIn(dialog->findChild<QQuickItem *>(u"passwordField"_qs), "trailingButton");
        QVERIFY(tip(generate).contains(u"Ctrl+G"_qs));
        QVERIFY(tip(dialog->findChild<QQuickItem *>(u"formEndButton"_qs)).contains(u"Ctrl+S"_qs));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        const auto listed = [this] {
            QObject *list = home()->findChild<QObject *>(u"shortcutsDialog"_qs);
            QStringList keys;
            if (!list || !list->property("opened").toBool())
                return keys;
            for (QQuickItem *cell : list->findChild<QQuickItem *>(u"shortcutsTable"_qs)->childItems())
                if (cell->objectName() == u"shortcutKeys"_qs)
                    keys << cell->property("text").toString();
            return keys;
        };
        QTest::keyClick(m_window, Qt::Key_F1);
        QTRY_VERIFY(!listed().isEmpty());
        for (const QString &keys : {u"Ctrl+F"_qs, u"Ctrl+N"_qs, u"Ctrl+B"_qs, u"Ctrl+C"_qs, u"Del"_qs,
                 u"Ctrl+G"_qs, u"Ctrl+S"_qs, u"Escape"_qs, u"Ctrl+L"_qs, u"F1"_qs})
            QVERIFY2(listed().join(u' ').contains(keys), qPrintable(keys));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!home()->findChild<QObject *>(u"shortcutsDialog"_qs)->property("visible").toBool());
        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        click(m_window, drawer->findChild<QQuickItem *>(u"shortcutsButton"_qs));
        QTRY_VERIFY(!listed().isEmpty());
    }

    // In the smallest window the form opens quietly and whole: no scroll bar shows over its
    // fields as it opens (only scrolling shows one), and a long password, shown or hidden,
    // starts at its field's start, its first character not scrolled out of the field.
    void smallFormOpensWhole_data() { layouts(); }

    void smallFormOpensWhole()
    {
        QFETCH(bool, wide);
        // A long password, and a note longer than its field holds.
        QVERIFY(syncWait(DefaultApp::current()->db().savePassword({.id = u"long-id"_qs,
            .uid = m_uid,
            .site = u"site.example"_qs,
            .username = u"long"_qs,
            .password = u"l1Il1IO0O0l1Il1IO0O0l1Il1I"_qs,
            .note = QStringList(12, u"a line of the note"_qs).join(u'\n')})));
        for (const char *user : {"alice", "bob"})
            QVERIFY(storeEntry(user, u"site.example"_qs));
        openHome();
        m_window->resize(wide ? QSize(1280, 800) : QSize(320, 480));
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QTRY_COMPARE(home()->property("wide").toBool(), wide);
        auto *state = home()->findChild<HomeState *>();
        int row = 0;
        while (row < 3 && state->entryIdAt(row) != u"long-id"_qs)
            ++row;
        QObject *shownIn
            = home()->findChild<QObject *>(QString::fromLatin1(wide ? "entryPane" : "passwordForm"));
        // Every frame of the opening, whether a scroll bar of the form showed.
        QStringList flashed;
        const auto watchFor = [&](int ms) {
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < ms) {
                for (QQuickItem *bar : shownIn->findChildren<QQuickItem *>())
                    if (bar->inherits("QQuickScrollBar") && bar->isVisible() && bar->state() == u"active"_qs)
                        flashed << bar->parentItem()->objectName();
                QTest::qWait(5);
            }
        };
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, row));
        watchFor(800);
        QVERIFY2(flashed.isEmpty(), qPrintable(flashed.join(u", ")));
        QQuickItem *in = input(shownIn->findChild<QQuickItem *>(u"passwordField"_qs));
        const auto firstCharacterShows = [in] {
            QRectF first;
            QMetaObject::invokeMethod(in, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0));
            return first.x() >= -0.5; // (in the text's own coordinates: not scrolled away)
        };
        QVERIFY(firstCharacterShows());
        click(m_window, findIn(shownIn->findChild<QQuickItem *>(u"passwordField"_qs), "revealButton"));
        QTRY_COMPARE(in->property("echoMode").toInt(), 0);
        QVERIFY(firstCharacterShows());
        // Scrolled to its foot, then opened again: it opens at its top, without scrolling there.
        QQuickItem *scroller
            = shownIn->findChild<QQuickItem *>(QString::fromLatin1(wide ? "paneScroller" : "formScroller"));
        QQuickItem *view = scroller->property("contentItem").value<QQuickItem *>();
        view->setProperty(
            "contentY", std::max(0.0, view->property("contentHeight").toReal() - view->height()));
        QTest::qWait(800); // the scroll bar of that scroll fades
        QMetaObject::invokeMethod(home(), "closeEntry");
        QTest::qWait(300);
        flashed.clear();
        QMetaObject::invokeMethod(home(), "openEntry", Q_ARG(QVariant, row));
        watchFor(800);
        QVERIFY2(flashed.isEmpty(), qPrintable(flashed.join(u", ")));
        QCOMPARE(view->property("contentY").toReal(), 0.0);
    }

    void refusedWritesLoseNothing()
    {
        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        RefusedWrites::start(*DefaultApp::current()->database());

        QObject *dialog = openAddFormWith(u"localhost:1"_qs, u"ada"_qs, u"secret"_qs);
        QVERIFY(dialog->property("opened").toBool());
        const auto formInput = [dialog](const char *name) { return formFieldInput(dialog, name); };
        click(
            m_window, findIn(dialog->findChild<QQuickItem *>(u"usernameField"_qs), "trailingButton")); // copy
        QCOMPARE(QGuiApplication::clipboard()->text(), u"ada"_qs);
        QVERIFY(!QGuiApplication::clipboard()->mimeData()->hasFormat(u"x-kde-passwordManagerHint"_qs));
        click(m_window, dialog->findChild<QQuickItem *>(u"formEndButton"_qs));
        QTRY_VERIFY(!home()->findChild<QObject *>(u"savingOverlay"_qs)->property("visible").toBool());
        QVERIFY(dialog->property("visible").toBool());
        QCOMPARE(formInput("passwordField")->property("text").toString(), u"secret"_qs);
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_VERIFY(!dialog->property("visible").toBool());

        click(m_window, findIn(home(), "drawerButton"));
        QObject *drawer = home()->findChild<QObject *>(u"drawer"_qs);
        QTRY_VERIFY(drawer->property("opened").toBool());
        QQuickItem *field = drawer->findChild<QQuickItem *>(u"lengthField"_qs);
        click(m_window, drawer->findChild<QQuickItem *>(u"lengthButton"_qs));
        field->setProperty("text", QString());
        type(m_window, field, u"99"_qs);
        LogCapture &log = *m_log; // one capture at a time
        click(m_window, drawer->findChild<QQuickItem *>(u"lengthButton"_qs));
        QTRY_VERIFY(log.contains(u"quillbox.dev: Failed to update password length"_qs));
        QVERIFY(!field->property("readOnly").toBool()); // the store refused: still editing
        QCOMPARE(field->property("text").toString(), u"99"_qs);
        RefusedWrites::stop(*DefaultApp::current()->database());
        click(m_window, drawer->findChild<QQuickItem *>(u"lengthButton"_qs));
        QTRY_VERIFY(field->property("readOnly").toBool()); // 99 is within the rule
    }

    // The journey on a Firebase project: the Auth and Firestore emulators.
    void journeyAgainstTheEmulators()
    {
        if (FirebaseAuthClient::emulatorHost().isEmpty() || FirestoreDocumentStore::emulatorHost().isEmpty())
            QSKIP("the emulators' hosts are not set: run through ctest, which starts them");
        const FirebaseOptions project {
            u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"local"_qs, u"bucket"_qs};
        auto auth = std::make_unique<FirebaseAuthClient>(
            project, SecretStore::system(m_dir->path(), u"session"_qs));
        const QString email = u"home-%1@example.com"_qs.arg(QDateTime::currentMSecsSinceEpoch());
        m_uid = syncWait(auth->createUserWithEmailAndPassword(email, u"long enough"_qs)).value().uid;
        auto store = std::make_unique<FirestoreDocumentStore>(project, *auth);
        DefaultApp::install(
            std::make_unique<DefaultApp>(DeploymentSettings {.firebase = project, .google = {}, .source = {}},
                m_dir->path(), DefaultApp::Backends {.auth = std::move(auth), .store = std::move(store)}));
        QVERIFY(syncWait(DefaultApp::current()->db().saveUserData(m_uid, u"ada"_qs, email)));

        openHome();
        QTRY_VERIFY(findIn(home(), "emptyLabel")->isVisible());
        QObject *dialog = openAddFormWith(u"localhost:1"_qs, u"ada"_qs, u"secret"_qs);
        QVERIFY(dialog->property("opened").toBool());
        click(m_window, dialog->findChild<QQuickItem *>(u"formEndButton"_qs));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        QQuickItem *list = findIn(home(), "passwordList");
        QTRY_COMPARE(list->property("count").toInt(), 1);
        QCOMPARE(syncWait(DefaultApp::current()->db().getPasswords(m_uid)).value().size(), 1);
        syncWait(DefaultApp::current()->auth().signOut()).value();
    }
};

QUILLBOX_TEST_MAIN(TestHomePage)
#include "tst_home_page.moc"

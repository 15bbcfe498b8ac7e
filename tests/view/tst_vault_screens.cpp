// A protected vault on the real scene, on the embedded store in a temporary folder: the unlock
// screen before the vault (a wrong passphrase, the right one, the recovery code), locking by the
// keyboard, by idleness and by the session's screen saver, and protection turned on, its
// passphrase changed and turned off from the drawer.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/clipboard.h"
#include "services/vault_protection.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/shell/app_services.h"
#include "view/shell/vault_session.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QTemporaryDir>
#include <QUrl>

using namespace Scene;

namespace {

const QString kPassphrase = QStringLiteral("a long passphrase");

} // namespace

class TestVaultScreens : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_navigator = nullptr;
    QString m_uid;
    QString m_code;

    QString current() const
    {
        auto *item = m_navigator->property("currentItem").value<QQuickItem *>();
        return item ? item->objectName() : QString();
    }
    QQuickItem *item(const char *name) const { return find(m_window, name); }
    VaultSession &vault() const
    {
        return *m_engine->singletonInstance<AppServices *>(qmlTypeId("Quillbox", 1, 0, "AppServices"))
                    ->vault();
    }
    QObject *dialog() const { return m_window->findChild<QObject *>(u"vaultDialog"_qs); }
    DBService &db() const { return DefaultApp::current()->db(); }

    // A signed-in user with two entries; protected (with quick key derivation) when asked.
    void startSignedIn(bool isProtected)
    {
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path())));
        m_uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                             u"ada@example.com"_qs, u"correct horse"_qs))
                    .uid;
        QVERIFY(syncWait(db().saveUserData(m_uid, u"ada"_qs, u"ada@example.com"_qs)));
        for (int i = 1; i <= 2; ++i)
            QVERIFY(syncWait(db().savePassword({u"entry-%1"_qs.arg(i), m_uid, u"site%1.example"_qs.arg(i),
                u"user%1"_qs.arg(i), u"Secret-%1"_qs.arg(i), std::nullopt, QString()})));
        if (isProtected) {
            VaultProtection protection(DefaultApp::current()->store(), {1, 8192});
            const VaultProtection::Protection on = syncWait(protection.protect(m_uid, kPassphrase));
            syncWait(protection.resume(m_uid, on.key));
            m_code = on.recoveryCode;
        }
        m_engine = std::make_unique<QQmlApplicationEngine>();
        configureEngine(*m_engine);
        m_engine->load(AppShell::mainQml());
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        m_navigator = item("navigator");
        QVERIFY(m_window && m_navigator);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    void typeInto(const char *field, const QString &text)
    {
        QQuickItem *in = input(item(field));
        QVERIFY(in);
        in->setProperty("text", QString());
        type(m_window, in, text);
    }

    // The screen is shown and its transition over (the stack takes no input until then).
    void showing(const QString &page)
    {
        QTRY_COMPARE(current(), page);
        QTRY_VERIFY(!m_navigator->property("busy").toBool());
    }

    int rows() const { return item("passwordList")->property("count").toInt(); }

    // Clicks a drawer item, and waits for the dialog it opens (if any).
    void openDrawerItem(const char *name, const char *dialogName)
    {
        click(m_window, item("drawerButton"));
        QTRY_VERIFY(item(name) && item(name)->isVisible());
        QTest::qWait(400); // the drawer's opening
        click(m_window, item(name));
        if (dialogName)
            QTRY_VERIFY(
                m_window->findChild<QObject *>(QLatin1StringView(dialogName))->property("opened").toBool());
    }

    void unlockWith(const QString &passphrase)
    {
        typeInto("passphraseField", passphrase);
        click(m_window, item("unlockButton"));
    }

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        m_engine.reset();
        DefaultApp::install(nullptr);
    }

    // A protected vault shows nothing before the passphrase; a wrong one says so and keeps it.
    void unlockBeforeTheVault()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        QVERIFY(db().isVaultLocked());
        // One entry's site moved in from another: it does not open, and the rest still shows.
        DocumentStore &store = DefaultApp::current()->store();
        const Value moved
            = *syncWait(store.get(DBService::kPasswords, u"entry-1"_qs)).fields.find(u"site"_qs);
        syncWait(store.update(DBService::kPasswords, u"entry-2"_qs, {{u"site"_qs, moved}}));
        click(m_window, item("unlockButton"));
        QTRY_COMPARE(item("unlockMessage")->property("text").toString(), u"Please enter your passphrase"_qs);
        unlockWith(u"a wrong passphrase"_qs);
        QTRY_COMPARE(item("unlockMessage")->property("text").toString(), u"Wrong passphrase"_qs);
        QCOMPARE(input(item("passphraseField"))->property("text").toString(), u"a wrong passphrase"_qs);
        QCOMPARE(current(), u"unlockPage"_qs);
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 1);
        QVERIFY(db().hasVaultKey());
        QVERIFY(item("unreadableLabel")->isVisible());
        QCOMPARE(item("unreadableLabel")->property("text").toString(),
            u"1 entry could not be read and is not shown."_qs);

        // However the user goes (a logout, a session the service ended), the key goes too.
        syncWait(DefaultApp::current()->auth().signOut());
        QVERIFY(!db().hasVaultKey());
        QVERIFY(!vault().isOpen() && !vault().isProtected());
    }

    // Ctrl+Shift+L locks: the key and the vault screen go, a copied password is cleared.
    void lockByKeyboardAndIdleness()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        SecretClipboard &clipboard = Scene::clipboard(*m_engine);
        clipboard.copySecret(u"Secret-1"_qs);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Secret-1"_qs);
        QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        showing(u"unlockPage"_qs);
        QVERIFY(!db().hasVaultKey() && db().isVaultLocked());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(m_navigator->property("depth").toInt(), 1); // nothing left behind it
        QVERIFY(!item("homePage"));

        // Idle: input keeps it open (a move every 200 ms for 3 s, the limit 2 s); none for the
        // limit locks it.
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        vault().setIdleLimit(std::chrono::milliseconds(2000));
        for (int i = 0; i < 15; ++i) {
            QTest::qWait(200);
            QTest::mouseMove(m_window, QPoint(50 + i % 2, 200));
        }
        QCOMPARE(current(), u"homePage"_qs);
        QTRY_COMPARE_WITH_TIMEOUT(current(), u"unlockPage"_qs, 8000);
        showing(u"unlockPage"_qs);
    }

    // The session's screen saver turning on locks the vault (a session bus is needed: the test
    // runs under a private one).
    void screenSaverLocks()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("no D-Bus session bus: run through ctest, which gives the test a private one");
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QDBusMessage signal = QDBusMessage::createSignal(
            u"/org/freedesktop/ScreenSaver"_qs, u"org.freedesktop.ScreenSaver"_qs, u"ActiveChanged"_qs);
        signal << true;
        QVERIFY(QDBusConnection::sessionBus().send(signal));
        showing(u"unlockPage"_qs);
    }

    // The recovery code and a new passphrase open the vault; the new passphrase works after.
    void recoveryCodeSetsANewPassphrase()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("recoveryButton")->isVisible());
        click(m_window, item("recoveryButton"));
        QTRY_VERIFY(item("recoveryCodeField")->isVisible());
        typeInto("recoveryCodeField", u"AAAA-BBBB"_qs);
        typeInto("newPassphraseField", u"a new passphrase"_qs);
        typeInto("repeatPassphraseField", u"a new passphrase"_qs);
        click(m_window, item("unlockButton"));
        QTRY_COMPARE(item("unlockMessage")->property("text").toString(), u"Wrong recovery code"_qs);
        typeInto("recoveryCodeField", m_code.toLower());
        typeInto("repeatPassphraseField", u"another"_qs);
        click(m_window, item("unlockButton"));
        QTRY_COMPARE(
            item("repeatPassphraseField")->property("error").toString(), u"The passphrases differ"_qs);
        typeInto("repeatPassphraseField", u"a new passphrase"_qs);
        click(m_window, item("unlockButton"));
        showing(u"homePage"_qs);
        VaultProtection protection(DefaultApp::current()->store());
        QVERIFY(syncWait(protection.unlock(m_uid, u"a new passphrase"_qs)));
        QVERIFY(!syncWait(protection.unlock(m_uid, kPassphrase)));
    }

    // From the drawer: on (passphrase twice, the code once, the entries sealed), a new
    // passphrase, and off again; the list stays as it was throughout.
    void protectionFromTheDrawer()
    {
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        openDrawerItem("protectButton", "vaultDialog");
        typeInto("newPassphraseField", u"short"_qs);
        click(m_window, item("vaultConfirmButton"));
        QTRY_COMPARE(item("newPassphraseField")->property("error").toString(),
            u"The passphrase must be at least 10 characters long"_qs);
        typeInto("newPassphraseField", kPassphrase);
        QCOMPARE(item("passphraseStrength")->property("levelName").toString(), u"Strong"_qs);
        typeInto("repeatPassphraseField", kPassphrase);
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(item("recoveryCodeText")->isVisible());
        const QString code = item("recoveryCodeText")->property("text").toString();
        QCOMPARE(code.count(u'-'), 12);
        click(m_window, item("vaultConfirmButton")); // not before the code is said to be saved
        QTest::qWait(100);
        QVERIFY(item("recoveryCodeText")->isVisible());
        click(m_window, item("codeSavedCheck"));
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(vault().isProtected());
        for (const DocumentSnapshot &stored :
            syncWait(DefaultApp::current()->store().whereEqual(DBService::kPasswords, u"uid"_qs, m_uid)))
            QVERIFY(std::get<QString>(*stored.fields.find(u"username"_qs)).startsWith(u"qv2:"));
        QVERIFY(!syncWait(VaultProtection(DefaultApp::current()->store()).status(m_uid)).migration);
        QTRY_COMPARE(rows(), 2);
        QVERIFY(
            syncWait(VaultProtection(DefaultApp::current()->store()).unlockWithRecoveryCode(m_uid, code)));

        openDrawerItem("changePassphraseButton", "vaultDialog");
        typeInto("currentPassphraseField", u"not the passphrase"_qs);
        typeInto("newPassphraseField", u"the second passphrase"_qs);
        typeInto("repeatPassphraseField", u"the second passphrase"_qs);
        click(m_window, item("vaultConfirmButton"));
        QTRY_COMPARE(item("currentPassphraseField")->property("error").toString(), u"Wrong passphrase"_qs);
        typeInto("currentPassphraseField", kPassphrase);
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(syncWait(
            VaultProtection(DefaultApp::current()->store()).unlock(m_uid, u"the second passphrase"_qs)));

        openDrawerItem("unprotectButton", "vaultDialog");
        typeInto("currentPassphraseField", u"the second passphrase"_qs);
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(!vault().isProtected());
        QVERIFY(!db().hasVaultKey() && !db().isVaultLocked());
        for (const DocumentSnapshot &stored :
            syncWait(DefaultApp::current()->store().whereEqual(DBService::kPasswords, u"uid"_qs, m_uid)))
            QCOMPARE(std::get<QString>(*stored.fields.find(u"username"_qs)).left(4), u"user"_qs);
        QCOMPARE(rows(), 2);
    }

    // From the drawer: an import previewed, then made, with the list filling in; a malformed
    // file that imports nothing; an encrypted backup written and opened again. (The system's file
    // dialog is not driven: the file it would answer is handed to the dialog's state.)
    void importAndExportFromTheDrawer()
    {
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        QObject *transfer = m_window->findChild<QObject *>(u"transferDialog"_qs);
        QObject *state = m_window->findChild<QObject *>(u"transferState"_qs);
        QVERIFY(transfer && state);
        const auto choose = [&](const QString &path) {
            QMetaObject::invokeMethod(state, "beginImport", Q_ARG(QUrl, QUrl::fromLocalFile(path)));
            QMetaObject::invokeMethod(transfer, "open");
            QTRY_VERIFY(transfer->property("opened").toBool());
        };
        const QString malformed = QStringLiteral(QUILLBOX_TEST_DATA "/import/malformed/wrong-columns.csv");

        openDrawerItem("importButton", nullptr);
        QObject *fileDialog = transfer->findChild<QObject *>(u"importFileDialog"_qs);
        QVERIFY(fileDialog);
        QTRY_VERIFY(fileDialog->property("visible").toBool()); // the system's file dialog
        QMetaObject::invokeMethod(fileDialog, "close");
        // A browser's export, of sites that resolve nowhere (the icons are looked up afterwards,
        // and this test reaches nothing past this machine).
        const QString browser = m_dir->filePath(u"Chrome Passwords.csv"_qs);
        QFile csv(browser);
        QVERIFY(csv.open(QIODevice::WriteOnly));
        csv.write("\xEF\xBB\xBFname,url,username,password,note\r\n");
        for (int i = 1; i <= 6; ++i)
            csv.write(u"Site %1,https://s%1.example/login,ada,\"pw,%1\",\r\n"_qs.arg(i).toUtf8());
        csv.write("Old,https://old.example/,ada,,\r\n");
        csv.close();
        choose(browser);
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"6 entries to import. Skipped: 1 no password."_qs);
        QCOMPARE(
            item("importFormatLabel")->property("text").toString(), u"Chrome Passwords.csv · Chrome CSV"_qs);
        QCOMPARE(rows(), 2); // nothing written before the user says so
        click(m_window, item("transferConfirmButton"));
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"Imported 6 entries. Skipped: 1 no password."_qs);
        QTRY_COMPARE(rows(), 8);
        click(m_window, item("transferConfirmButton"));
        QTRY_VERIFY(!transfer->property("visible").toBool());

        choose(malformed);
        QTRY_COMPARE(item("transferMessage")->property("text").toString(),
            u"line 3: 3 fields where the header has 5. Nothing was imported."_qs);
        QVERIFY(!item("transferConfirmButton")->isVisible());
        click(m_window, item("transferCancelButton"));
        QTRY_VERIFY(!transfer->property("visible").toBool());
        QCOMPARE(rows(), 8);

        // A backup: a clear-text warning for the other formats; a passphrase that follows the rules.
        openDrawerItem("exportButton", "transferDialog");
        QVERIFY(item("clearTextWarning")->isVisible());
        click(m_window, item("exportBackupOption"));
        QTRY_VERIFY(!item("clearTextWarning")->isVisible());
        typeInto("exportPassphraseField", u"short"_qs);
        click(m_window, item("transferConfirmButton"));
        QTRY_COMPARE(item("exportPassphraseField")->property("error").toString(),
            u"The passphrase must be at least 10 characters long"_qs);
        typeInto("exportPassphraseField", kPassphrase);
        typeInto("exportRepeatField", kPassphrase);
        const QString backup = m_dir->filePath(u"vault.json"_qs);
        QMetaObject::invokeMethod(state, "exportTo", Q_ARG(QUrl, QUrl::fromLocalFile(backup)));
        QTRY_COMPARE(
            item("transferSummary")->property("text").toString(), u"Exported 8 entries to vault.json."_qs);
        QFile sealed(backup);
        QVERIFY(sealed.open(QIODevice::ReadOnly));
        QVERIFY(!sealed.readAll().contains("s3.example"));
        QCOMPARE(sealed.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        click(m_window, item("transferConfirmButton"));
        QTRY_VERIFY(!transfer->property("visible").toBool());

        choose(backup);
        QTRY_VERIFY(item("backupPassphraseField")->isVisible());
        typeInto("backupPassphraseField", u"not the passphrase"_qs);
        click(m_window, item("transferConfirmButton"));
        QTRY_COMPARE(item("backupPassphraseField")->property("error").toString(),
            u"Wrong passphrase, or the file was changed"_qs);
        typeInto("backupPassphraseField", kPassphrase);
        click(m_window, item("transferConfirmButton"));
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"0 entries to import. Skipped: 8 already in the vault."_qs);
        click(m_window, item("transferConfirmButton")); // Close
        QTRY_VERIFY(!transfer->property("visible").toBool());

        // A file that exists is replaced only when the user says so.
        openDrawerItem("exportButton", "transferDialog");
        click(m_window, item("exportCsvOption")); // (the dialog keeps the format chosen last)
        QMetaObject::invokeMethod(state, "exportTo", Q_ARG(QUrl, QUrl::fromLocalFile(backup)));
        QTRY_VERIFY(item("replaceQuestion")->isVisible());
        QCOMPARE(item("replaceQuestion")->property("text").toString(),
            u"vault.json already exists. Replace it?"_qs);
        QVERIFY(QFile(backup).open(QIODevice::ReadOnly) && QFileInfo(backup).size() > 0);
        click(m_window, item("transferConfirmButton")); // Replace
        QTRY_COMPARE(
            item("transferSummary")->property("text").toString(), u"Exported 8 entries to vault.json."_qs);
        QFile replaced(backup);
        QVERIFY(replaced.open(QIODevice::ReadOnly));
        QVERIFY(replaced.readAll().startsWith("name,url,username,password,note\r\n"));
    }
};

QUILLBOX_TEST_MAIN(TestVaultScreens)
#include "tst_vault_screens.moc"

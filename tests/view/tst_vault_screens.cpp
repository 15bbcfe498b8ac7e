// SPDX-License-Identifier: GPL-3.0-or-later
// A protected vault on the real scene, on the embedded store in a temporary folder: the unlock
// screen before the vault (a wrong passphrase, the right one, the recovery code), locking by the
// keyboard, by idleness and by the session's screen saver, and protection turned on, its
// passphrase changed and turned off from the drawer; a lock that takes the recovery code off the
// screen, and the new code the next unlock shows.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/app_paths.h"
#include "platform/clipboard.h"
#include "platform/lock_signals.h"
#include "platform/settings.h"
#include "services/vault_protection.h"
#include "services/vault_session.h"
#include "support/fixture_http_server.h"
#include "support/log_capture.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "view/home/health_state.h"
#include "view/shell/app_services.h"

#include <QAccessible>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QScopeGuard>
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
    AppServices &services() const
    {
        return *m_engine->singletonInstance<AppServices *>(qmlTypeId("Quillbox", 1, 0, "AppServices"));
    }
    VaultSession &vault() const { return services().session(); }
    // As the system's D-Bus signals reach it.
    bool busSignal(const QString &name) const
    {
        return QMetaObject::invokeMethod(
            &services().lockSignals(), name.toLatin1().constData(), Q_ARG(bool, true));
    }
    QObject *dialog() const { return m_window->findChild<QObject *>(u"vaultDialog"_qs); }
    DBService &db() const { return DefaultApp::current()->db(); }

    // A signed-in user with two entries and any more given; protected (with quick key
    // derivation) when asked.
    void startSignedIn(bool isProtected, const QList<PasswordModel> &more = {})
    {
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path())));
        m_uid = syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(
                             u"ada@example.com"_qs, u"correct horse"_qs))
                    .value()
                    .uid;
        QVERIFY(syncWait(db().saveUserData(m_uid, u"ada"_qs, u"ada@example.com"_qs)));
        for (int i = 1; i <= 2; ++i)
            QVERIFY(syncWait(db().savePassword({.id = u"entry-%1"_qs.arg(i),
                .uid = m_uid,
                .site = u"site%1.example"_qs.arg(i),
                .username = u"user%1"_qs.arg(i),
                .password = u"Secret-%1"_qs.arg(i),
                .note = QString()})));
        for (PasswordModel entry : more) {
            entry.uid = m_uid;
            QVERIFY(syncWait(db().savePassword(entry)));
        }
        if (isProtected) {
            VaultProtection protection(
                DefaultApp::current()->db(), DefaultApp::current()->knownVaults(), {1, 8192});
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

    // The shown row of a list whose text is that.
    static QQuickItem *rowOf(QQuickItem *list, const QString &text)
    {
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->isVisible() && row->property("text").toString() == text)
                return row;
        return nullptr;
    }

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

    // A key as the keyboard sends it (the keypad's Enter carries the keypad modifier), with the
    // focus where it is.
    void press(int key) const
    {
        QTest::keyClick(m_window, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    void unlockWith(const QString &passphrase)
    {
        typeInto("passphraseField", passphrase);
        click(m_window, item("unlockButton"));
    }

    // Every object of the scene with a text property that holds `text`: the screens, the
    // dialogs (popups are not items of the page) and their states.
    static QStringList holding(const QString &text, QObject *root)
    {
        QStringList found;
        QList<QObject *> objects = root->findChildren<QObject *>();
        objects.prepend(root);
        for (QObject *object : objects) {
            const QMetaObject *meta = object->metaObject();
            for (int i = 0; i < meta->propertyCount(); ++i) {
                const QMetaProperty property = meta->property(i);
                if (property.metaType() == QMetaType::fromType<QString>()
                    && property.read(object).toString().contains(text))
                    found << QString::fromLatin1(meta->className()) + u'.'
                            + QString::fromLatin1(property.name());
            }
        }
        return found;
    }
    QStringList sceneHolding(const QString &text) const
    {
        QStringList found = holding(text, m_window);
        for (QObject *root : m_engine->rootObjects())
            if (root != m_window)
                found << holding(text, root);
        return found;
    }

    // Turns protection on from the drawer, up to the recovery code on the screen: its text.
    void protectUpToTheCode(QString &code)
    {
        openDrawerItem("protectButton", "vaultDialog");
        typeInto("newPassphraseField", kPassphrase);
        typeInto("repeatPassphraseField", kPassphrase);
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(item("recoveryCodeText") && item("recoveryCodeText")->isVisible());
        QVERIFY(fixedPitch(item("recoveryCodeText"))); // read character by character
        code = item("recoveryCodeText")->property("text").toString();
        QCOMPARE(code.count(u'-'), 12);
    }

    // The file dialog's head as first shown: Up at the left end, New folder (in a save) at the
    // right end, apart; each one's tooltip inside the window.
    void chooserHeadIsInPlace()
    {
        QQuickItem *up = item("fileChooserUp");
        QQuickItem *made = item("fileChooserNewFolder");
        QQuickItem *head = up->parentItem();
        const QRectF upBox = up->mapRectToItem(head, QRectF(0, 0, up->width(), up->height()));
        const QRectF madeBox = made->mapRectToItem(head, QRectF(0, 0, made->width(), made->height()));
        QVERIFY(made->isVisible());
        QCOMPARE(upBox.left(), 0.0);
        QVERIFY2(madeBox.left() >= upBox.right() + 8,
            qPrintable(u"Up at %1..%2, New folder at %3..%4"_qs.arg(upBox.left())
                           .arg(upBox.right())
                           .arg(madeBox.left())
                           .arg(madeBox.right())));
        QCOMPARE(madeBox.right(), head->width());
        // In the smallest window too, where Up is near the window's left edge.
        const QSize size = m_window->size();
        const auto restore = qScopeGuard([&] { m_window->resize(size); });
        m_window->resize(320, 480);
        QTRY_VERIFY(head->width() < 288);
        for (QQuickItem *button : {up, made}) {
            // Shown as on hovering (the offscreen platform gives no hover).
            QVERIFY(QQmlProperty(button, u"ToolTip.visible"_qs, qmlContext(button)).write(true));
            auto *tip
                = QQmlProperty(button, u"ToolTip.toolTip"_qs, qmlContext(button)).read().value<QObject *>();
            QVERIFY(tip);
            QTRY_VERIFY(tip->property("opened").toBool());
            auto *shown = tip->property("background").value<QQuickItem *>();
            const QRectF box = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= m_window->width(),
                qPrintable(u"the tooltip is at %1..%2 of a window %3 wide"_qs.arg(box.left())
                               .arg(box.right())
                               .arg(m_window->width())));
            QQmlProperty(button, u"ToolTip.visible"_qs, qmlContext(button)).write(false);
            QTRY_VERIFY(!tip->property("visible").toBool());
        }
    }

    void expectSealed()
    {
        for (const DocumentSnapshot &stored :
            syncWait(DefaultApp::current()->store().whereEqual(DBService::kPasswords, u"uid"_qs, m_uid)))
            QVERIFY(std::get<QString>(*stored.fields.find(u"username"_qs)).startsWith(u"qv2:"));
        QCOMPARE(syncWait(VaultProtection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults())
                              .status(m_uid))
                     .migration,
            VaultProtection::Migration::None);
    }

    bool recoveryCodeOpens(const QString &code) const
    {
        VaultProtection protection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults());
        return bool(syncWait(protection.unlockWithRecoveryCode(m_uid, code)));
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
        syncWait(DefaultApp::current()->auth().signOut()).value();
        QVERIFY(!db().hasVaultKey());
        QVERIFY(!vault().isOpen() && !vault().isProtected());
    }

    // "/home" asked for past the shell's redirect while the vault is locked: the unlock screen
    // takes its place, and no entry was read meanwhile.
    void homeStaysBehindTheUnlockScreen()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        LogCapture log;
        QQmlExpression home(m_engine->rootContext(), m_navigator, u"replace(null, routes['/home'])"_qs);
        home.evaluate();
        QVERIFY(!home.hasError());
        showing(u"unlockPage"_qs);
        QCOMPARE(m_navigator->property("depth").toInt(), 1);
        QTRY_VERIFY(!item("homePage"));
        QVERIFY(!vault().isOpen() && db().isVaultLocked());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(u"entry-"_qs), qPrintable(line));

        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
    }

    // A store that drops the vault key once this device has seen the vault protected: the unlock
    // screen says so and stays, instead of showing an empty vault that takes entries in the clear,
    // at the next start as at the next unlock.
    void protectionRemovedInTheStoreIsRefused()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        showing(u"unlockPage"_qs);
        DocumentStore &store = DefaultApp::current()->store();
        ValueMap profile = syncWait(store.get(DBService::kUsers, m_uid)).fields;
        profile.remove(u"vault_key"_qs);
        syncWait(store.set(DBService::kUsers, m_uid, profile));
        const QString refused
            = u"This vault's protection was changed outside Quillbox; nothing was written"_qs;
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        QTRY_COMPARE(item("unlockMessage")->property("text").toString(), refused);
        QCOMPARE(current(), u"unlockPage"_qs);
        QVERIFY(db().isVaultLocked());

        m_engine.reset(); // the next start
        m_engine = std::make_unique<QQmlApplicationEngine>();
        configureEngine(*m_engine);
        m_engine->load(AppShell::mainQml());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().value(0));
        QVERIFY(m_window && QTest::qWaitForWindowExposed(m_window));
        m_navigator = item("navigator");
        showing(u"unlockPage"_qs);
        QTRY_COMPARE(item("unlockMessage")->property("text").toString(), refused);
        QVERIFY(db().isVaultLocked());
        QVERIFY(!item("homePage"));
    }

    // Ctrl+Shift+L locks: the key and the vault screen go, a copied password is cleared.
    void lockByKeyboardAndIdleness()
    {
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        // An entry's password shown when the vault locks goes with its screen, and shows hidden
        // once the vault is open again.
        const auto openFirstEntry = [this] {
            QTRY_COMPARE(rows(), 2);
            QMetaObject::invokeMethod(item("homePage"), "openEntry", Q_ARG(QVariant, 0));
            QTRY_VERIFY(m_window->findChild<QObject *>(u"passwordForm"_qs)->property("opened").toBool());
        };
        const auto entryPassword = [this] {
            return m_window->findChild<QObject *>(u"passwordForm"_qs)
                ->findChild<QQuickItem *>(u"passwordField"_qs);
        };
        openFirstEntry();
        QQuickItem *shown = entryPassword();
        QVERIFY(shown && findIn(shown, "revealButton"));
        click(m_window, findIn(shown, "revealButton"));
        QCOMPARE(input(shown)->property("echoMode").toInt(), 0); // TextInput.Normal
        SecretClipboard &clipboard = Scene::clipboard(*m_engine);
        clipboard.copySecret(u"Secret-1"_qs);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"Secret-1"_qs);
        QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        showing(u"unlockPage"_qs);
        QVERIFY(!db().hasVaultKey() && db().isVaultLocked());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(m_navigator->property("depth").toInt(), 1); // nothing left behind it
        QVERIFY(!item("homePage"));
        QVERIFY(!m_window->findChild<QObject *>(u"passwordForm"_qs));

        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        openFirstEntry();
        QCOMPARE(input(entryPassword())->property("echoMode").toInt(), 2); // TextInput.Password
        QMetaObject::invokeMethod(item("homePage"), "closeEntry");

        // Idle: input keeps it open (a move every 200 ms for 3 s, the limit 2 s); none for the
        // limit locks it.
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
        QVERIFY(fixedPitch(input(item("recoveryCodeField")))); // read character by character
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
        VaultProtection protection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults());
        QVERIFY(syncWait(protection.unlock(m_uid, u"a new passphrase"_qs)));
        QVERIFY(!syncWait(protection.unlock(m_uid, kPassphrase)));
    }

    // Enter in the unlock screen's field unlocks; on the recovery screen, Enter in any field
    // sets the new passphrase, once however often it is pressed while the key is derived.
    void enterUnlocksAndRecovers_data()
    {
        QTest::addColumn<bool>("recovering");
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<int>("key");
        QTest::newRow("passphrase, Return") << false << QByteArray("passphraseField") << int(Qt::Key_Return);
        QTest::newRow("passphrase, keypad Enter")
            << false << QByteArray("passphraseField") << int(Qt::Key_Enter);
        for (const char *where : {"recoveryCodeField", "newPassphraseField", "repeatPassphraseField"}) {
            QTest::addRow("%s, Return", where) << true << QByteArray(where) << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", where) << true << QByteArray(where) << int(Qt::Key_Enter);
        }
    }
    void enterUnlocksAndRecovers()
    {
        QFETCH(bool, recovering);
        QFETCH(QByteArray, where);
        QFETCH(int, key);
        startSignedIn(true);
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        QVERIFY(input(item("passphraseField"))->hasActiveFocus());
        if (recovering) {
            click(m_window, item("recoveryButton"));
            QTRY_VERIFY(item("recoveryCodeField")->isVisible());
            QVERIFY(input(item("recoveryCodeField"))->hasActiveFocus()); // typing goes on there
            typeInto("recoveryCodeField", m_code);
            typeInto("newPassphraseField", u"a new passphrase"_qs);
            typeInto("repeatPassphraseField", u"a new passphrase"_qs);
        } else {
            typeInto("passphraseField", kPassphrase);
        }
        input(item(where.constData()))->forceActiveFocus(Qt::TabFocusReason);
        press(key);
        QTRY_VERIFY(item("unlockButton")->property("busy").toBool() || current() == u"homePage"_qs);
        press(key);
        showing(u"homePage"_qs);
        if (recovering) {
            VaultProtection protection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults());
            QVERIFY(syncWait(protection.unlock(m_uid, u"a new passphrase"_qs)));
        }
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
        QCOMPARE(syncWait(VaultProtection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults())
                              .status(m_uid))
                     .migration,
            VaultProtection::Migration::None);
        QTRY_COMPARE(rows(), 2);
        QVERIFY(syncWait(VaultProtection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults())
                             .unlockWithRecoveryCode(m_uid, code)));

        openDrawerItem("changePassphraseButton", "vaultDialog");
        typeInto("currentPassphraseField", u"not the passphrase"_qs);
        typeInto("newPassphraseField", u"the second passphrase"_qs);
        typeInto("repeatPassphraseField", u"the second passphrase"_qs);
        click(m_window, item("vaultConfirmButton"));
        QTRY_COMPARE(item("currentPassphraseField")->property("error").toString(), u"Wrong passphrase"_qs);
        typeInto("currentPassphraseField", kPassphrase);
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(syncWait(VaultProtection(DefaultApp::current()->db(), DefaultApp::current()->knownVaults())
                             .unlock(m_uid, u"the second passphrase"_qs)));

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

    // The protection dialog by the keyboard: the focus starts in its first field and Enter in
    // any field submits; on the recovery code, Continue is disabled until its box is ticked, and
    // says so to assistive technology: Enter before that keeps the code on the screen.
    // The recovery code breaks only between whole groups, never inside one nor before a "-", in
    // the smallest window and a wide one; it stays one text, read and selected whole.
    void recoveryCodeBreaksBetweenGroups_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("320x480") << QSize(320, 480);
        QTest::newRow("1280x800") << QSize(1280, 800);
    }
    void recoveryCodeBreaksBetweenGroups()
    {
        QFETCH(QSize, size);
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        m_window->resize(size);
        QTRY_COMPARE(m_window->size(), size);
        QString code;
        protectUpToTheCode(code);
        if (QTest::currentTestFailed())
            return;
        QQuickItem *field = item("recoveryCodeText");
        QTest::qWait(100); // the dialog's layout settled
        const auto lineOf = [field](qsizetype at) {
            QRectF box;
            QMetaObject::invokeMethod(
                field, "positionToRectangle", Q_RETURN_ARG(QRectF, box), Q_ARG(int, static_cast<int>(at)));
            return qRound(box.y());
        };
        QList<int> lines;
        for (qsizetype at = 0; at < code.size(); ++at)
            lines << lineOf(at);
        QString shown;
        for (qsizetype at = 0; at < code.size(); ++at) {
            if (at > 0 && lines[at] != lines[at - 1])
                shown += u'|';
            shown += code[at];
        }
        // A line breaks only after a "-".
        for (qsizetype at = 1; at < code.size(); ++at)
            QVERIFY2(lines[at] == lines[at - 1] || code[at - 1] == u'-', qPrintable(shown));
        // The code shows whole in the field: every line within its width.
        const qreal right = field->width() - field->property("rightPadding").toReal();
        for (qsizetype at = 0; at < code.size(); ++at) {
            QRectF box;
            QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, box),
                Q_ARG(int, static_cast<int>(at + 1)));
            QVERIFY2(at + 1 == code.size() || lines[at + 1] != lines[at] || box.x() <= right + 0.5,
                qPrintable(shown));
        }
        if (size.width() == 320)
            QVERIFY2(lines.last() > lines.first(), qPrintable(shown)); // it does wrap there
        // One text: the screen reader reads it once, a selection takes it exactly.
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(field);
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), u"Recovery code"_qs);
        QCOMPARE(read->text(QAccessible::Value), code);
        QMetaObject::invokeMethod(field, "selectAll");
        QCOMPARE(field->property("selectedText").toString(), code);
    }

    void protectionDialogByTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void protectionDialogByTheKeyboard()
    {
        QFETCH(int, key);
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        openDrawerItem("protectButton", "vaultDialog");
        QTRY_VERIFY(input(item("newPassphraseField"))->hasActiveFocus());
        press(key);
        QTRY_COMPARE(
            item("newPassphraseField")->property("error").toString(), u"Please enter a passphrase"_qs);
        typeInto("newPassphraseField", kPassphrase);
        typeInto("repeatPassphraseField", kPassphrase);
        press(key);
        QTRY_VERIFY(item("recoveryCodeText")->isVisible());

        QQuickItem *proceed = item("vaultConfirmButton");
        QQuickItem *saved = item("codeSavedCheck");
        QTRY_VERIFY(saved->hasActiveFocus()); // Space ticks it
        QVERIFY(!proceed->isEnabled());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(proceed);
        QVERIFY(read && read->state().disabled);
        QCOMPARE(read->text(QAccessible::Description), u"Tick \"I have saved my recovery code\" first"_qs);
        press(key);
        QTest::qWait(100);
        QVERIFY(item("recoveryCodeText")->isVisible());
        QTest::keyClick(m_window, Qt::Key_Space);
        QVERIFY(saved->property("checked").toBool());
        QVERIFY(proceed->isEnabled());
        QCOMPARE(read->text(QAccessible::Description), QString());
        press(key);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(vault().isProtected());

        // Turning it off: the passphrase field takes the focus and Enter.
        openDrawerItem("unprotectButton", "vaultDialog");
        QTRY_VERIFY(input(item("currentPassphraseField"))->hasActiveFocus());
        typeInto("currentPassphraseField", kPassphrase);
        press(key);
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QVERIFY(!vault().isProtected());
    }

    // Deleting for good is asked with Cancel as the default: the dialog opens with the keyboard
    // focus on it, shown, and Enter cancels; Enter on a focused Confirm deletes.
    void deleteConfirmationDefaultsToCancel_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void deleteConfirmationDefaultsToCancel()
    {
        QFETCH(int, key);
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        QObject *confirm = m_window->findChild<QObject *>(u"deleteDialog"_qs);
        const auto ask = [&] {
            QMetaObject::invokeMethod(item("homePage"), "askDelete", Q_ARG(QVariant, 0));
            QTRY_VERIFY(confirm->property("opened").toBool());
        };
        ask();
        QQuickItem *cancel = item("deleteCancelButton");
        QTRY_VERIFY(cancel->hasActiveFocus());
        QVERIFY(findIn(cancel, "focusRing")->isVisible()); // the default is marked
        press(key);
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QCOMPARE(rows(), 2);

        ask();
        QTRY_VERIFY(item("deleteCancelButton")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Tab);
        QTRY_VERIFY(item("deleteConfirmButton")->hasActiveFocus());
        press(key);
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QTRY_COMPARE(rows(), 1);
    }

    // The recovery code on the screen when the screen locks, the system sleeps or the user locks:
    // the vault locks at once and the code goes with the screens (from the dialog's state too).
    // Whoever came by may have read it, so the next unlock seals the entries, replaces the code
    // and shows the new one once; the first no longer opens the vault.
    void recoveryCodeGoesWithTheLock_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("whileProtecting"); // the lock comes as the profile is written
        QTest::newRow("screen saver") << u"screenSaverActiveChanged"_qs << false;
        QTest::newRow("sleep") << u"prepareForSleep"_qs << false;
        QTest::newRow("Ctrl+Shift+L") << u"keyboard"_qs << false;
        QTest::newRow("screen saver, before the code") << u"screenSaverActiveChanged"_qs << true;
    }
    void recoveryCodeGoesWithTheLock()
    {
        QFETCH(QString, how);
        QFETCH(bool, whileProtecting);
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        const auto lockAsAsked = [&] {
            if (how == u"keyboard"_qs)
                QTest::keyClick(m_window, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
            else
                QVERIFY(busSignal(how));
        };
        QString first;
        if (whileProtecting) {
            openDrawerItem("protectButton", "vaultDialog");
            typeInto("newPassphraseField", kPassphrase);
            typeInto("repeatPassphraseField", kPassphrase);
            click(m_window, item("vaultConfirmButton"));
            lockAsAsked(); // the passphrase's key is still being derived
            QVERIFY(
                !item("recoveryCodeText") || item("recoveryCodeText")->property("text").toString().isEmpty());
            QTRY_VERIFY(vault().isProtected());
            QVERIFY(
                !item("recoveryCodeText") || item("recoveryCodeText")->property("text").toString().isEmpty());
            QVERIFY(!vault().isOpen());
        } else {
            protectUpToTheCode(first);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!sceneHolding(first).isEmpty()); // the scan sees what is on the screen
            Scene::clipboard(*m_engine).copySecret(u"Secret-1"_qs);
            lockAsAsked();
            QCOMPARE(sceneHolding(first), QStringList()); // at once, before the screens have gone
            QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        }
        QVERIFY(!db().hasVaultKey() && db().isVaultLocked());
        showing(u"unlockPage"_qs);
        QCOMPARE(m_navigator->property("depth").toInt(), 1);
        QTRY_VERIFY(!dialog());
        if (!first.isEmpty())
            QCOMPARE(sceneHolding(first), QStringList());

        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_VERIFY(dialog() && dialog()->property("opened").toBool());
        QTRY_VERIFY(item("recoveryCodeText") && item("recoveryCodeText")->isVisible());
        const QString second = item("recoveryCodeText")->property("text").toString();
        QCOMPARE(second.count(u'-'), 12);
        QVERIFY(second != first);
        if (!first.isEmpty())
            QVERIFY(!recoveryCodeOpens(first));
        QVERIFY(recoveryCodeOpens(second));
        expectSealed();
        QTRY_COMPARE(rows(), 2);

        // Confirmed, it is not asked for again: the next lock and unlock show the vault alone.
        click(m_window, item("codeSavedCheck"));
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QCOMPARE(sceneHolding(second), QStringList());
        vault().lock();
        showing(u"unlockPage"_qs);
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        QTest::qWait(200);
        QVERIFY(!dialog() || !dialog()->property("visible").toBool());
        QVERIFY(recoveryCodeOpens(second));
    }

    // A lock asked for while the entries are being sealed waits for the seal (the screen shows
    // only its progress): the entries end up sealed, then the vault locks; the code was saved, so
    // the next unlock shows the vault alone.
    void lockDuringTheRewriteWaitsForIt()
    {
        startSignedIn(false);
        showing(u"homePage"_qs);
        QString code;
        protectUpToTheCode(code);
        if (QTest::currentTestFailed())
            return;
        click(m_window, item("codeSavedCheck"));
        click(m_window, item("vaultConfirmButton"));
        QVERIFY(item("vaultProgress")->isVisible());
        QVERIFY(busSignal(u"prepareForSleep"_qs));
        QVERIFY(db().hasVaultKey()); // not in the middle of the rewrite
        showing(u"unlockPage"_qs);
        QVERIFY(!db().hasVaultKey());
        expectSealed();
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        QTest::qWait(200);
        QVERIFY(!dialog() || !dialog()->property("visible").toBool());
        QVERIFY(recoveryCodeOpens(code));
    }

    // The idle time alone does not take the recovery code from someone writing it down, neither
    // the first nor its replacement; once it is saved, idleness locks again.
    void idlenessLeavesTheRecoveryCode()
    {
        startSignedIn(false);
        showing(u"homePage"_qs);
        QString first;
        protectUpToTheCode(first);
        if (QTest::currentTestFailed())
            return;
        vault().setIdleLimit(std::chrono::milliseconds(300));
        QTest::qWait(1000);
        QVERIFY(db().hasVaultKey());
        QCOMPARE(current(), u"homePage"_qs);
        QCOMPARE(item("recoveryCodeText")->property("text").toString(), first);

        vault().lock();
        showing(u"unlockPage"_qs);
        if (QTest::currentTestFailed())
            return;
        vault().setIdleLimit(std::chrono::milliseconds(0)); // not while typing the passphrase
        QTRY_VERIFY(item("passphraseField")->isVisible());
        unlockWith(kPassphrase);
        showing(u"homePage"_qs);
        QTRY_VERIFY(item("recoveryCodeText") && item("recoveryCodeText")->isVisible());
        const QString second = item("recoveryCodeText")->property("text").toString();
        vault().setIdleLimit(std::chrono::milliseconds(300));
        QTest::qWait(1000);
        QVERIFY(db().hasVaultKey());
        QCOMPARE(item("recoveryCodeText")->property("text").toString(), second);

        click(m_window, item("codeSavedCheck"));
        click(m_window, item("vaultConfirmButton"));
        QTRY_VERIFY(!dialog()->property("visible").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(current(), u"unlockPage"_qs, 5000);
        QVERIFY(!db().hasVaultKey());
    }

    // The health view from the drawer: the weak, reused and breached entries exactly, the badge's
    // count, the breach check only once agreed to (and then only prefixes sent), an unreachable
    // service said as such, and an entry opened from the list, changed, and gone from it. The
    // meter under the form's password moves as one types.
    void passwordHealthFromTheDrawer()
    {
        QTemporaryDir config;
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        auto server = std::make_unique<FixtureHttpServer>();
        server->handle(u"/range/"_qs, [](const QString &target) {
            // "password" is known; the bank's password is one of the decoys of its answer.
            QByteArray body = "0000000000000000000000000000000000A:0\r\n";
            if (target.endsWith(u"5BAA6"_qs))
                body += "1E4C9B93F3F0682250B6CF8331B7EE68FD8:9659365\r\n";
            return FixtureHttpServer::Response {200, "text/plain", body, {}};
        });
        QDir().mkpath(config.filePath(u"Quillbox"_qs));
        QFile settings(config.filePath(u"Quillbox/settings.ini"_qs));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[health]\nbreachRangeUrl=" + server->base().toUtf8() + "/range/\n");
        settings.close();
        const auto entry = [](const char *id, const char *site, const char *password) {
            return PasswordModel {.id = QString::fromLatin1(id),
                .site = QString::fromLatin1(site),
                .username = u"ada"_qs,
                .password = QString::fromLatin1(password)};
        };
        // entry-1 and entry-2 ("Secret-1", "Secret-2") are weak too; the bank's one-time code
        // has a 72-bit key.
        PasswordModel bank = entry("entry-6", "bank.example", "Hq8%tN3@wB6*pR");
        bank.details = PasswordDetails {.otp = u"otpauth://totp/Bank?secret=GEZDGNBVGY3TQOI"_qs};
        startSignedIn(false,
            {entry("entry-3", "mail.example", "password"), entry("entry-4", "news.example", "v9#Lq2!mZx7&Kd"),
                entry("entry-5", "shop.example", "v9#Lq2!mZx7&Kd"), bank});
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 6);
        // Nothing is assessed until someone looks: the drawer (its badge) or the view.
        QObject *health = m_window->findChild<QObject *>(u"healthState"_qs);
        QTest::qWait(HealthState::kSettleMs * 2);
        QVERIFY(!health->property("hasReport").toBool());

        click(m_window, item("drawerButton"));
        QTRY_VERIFY(health->property("hasReport").toBool());
        QCOMPARE(health->property("issueCount").toInt(), 6);
        QTRY_VERIFY(item("healthBadge")->isVisible());
        QCOMPARE(item("healthBadge")->childItems().first()->property("text").toString(), u"6"_qs);
        QTest::qWait(400); // the drawer's opening
        click(m_window, item("healthButton"));
        QTRY_VERIFY(m_window->findChild<QObject *>(u"healthDialog"_qs)->property("opened").toBool());
        const auto shownSites = [&] {
            QStringList sites;
            for (const QVariant &row : health->property("rows").toList())
                sites << row.toMap()[u"site"_qs].toString() + u": "_qs
                        + row.toMap()[u"findings"_qs].toString();
            return sites;
        };
        QCOMPARE(shownSites(),
            (QStringList {u"bank.example: Weak one-time code (a 72-bit key)"_qs, u"mail.example: Weak"_qs,
                u"site1.example: Weak"_qs, u"site2.example: Fair"_qs,
                u"news.example: Same password as shop.example"_qs,
                u"shop.example: Same password as news.example"_qs}));
        QCOMPARE(health->property("weakCount").toInt(), 3);
        QCOMPARE(health->property("reusedCount").toInt(), 2);
        // Nothing is sent before the question is answered.
        QVERIFY(item("breachQuestion")->isVisible());
        QTest::qWait(200);
        QVERIFY(server->requests().isEmpty());
        // In the smallest window the question's buttons are scrolled to, as a user does.
        const QSize size = m_window->size();
        m_window->resize(320, 480);
        QQuickItem *list = item("healthList");
        QQuickItem *allow = item("allowBreachCheck");
        QTRY_VERIFY(list->height() < 400);
        QTest::qWait(200);
        list->setProperty("contentY",
            list->property("contentY").toReal() + allow->mapToItem(list, QPointF(0, allow->height())).y()
                - list->height() + 8);
        QTest::qWait(100);
        click(m_window, allow);
        QTRY_COMPARE(
            item("breachStatus")->property("text").toString(), u"Checked against known breaches."_qs);
        QCOMPARE(health->property("breachedCount").toInt(), 1);
        // The question gone, the view shows its head again: the status line shows whole.
        QQuickItem *status = item("breachStatus");
        QTest::qWait(300);
        const QRectF shown = status->mapRectToItem(list, QRectF(0, 0, status->width(), status->height()));
        QVERIFY2(shown.top() >= 0 && shown.bottom() <= list->height(),
            qPrintable(u"the status line is at %1..%2 of a view %3 high"_qs.arg(shown.top())
                           .arg(shown.bottom())
                           .arg(list->height())));
        m_window->resize(size);
        QCOMPARE(shownSites().first(), u"mail.example: Found 9,659,365 times in known breaches · Weak"_qs);
        QCOMPARE(server->requests().size(), 5); // five distinct passwords
        for (const QString &target : server->requests())
            QVERIFY2(
                QRegularExpression(u"^/range/[0-9A-F]{5}$"_qs).match(target).hasMatch(), qPrintable(target));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("breachCheck=allowed"));
        settings.close();

        // The service gone: the check says so, and what was known stands.
        server.reset();
        click(m_window, item("checkBreachesButton"));
        QTRY_VERIFY(
            item("breachStatus")
                ->property("text")
                .toString()
                .startsWith(u"The breach check did not finish: the breach service could not be reached"_qs));
        QCOMPARE(health->property("breachedCount").toInt(), 1);

        // A row opens its entry to be changed; a strong new password takes it off the list.
        QQuickItem *shop = nullptr;
        for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
            if (row->property("modelData").toMap()[u"site"_qs] == u"shop.example"_qs)
                shop = row;
        QVERIFY(shop);
        click(m_window, shop);
        QObject *dialog = m_window->findChild<QObject *>(u"passwordForm"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QObject *form = dialog->property("form").value<QObject *>();
        QCOMPARE(form->property("site").toString(), u"shop.example"_qs);
        QVERIFY(form->property("isEditing").toBool());
        auto *meter = dialog->findChild<QQuickItem *>(u"passwordStrength"_qs);
        QQuickItem *password = input(dialog->findChild<QQuickItem *>(u"passwordField"_qs));
        QCOMPARE(meter->property("levelName").toString(), u"Strong"_qs);
        // The meter follows the typing, and the person's own words count against it.
        const auto retype = [&](const QString &text) {
            password->forceActiveFocus();
            QTest::keySequence(m_window, QKeySequence::SelectAll);
            QTest::keyClick(m_window, Qt::Key_Backspace);
            type(m_window, password, text);
        };
        retype(QString());
        QTRY_VERIFY(!meter->isVisible());
        retype(u"ada"_qs);
        QCOMPARE(meter->property("levelName").toString(), u"Weak"_qs);
        QVERIFY(meter->isVisible());
        retype(u"shop.example!ada"_qs);
        QCOMPARE(meter->property("levelName").toString(), u"Weak"_qs);
        retype(u"Lq2!mZx7&Kdw9#Pz"_qs);
        QCOMPARE(meter->property("levelName").toString(), u"Strong"_qs);
        QCOMPARE(findIn(meter, "strengthLabel")->property("text").toString(), u"Strength: Strong"_qs);
        click(m_window, dialog->findChild<QQuickItem *>(u"formEndButton"_qs)); // Save
        QTRY_VERIFY(!form->property("isEditing").toBool());
        QMetaObject::invokeMethod(dialog, "close");
        QTRY_COMPARE(health->property("issueCount").toInt(), 4);
        QVERIFY(!shownSites().join(u'|').contains(u"shop.example"_qs));
        QVERIFY(!shownSites().join(u'|').contains(u"news.example"_qs)); // no longer shares it

        // Turned off: nothing more is asked, and what was learnt is forgotten.
        click(m_window, item("stopBreachChecks"));
        QTRY_COMPARE(health->property("breachedCount").toInt(), 0);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        QVERIFY(settings.readAll().contains("breachCheck=declined"));
        settings.close();
        qunsetenv("XDG_CONFIG_HOME");
    }

    // From the drawer: an import previewed, then made, with the list filling in; a malformed
    // file that imports nothing; an encrypted backup written and opened again. (The file dialog
    // is driven below: here the file it would answer is handed to the dialog's state.)
    void importAndExportFromTheDrawer()
    {
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        // The dialog is made the first time the drawer asks for it.
        QVERIFY(!m_window->findChild<QObject *>(u"transferDialog"_qs));
        QObject *transfer = nullptr;
        QObject *state = nullptr;
        const auto choose = [&](const QString &path) {
            QMetaObject::invokeMethod(state, "beginImport", Q_ARG(QUrl, QUrl::fromLocalFile(path)));
            QMetaObject::invokeMethod(transfer, "open");
            QTRY_VERIFY(transfer->property("opened").toBool());
        };
        const QString malformed = QStringLiteral(QUILLBOX_TEST_DATA "/import/malformed/wrong-columns.csv");

        openDrawerItem("importButton", nullptr);
        transfer = m_window->findChild<QObject *>(u"transferDialog"_qs);
        state = m_window->findChild<QObject *>(u"transferState"_qs);
        QVERIFY(transfer && state);
        QObject *fileDialog = transfer->findChild<QObject *>(u"fileChooser"_qs);
        QVERIFY(fileDialog);
        QTRY_VERIFY(fileDialog->property("visible").toBool()); // the app's file dialog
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

    // The app's own file dialog (no platform here offers one), driven as a user does: an export
    // to a new name in a folder never used before (or made in the dialog), the name typed over
    // the one suggested (the format's), saved by Enter or by the button, in both themes; the file imports
    // back, from the folder the dialog remembered. And the answer of Qt Quick's own save dialog (6.4), a path
    // without "file:", is written where it says.
    void exportToANewFileInANewFolder_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<bool>("madeInTheDialog"); // else made beforehand, and opened by its row
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("written");
        QTest::newRow("csv light, Enter")
            << u"Csv"_qs << false << true << false << u"vault.csv"_qs << u"new-export.csv"_qs;
        QTest::newRow("csv dark, Save, new folder")
            << u"Csv"_qs << true << false << true << u"vault.csv"_qs << u"new-export.csv"_qs;
        QTest::newRow("backup light, Save")
            << u"Backup"_qs << false << false << false << u"vault.backup"_qs << u"new-export.backup"_qs;
        QTest::newRow("backup dark, Enter, new folder")
            << u"Backup"_qs << true << true << true << u"vault.backup"_qs << u"new-export.backup"_qs;
    }

    void exportToANewFileInANewFolder()
    {
        QFETCH(QString, format);
        QFETCH(bool, dark);
        QFETCH(bool, byEnter);
        QFETCH(bool, madeInTheDialog);
        QFETCH(QString, suggested);
        QFETCH(QString, written);
        const bool backup = format == u"Backup"_qs;
        // A home of the test's own, whose documents hold one folder, never used for an export.
        const QString home = m_dir->filePath(u"home"_qs);
        QVERIFY(QDir().mkpath(home + (madeInTheDialog ? u"/Documents"_qs : u"/Documents/Exports"_qs)));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(u"config"_qs).toUtf8());
        qputenv("QUILLBOX_COLOR_SCHEME", dark ? "dark" : "light");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qunsetenv("XDG_CONFIG_HOME");
            qunsetenv("QUILLBOX_COLOR_SCHEME");
        });
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);

        openDrawerItem("exportButton", "transferDialog");
        click(m_window, item(backup ? "exportBackupOption" : "exportCsvOption"));
        if (backup) {
            typeInto("exportPassphraseField", kPassphrase);
            typeInto("exportRepeatField", kPassphrase);
        }
        click(m_window, item("transferConfirmButton")); // Export…
        QObject *chooser = m_window->findChild<QObject *>(u"fileChooser"_qs);
        QVERIFY(chooser);
        QTRY_VERIFY(chooser->property("opened").toBool());
        QCOMPARE(item("fileChooserFolder")->property("text").toString(), u"~/Documents"_qs);
        QCOMPARE(item("fileChooserAccept")->property("text").toString(), u"Save"_qs);
        QQuickItem *name = input(item("fileChooserName"));
        QCOMPARE(name->property("text").toString(), suggested);
        QVERIFY(name->hasActiveFocus());
        QCOMPARE(name->property("selectedText").toString(), u"vault"_qs); // typed over
        chooserHeadIsInPlace();
        if (QTest::currentTestFailed())
            return;
        QQuickItem *list = item("fileChooserList");
        if (madeInTheDialog) {
            // Made here: a name left by Escape makes nothing and leaves the dialog open.
            click(m_window, item("fileChooserNewFolder"));
            QQuickItem *folderName = input(item("fileChooserNewFolderName"));
            QTRY_VERIFY(folderName->hasActiveFocus());
            type(m_window, folderName, u"Not this"_qs);
            QTest::keyClick(m_window, Qt::Key_Escape);
            QTRY_VERIFY(!item("fileChooserNewFolderName")->isVisible());
            QVERIFY(chooser->property("visible").toBool());
            QVERIFY(!QFileInfo::exists(home + u"/Documents/Not this"_qs));
            click(m_window, item("fileChooserNewFolder"));
            type(m_window, folderName, u"Exports"_qs);
            QTest::keyClick(m_window, Qt::Key_Return);
            QTRY_VERIFY(QFileInfo(home + u"/Documents/Exports"_qs).isDir());
        } else {
            // Into the new folder, by its row.
            QQuickItem *folderRow = nullptr;
            QTRY_VERIFY((folderRow = rowOf(list, u"Exports"_qs)));
            click(m_window, folderRow);
        }
        QTRY_COMPARE(item("fileChooserFolder")->property("text").toString(), u"~/Documents/Exports"_qs);
        QVERIFY(item("fileChooserEmpty")->isVisible());
        // Emptied, nothing can be saved; a name typed can be at once, without Enter.
        name->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Backspace);
        QTRY_VERIFY(!item("fileChooserAccept")->isEnabled());
        type(m_window, name, u"new-export"_qs);
        QVERIFY(item("fileChooserAccept")->isEnabled());
        if (byEnter)
            QTest::keyClick(m_window, Qt::Key_Return);
        else
            click(m_window, item("fileChooserAccept"));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        const QString path = home + u"/Documents/Exports/"_qs + written;
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"Exported 2 entries to %1."_qs.arg(written));
        QVERIFY(QFileInfo(path).isFile());
        click(m_window, item("transferConfirmButton")); // Close
        QTRY_VERIFY(!item("transferSummary")->isVisible());

        // Imported back, from where the dialog now opens: the folder of the export, remembered
        // in the settings.
        QVERIFY(
            Settings(AppPaths::settingsFile()).value(u"transfer/folder"_qs).toString().endsWith(u"/Exports"));
        openDrawerItem("importButton", nullptr);
        QTRY_VERIFY(chooser->property("opened").toBool());
        QCOMPARE(item("fileChooserFolder")->property("text").toString(), u"~/Documents/Exports"_qs);
        QCOMPARE(item("fileChooserAccept")->property("text").toString(), u"Open"_qs);
        QVERIFY(!item("fileChooserName")->isVisible());
        QTRY_VERIFY(list->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!chooser->property("visible").toBool());
        if (backup) {
            QTRY_VERIFY(item("backupPassphraseField")->isVisible());
            typeInto("backupPassphraseField", kPassphrase);
            click(m_window, item("transferConfirmButton")); // Open
        }
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"0 entries to import. Skipped: 2 already in the vault."_qs);
        click(m_window, item("transferConfirmButton")); // Close
        QTRY_VERIFY(!item("transferSummary")->isVisible());

        // What Qt Quick's save dialog answers for a typed name: a bare path.
        if (!backup) {
            openDrawerItem("exportButton", "transferDialog");
            const QString bare = home + u"/Documents/Exports/typed.csv"_qs;
            QMetaObject::invokeMethod(
                m_window->findChild<QObject *>(u"transferState"_qs), "exportTo", Q_ARG(QUrl, QUrl(bare)));
            QTRY_COMPARE(
                item("transferSummary")->property("text").toString(), u"Exported 2 entries to typed.csv."_qs);
            QVERIFY(QFileInfo(bare).isFile());
        }
    }

    // The keyboard in the transfer dialogs: Escape closes each (the file dialog first, then the
    // one it came from); Enter in a passphrase field does what the main button does; Enter on the
    // focused button of a preview imports, and on the summary's Close closes it.
    void keysInTheTransferDialogs()
    {
        const QString home = m_dir->filePath(u"home"_qs);
        QVERIFY(QDir().mkpath(home + u"/Documents"_qs));
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", m_dir->filePath(u"config"_qs).toUtf8());
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            qunsetenv("XDG_CONFIG_HOME");
        });
        startSignedIn(false);
        showing(u"homePage"_qs);
        QTRY_COMPARE(rows(), 2);
        QObject *transfer = nullptr;
        QObject *chooser = nullptr;
        const auto opened = [](QObject *popup) { return popup->property("opened").toBool(); };

        openDrawerItem("exportButton", "transferDialog");
        transfer = m_window->findChild<QObject *>(u"transferDialog"_qs);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!transfer->property("visible").toBool());

        // A backup's passphrases, the second ended by Enter: the file dialog, Escape closes it.
        openDrawerItem("exportButton", "transferDialog");
        click(m_window, item("exportBackupOption"));
        typeInto("exportPassphraseField", kPassphrase);
        QTest::keyClick(m_window, Qt::Key_Return); // the repeat is missing: its message
        QTRY_COMPARE(item("exportRepeatField")->property("error").toString(), u"The passphrases differ"_qs);
        typeInto("exportRepeatField", kPassphrase);
        QTest::keyClick(m_window, Qt::Key_Enter);
        chooser = m_window->findChild<QObject *>(u"fileChooser"_qs);
        QTRY_VERIFY(chooser && opened(chooser));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QVERIFY(transfer->property("visible").toBool());
        // Saved by Enter in the file name: the summary's Close has the focus, Enter closes it.
        item("exportPassphraseField")->forceActiveFocus();
        input(item("exportPassphraseField"))->forceActiveFocus();
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(opened(chooser));
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(
            item("transferSummary")->property("text").toString(), u"Exported 2 entries to vault.backup."_qs);
        QTRY_VERIFY(item("transferConfirmButton")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(!transfer->property("visible").toBool());

        // The import's file dialog: Escape leaves it without a dialog behind.
        openDrawerItem("importButton", nullptr);
        QTRY_VERIFY(opened(chooser));
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QVERIFY(!transfer->property("visible").toBool());

        // The backup chosen by the keyboard; its passphrase ended by Enter; Enter on the focused
        // Import, then on Close.
        openDrawerItem("importButton", nullptr);
        QTRY_VERIFY(opened(chooser));
        QTest::keyClick(m_window, Qt::Key_Down);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_VERIFY(item("backupPassphraseField")->isVisible());
        QTRY_VERIFY(input(item("backupPassphraseField"))->hasActiveFocus());
        type(m_window, input(item("backupPassphraseField")), kPassphrase);
        QTest::keyClick(m_window, Qt::Key_Return);
        QTRY_COMPARE(item("transferSummary")->property("text").toString(),
            u"0 entries to import. Skipped: 2 already in the vault."_qs);
        QTRY_VERIFY(item("transferConfirmButton")->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Return); // Close
        QTRY_VERIFY(!transfer->property("visible").toBool());
    }
};

QUILLBOX_TEST_MAIN(TestVaultScreens)
#include "tst_vault_screens.moc"

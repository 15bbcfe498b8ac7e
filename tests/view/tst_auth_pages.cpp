// SPDX-License-Identifier: GPL-3.0-or-later
// The login and sign-up screens on the real QML scene (offscreen), with the embedded accounts
// in a temporary folder (and the Firebase Auth emulator where the hosted service is the point).

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/auth/local_auth_client.h"
#include "services/auth_service.h"
#include "services/db_service.h"
#include "services/google_signin_desktop.h"
#include "support/emulator_project.h"
#include "support/log_capture.h"
#include "support/reset_mail.h"
#include "support/scene.h"
#include "support/test_main.h"
#include "theme/app_theme.h"
#include "view/auth/login_page_state.h"
#include "view/auth/signup_page_state.h"
#include "view/shell/app_shell.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QHostAddress>
#include <QQmlExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace Scene;

Q_DECLARE_METATYPE(AuthOutcome)

namespace {

// Stands in for the system's file manager: the URLs that would have opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestAuthPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_navigator = nullptr;
    std::unique_ptr<LogCapture> m_log;

    QQuickItem *current() const { return m_navigator->property("currentItem").value<QQuickItem *>(); }
    int depth() const { return m_navigator->property("depth").toInt(); }
    QQuickItem *field(const char *name) const { return input(findIn(current(), name)); }
    QString error(const char *name) const
    {
        QQuickItem *label = findIn(findIn(current(), name), "errorLabel");
        return label && label->isVisible() ? label->property("text").toString() : QString();
    }
    void settle() const { QTRY_VERIFY(!m_navigator->property("busy").toBool()); }

    // `signInPort`: the sign-in server's (any free one by default).
    void openLogin(quint16 signInPort = 0)
    {
        m_engine = std::make_unique<QQmlApplicationEngine>();
        Scene::configureEngine(*m_engine, {}, signInPort);
        m_engine->load(AppShell::mainQml());
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
        m_navigator = find(m_window, "navigator");
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QTRY_COMPARE(current()->objectName(), u"loginPage"_qs);
        settle();
    }

    LoginPageState *login() const { return current()->findChild<LoginPageState *>(); }

    void createAccount(const QString &email, const QString &password)
    {
        syncWait(DefaultApp::current()->auth().createUserWithEmailAndPassword(email, password)).value();
        syncWait(DefaultApp::current()->auth().signOut()).value();
    }

    QString outboxDir() const { return m_dir->filePath(u"outbox"_qs); }

    // A key as the keyboard sends it: the keypad's Enter carries the keypad modifier.
    void press(int key) const
    {
        QTest::keyClick(m_window, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }
    // The key pressed with the keyboard's focus on this item, as Tab would have put it there.
    void pressOn(QQuickItem *item, int key) const
    {
        item->forceActiveFocus(Qt::TabFocusReason);
        QVERIFY(item->hasActiveFocus());
        press(key);
    }

    QString latestResetCode() const { return ResetMail::code(ResetMail::latest(outboxDir())); }

    // "Forgot Password?" with this address, until the dialog closes on the service's answer.
    void requestReset(const QString &email)
    {
        click(m_window, findIn(current(), "forgotPasswordButton"));
        QObject *dialog = current()->findChild<QObject *>(u"resetDialog"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        type(m_window, input(dialog->findChild<QQuickItem *>(u"resetField"_qs)), email);
        click(m_window, dialog->findChild<QQuickItem *>(u"resetConfirmButton"_qs));
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    QObject *resetCodeDialog() const { return current()->findChild<QObject *>(u"resetCodeDialog"_qs); }
    QQuickItem *inResetCodeDialog(const char *name) const
    {
        return resetCodeDialog()->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    QString resetCodeError(const char *name) const
    {
        QQuickItem *label = findIn(inResetCodeDialog(name), "errorLabel");
        return label && label->isVisible() ? label->property("text").toString() : QString();
    }

    // "Enter reset code", then the code and the new password twice, each typed when given.
    void enterResetCode(const QString &code, const QString &password, const QString &repeat)
    {
        click(m_window, findIn(current(), "enterResetCodeButton"));
        QTRY_VERIFY(resetCodeDialog() && resetCodeDialog()->property("opened").toBool());
        type(m_window, input(inResetCodeDialog("codeField")), code);
        type(m_window, input(inResetCodeDialog("newPasswordField")), password);
        type(m_window, input(inResetCodeDialog("repeatPasswordField")), repeat);
    }

    void login(const QString &email, const QString &password)
    {
        field("emailField")->setProperty("text", QString());
        type(m_window, field("emailField"), email);
        field("passwordField")->setProperty("text", QString());
        type(m_window, field("passwordField"), password);
        click(m_window, findIn(current(), "loginButton"));
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
        settle();
    }

private Q_SLOTS:
    void initTestCase() { AppShell::prepareToolkit(); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        DefaultApp::install(syncWait(DefaultApp::create(DeploymentSettings {}, m_dir->path())));
        m_log = std::make_unique<LogCapture>();
    }

    void cleanup()
    {
        m_engine.reset();
        // The developer log is on: no password typed into these screens may reach it.
        for (const QString &line : m_log->lines())
            for (const char *typed : {"wrong horse", "correct horse", "123456"})
                QVERIFY2(!line.contains(QLatin1StringView(typed)), qPrintable(line));
        m_log.reset();
        DefaultApp::install(nullptr);
    }

    void emptyFieldsShowTheirMessagesAndSendNothing()
    {
        openLogin();
        click(m_window, findIn(current(), "loginButton"));
        QCOMPARE(error("emailField"), u"Please enter an email"_qs);
        QCOMPARE(error("passwordField"), u"Please enter password"_qs);
        QVERIFY(!login()->isLoggingIn());
        QVERIFY(!m_log->contains(u"loginWithEmail"_qs));
        // Typing does not clear a message; the next press does.
        type(m_window, field("emailField"), u"a"_qs);
        QCOMPARE(error("emailField"), u"Please enter an email"_qs);
    }

    void blanksAreSentAsTyped_wrongPasswordKeepsTheText()
    {
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        openLogin();
        type(m_window, field("emailField"), u"   "_qs);
        type(m_window, field("passwordField"), u"x"_qs);
        click(m_window, findIn(current(), "loginButton"));
        QTRY_VERIFY(m_log->contains(u"loginWithEmail : INVALID_EMAIL"_qs)); // "   " reached the service
        QTRY_VERIFY(!login()->isLoggingIn());
        QCOMPARE(error("emailField"), QString());

        field("emailField")->setProperty("text", QString());
        type(m_window, field("emailField"), u"ada@example.com"_qs);
        field("passwordField")->setProperty("text", QString());
        type(m_window, field("passwordField"), u"wrong horse"_qs);
        click(m_window, findIn(current(), "loginButton"));
        // The password check takes a while: the busy label shows until the answer comes.
        QVERIFY(login()->isLoggingIn());
        QVERIFY(findIn(findIn(current(), "loginButton"), "busyLabel")->isVisible());
        QTRY_VERIFY(!login()->isLoggingIn());
        QVERIFY(!findIn(findIn(current(), "loginButton"), "busyLabel")->isVisible());
        QCOMPARE(current()->objectName(), u"loginPage"_qs);
        QCOMPARE(field("emailField")->property("text").toString(), u"ada@example.com"_qs);
        QCOMPARE(field("passwordField")->property("text").toString(), u"wrong horse"_qs);

        field("passwordField")->setProperty("text", QString());
        type(m_window, field("passwordField"), u"correct horse"_qs);
        click(m_window, findIn(current(), "loginButton"));
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
        settle();
        QCOMPARE(depth(), 1);
    }

    // Enter, the main one or the keypad's, in either field or on the focused Login button logs in;
    // Space on the button still presses it.
    void enterLogsIn_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<int>("key");
        for (const char *where : {"emailField", "passwordField", "loginButton"}) {
            QTest::addRow("%s, Return", where) << QByteArray(where) << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", where) << QByteArray(where) << int(Qt::Key_Enter);
        }
        QTest::newRow("loginButton, Space") << QByteArray("loginButton") << int(Qt::Key_Space);
    }
    void enterLogsIn()
    {
        QFETCH(QByteArray, where);
        QFETCH(int, key);
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        openLogin();
        type(m_window, field("emailField"), u"ada@example.com"_qs);
        type(m_window, field("passwordField"), u"correct horse"_qs);
        QQuickItem *target
            = where == "loginButton" ? findIn(current(), where.constData()) : field(where.constData());
        pressOn(target, key);
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
    }

    // Enter on a focused text button presses that button, not the form's.
    void enterPressesTheFocusedTextButton_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::newRow("Register") << QByteArray("registerButton");
        QTest::newRow("Forgot Password?") << QByteArray("forgotPasswordButton");
    }
    void enterPressesTheFocusedTextButton()
    {
        QFETCH(QByteArray, button);
        openLogin();
        pressOn(findIn(current(), button.constData()), Qt::Key_Return);
        if (button == "registerButton") {
            QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        } else {
            QObject *dialog = current()->findChild<QObject *>(u"resetDialog"_qs);
            QTRY_VERIFY(dialog->property("opened").toBool());
            // Its field waits for the address.
            QVERIFY(input(dialog->findChild<QQuickItem *>(u"resetField"_qs))->hasActiveFocus());
            QCOMPARE(error("emailField"), QString()); // the login was not tried
        }
    }

    // A refused login shows no message: the password is selected for retyping, and assistive
    // technology is told the outcome, each time anew. A second Enter while the first login is
    // under way sends nothing (the button, pressed again, still does).
    void refusedLoginSelectsThePasswordAndSaysSo()
    {
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        openLogin();
        type(m_window, field("emailField"), u"ada@example.com"_qs);
        type(m_window, field("passwordField"), u"wrong horse"_qs);
        QQuickItem *outcome = findIn(current(), "loginOutcome");
        QVERIFY(outcome);
        m_log->clear();
        pressOn(field("emailField"), Qt::Key_Return);
        QVERIFY(login()->isLoggingIn());
        press(Qt::Key_Enter);
        QTRY_VERIFY(!login()->isLoggingIn());
        QCOMPARE(m_log->lines().filter(u"loginWithEmail"_qs).size(), 1);

        const auto selectedForRetyping = [&] {
            QQuickItem *password = field("passwordField");
            QVERIFY(password->hasActiveFocus());
            QCOMPARE(password->property("selectedText").toString(), u"wrong horse"_qs);
            QCOMPARE(outcome->property("text").toString(), u"Failed to login"_qs);
            QVERIFY(outcome->isVisible()); // announced as it appears
            QCOMPARE(outcome->height(), 0.0); // and never shown
            QCOMPARE(error("emailField"), QString());
            QCOMPARE(error("passwordField"), QString());
        };
        selectedForRetyping();

        // Pressed from the button, the focus comes back to the password too.
        click(m_window, findIn(current(), "loginButton"));
        QVERIFY(login()->isLoggingIn());
        QCOMPARE(outcome->property("text").toString(), QString()); // said again when it comes
        QTRY_VERIFY(!login()->isLoggingIn());
        selectedForRetyping();

        // Retyped at once, it replaces the selection.
        type(m_window, field("passwordField"), u"correct horse"_qs);
        QCOMPARE(field("passwordField")->property("text").toString(), u"correct horse"_qs);
        press(Qt::Key_Return);
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
    }

    void passwordEye()
    {
        openLogin();
        QCOMPARE(field("passwordField")->property("echoMode").toInt(), 2); // TextInput.Password
        QQuickItem *eye = findIn(findIn(current(), "passwordField"), "revealButton");
        QVERIFY(eye);
        click(m_window, eye);
        QCOMPARE(field("passwordField")->property("echoMode").toInt(), 0);
        QCOMPARE(eye->property("text").toString(), u"Hide password"_qs);
    }

    void resetDialog()
    {
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        openLogin();
        click(m_window, findIn(current(), "forgotPasswordButton"));
        QObject *dialog = current()->findChild<QObject *>(u"resetDialog"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QVERIFY(m_log->contains(u"quillbox.dev: Forgot Password!"_qs));
        QQuickItem *resetField = input(dialog->findChild<QQuickItem *>(u"resetField"_qs));
        const auto confirm
            = [&] { click(m_window, dialog->findChild<QQuickItem *>(u"resetConfirmButton"_qs)); };

        confirm(); // empty: its message, nothing sent
        QCOMPARE(login()->resetError(), u"Please enter email"_qs);
        QVERIFY(!m_log->contains(u"forgotPassword"_qs));

        type(m_window, resetField, u"not an address"_qs);
        confirm(); // refused: the dialog stays, with its text
        QTRY_VERIFY(m_log->contains(u"forgotPassword : INVALID_EMAIL"_qs));
        QVERIFY(dialog->property("visible").toBool());

        click(m_window, dialog->findChild<QQuickItem *>(u"resetCancelButton"_qs));
        QTRY_VERIFY(!dialog->property("visible").toBool());
        click(m_window, findIn(current(), "forgotPasswordButton"));
        QTRY_VERIFY(dialog->property("opened").toBool());
        QCOMPARE(resetField->property("text").toString(), u"not an address"_qs); // kept between openings

        resetField->setProperty("text", QString());
        type(m_window, resetField, u"ada@example.com"_qs);
        confirm(); // sent: the dialog closes
        QTRY_VERIFY(!dialog->property("visible").toBool());
    }

    // A forgotten password on the embedded accounts, from the window alone: the screen says
    // where the mail is, opens that folder, and the code in the mail sets the new password.
    void resetCodeFromTheMailSetsANewPassword()
    {
        createAccount(u"Ada@Example.com"_qs, u"correct horse"_qs);
        openLogin();
        QVERIFY(!findIn(current(), "enterResetCodeButton")->isVisible());
        QVERIFY(!findIn(current(), "outboxRow")->isVisible());
        requestReset(u"ada@example.com"_qs);
        QVERIFY(findIn(current(), "enterResetCodeButton")->isVisible());
        QVERIFY(findIn(current(), "outboxRow")->isVisible());
        QVERIFY(findIn(current(), "outboxNote")
                    ->property("text")
                    .toString()
                    .endsWith(QDir::toNativeSeparators(outboxDir())));

        UrlCatcher fileManager;
        QDesktopServices::setUrlHandler(u"file"_qs, &fileManager, "open");
        const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(u"file"_qs); });
        click(m_window, findIn(current(), "openOutboxButton"));
        QCOMPARE(fileManager.urls, QList<QUrl> {QUrl::fromLocalFile(outboxDir())});

        const QString code = latestResetCode();
        QVERIFY(!code.isEmpty());
        // Every rule is checked before anything is sent.
        enterResetCode({}, {}, {});
        click(m_window, inResetCodeDialog("resetCodeConfirmButton"));
        QCOMPARE(resetCodeError("codeField"), u"Please enter the code from the mail"_qs);
        QCOMPARE(resetCodeError("newPasswordField"), u"Please enter password"_qs);
        // The code as a person may type it: in groups, in small letters.
        QString typed;
        for (qsizetype at = 0; at < code.size(); at += 6)
            typed += code.mid(at, 6).toLower() + u' ';
        type(m_window, input(inResetCodeDialog("codeField")), typed);
        type(m_window, input(inResetCodeDialog("newPasswordField")), u"correct horse 2"_qs);
        type(m_window, input(inResetCodeDialog("repeatPasswordField")), u"correct horse 3"_qs);
        click(m_window, inResetCodeDialog("resetCodeConfirmButton"));
        QCOMPARE(resetCodeError("codeField"), QString());
        QCOMPARE(resetCodeError("repeatPasswordField"), u"The passwords differ"_qs);
        QVERIFY(!m_log->contains(u"confirmPasswordReset"_qs));

        input(inResetCodeDialog("repeatPasswordField"))->setProperty("text", QString());
        type(m_window, input(inResetCodeDialog("repeatPasswordField")), u"correct horse 2"_qs);
        click(m_window, inResetCodeDialog("resetCodeConfirmButton"));
        // The new password is hashed for a while: the button shows so, and stays pressable.
        QQuickItem *confirm = inResetCodeDialog("resetCodeConfirmButton");
        QVERIFY(findIn(confirm, "busyLabel")->isVisible());
        QVERIFY(confirm->isEnabled());
        click(m_window, confirm); // a second press while busy sends nothing more
        QTRY_VERIFY(!resetCodeDialog()->property("visible").toBool());
        QVERIFY(!m_log->contains(u"confirmPasswordReset"_qs)); // no refusal was logged

        // The account's address is in the form, the password field waits, and the code is spent.
        QCOMPARE(field("emailField")->property("text").toString(), u"Ada@Example.com"_qs);
        QCOMPARE(field("passwordField")->property("text").toString(), QString());
        QVERIFY(field("passwordField")->hasActiveFocus());
        QQuickItem *notice = findIn(current(), "resetNotice");
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(), u"Password changed"_qs);
        QVERIFY(!findIn(current(), "enterResetCodeButton")->isVisible());
        for (const QString &line : m_log->lines())
            QVERIFY2(!line.contains(code), qPrintable(line));

        type(m_window, field("passwordField"), u"correct horse 2"_qs);
        click(m_window, findIn(current(), "loginButton"));
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
    }

    // A refused code says why, keeps every text, and leaves the password as it was.
    void refusedResetCodeChangesNothing_data()
    {
        QTest::addColumn<AuthOutcome>("refusal");
        QTest::newRow("wrong") << AuthOutcome::ResetCodeWrong;
        QTest::newRow("used") << AuthOutcome::ResetCodeUsed;
        QTest::newRow("expired") << AuthOutcome::ResetCodeExpired;
    }
    void refusedResetCodeChangesNothing()
    {
        QFETCH(AuthOutcome, refusal);
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        QDateTime now = QDateTime::currentDateTimeUtc();
        auto &accounts = static_cast<LocalAuthClient &>(DefaultApp::current()->auth());
        accounts.setClock([&now] { return now; });
        const auto restore
            = qScopeGuard([&accounts] { accounts.setClock([] { return QDateTime::currentDateTimeUtc(); }); });
        AuthService &service = DefaultApp::current()->authService();
        QCOMPARE(syncWait(service.forgotPassword(u"ada@example.com"_qs)), AuthOutcome::ResetSent);
        QString code = latestResetCode();
        QString password = u"correct horse"_qs;

        // A code waits: the screen offers it from the start (the mail may predate this run).
        openLogin();
        QTRY_VERIFY(findIn(current(), "enterResetCodeButton")->isVisible());
        if (refusal == AuthOutcome::ResetCodeWrong)
            code = code.left(4) + u"AAAA"_qs;
        if (refusal == AuthOutcome::ResetCodeUsed) { // by the command-line tool, say
            password = u"correct horse 4"_qs;
            QCOMPARE(
                syncWait(service.confirmPasswordReset(code, password)).outcome, AuthOutcome::PasswordChanged);
        }
        if (refusal == AuthOutcome::ResetCodeExpired)
            now = now.addSecs(LocalAuthClient::kResetCodeLifetimeSeconds + 1);

        enterResetCode(code, u"wrong horse 1"_qs, u"wrong horse 1"_qs);
        click(m_window, inResetCodeDialog("resetCodeConfirmButton"));
        QTRY_COMPARE(resetCodeError("codeField"), text(refusal));
        QVERIFY(resetCodeDialog()->property("visible").toBool());
        QCOMPARE(input(inResetCodeDialog("codeField"))->property("text").toString(), code);
        QCOMPARE(
            input(inResetCodeDialog("newPasswordField"))->property("text").toString(), u"wrong horse 1"_qs);
        QCOMPARE(input(inResetCodeDialog("repeatPasswordField"))->property("text").toString(),
            u"wrong horse 1"_qs);
        QVERIFY(!findIn(current(), "resetNotice")->isVisible());

        // Closed, it lets its texts go: the passwords are not kept for the next opening.
        click(m_window, inResetCodeDialog("resetCodeCancelButton"));
        QTRY_VERIFY(!resetCodeDialog()->property("visible").toBool());
        click(m_window, findIn(current(), "enterResetCodeButton"));
        QTRY_VERIFY(resetCodeDialog()->property("opened").toBool());
        for (const char *name : {"codeField", "newPasswordField", "repeatPasswordField"})
            QCOMPARE(input(inResetCodeDialog(name))->property("text").toString(), QString());
        QCOMPARE(resetCodeError("codeField"), QString());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!resetCodeDialog()->property("visible").toBool());
        login(u"ada@example.com"_qs, password);
    }

    // On a Firebase project the service mails its own link: the screen offers no code and
    // points at no folder.
    void firebaseOffersNoResetCode()
    {
        if (FirebaseAuthClient::emulatorHost().isEmpty())
            QSKIP("the emulator's host is not set: run through ctest, which starts it");
        DeploymentSettings project;
        project.firebase = FirebaseOptions {
            u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs, EmulatorProject::id(), u"local"_qs, u"bucket"_qs};
        DefaultApp::install(syncWait(DefaultApp::create(project, m_dir->path())));
        const QString email = u"reset-%1@example.com"_qs.arg(QDateTime::currentMSecsSinceEpoch());
        createAccount(email, u"correct horse"_qs);

        openLogin();
        requestReset(email); // the emulator accepted it: the dialog closed
        QVERIFY(!findIn(current(), "enterResetCodeButton")->isVisible());
        QVERIFY(!findIn(current(), "outboxRow")->isVisible());
        QVERIFY(!resetCodeDialog());
        QVERIFY(!QDir(outboxDir()).exists());
    }

    void registerAndBackKeepsTheLoginFields()
    {
        openLogin();
        type(m_window, field("emailField"), u"typed@example.com"_qs);
        click(m_window, findIn(current(), "registerButton"));
        QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        settle();
        QCOMPARE(depth(), 2);
        click(m_window, findIn(current(), "loginLink"));
        QTRY_COMPARE(current()->objectName(), u"loginPage"_qs);
        settle();
        QCOMPARE(field("emailField")->property("text").toString(), u"typed@example.com"_qs);
    }

    // In a small window the form scrolls with the keyboard: each control Tab reaches lies
    // inside the scrolled view.
    void tabScrollsTheFocusIntoView()
    {
        openLogin();
        m_window->resize(320, 480);
        click(m_window, findIn(current(), "registerButton"));
        QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        settle();
        QQuickItem *scroller = findIn(current(), "scroller");
        QTRY_COMPARE(scroller->height(), current()->height());
        field("usernameField")->forceActiveFocus();
        for (int i = 0; i < 8; ++i) {
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            const QRectF box
                = focused->mapRectToItem(scroller, QRectF(0, 0, focused->width(), focused->height()));
            QVERIFY2(box.top() >= -0.5 && box.bottom() <= scroller->height() + 0.5,
                qPrintable(focused->objectName() + u" at "_qs + QString::number(box.top())));
            QTest::keyClick(m_window, Qt::Key_Tab);
        }
    }

    void signUp()
    {
        openLogin();
        click(m_window, findIn(current(), "registerButton"));
        QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        settle();
        click(m_window, findIn(current(), "signUpButton"));
        QCOMPARE(error("usernameField"), u"Please enter an username"_qs);
        QCOMPARE(error("emailField"), u"Please enter an email"_qs);
        QCOMPARE(error("passwordField"), u"Please enter password"_qs);

        type(m_window, field("usernameField"), u"ada"_qs);
        type(m_window, field("emailField"), u"ada@example"_qs);
        type(m_window, field("passwordField"), u"12345"_qs);
        click(m_window, findIn(current(), "signUpButton"));
        QCOMPARE(error("usernameField"), QString());
        QCOMPARE(error("emailField"), u"Please enter a valid email"_qs);
        QCOMPARE(error("passwordField"), u"Password must be at least 6 characters long"_qs);

        type(m_window, field("emailField"), u".com"_qs);
        type(m_window, field("passwordField"), u"6"_qs);
        auto *form = current()->findChild<SignUpPageState *>();
        click(m_window, findIn(current(), "signUpButton"));
        QCOMPARE(form->buttonText(), u"Creating account..."_qs);
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
        settle();
        QCOMPARE(depth(), 1); // neither sign-up nor login can be returned to
        const QString uid = DefaultApp::current()->auth().currentUser()->uid;
        QCOMPARE(*syncWait(DefaultApp::current()->db().getUserData(uid)).value().find(u"username"),
            Value(u"ada"_qs));
    }

    // Enter in any sign-up field, or on the focused Sign Up button, signs up as the button does
    // (here: the fields' checks).
    void enterSignsUp_data()
    {
        QTest::addColumn<QByteArray>("where");
        QTest::addColumn<int>("key");
        for (const char *where : {"usernameField", "emailField", "passwordField", "signUpButton"}) {
            QTest::addRow("%s, Return", where) << QByteArray(where) << int(Qt::Key_Return);
            QTest::addRow("%s, keypad Enter", where) << QByteArray(where) << int(Qt::Key_Enter);
        }
    }
    void enterSignsUp()
    {
        QFETCH(QByteArray, where);
        QFETCH(int, key);
        openLogin();
        click(m_window, findIn(current(), "registerButton"));
        QTRY_COMPARE(current()->objectName(), u"signUpPage"_qs);
        settle();
        QQuickItem *target
            = where == "signUpButton" ? findIn(current(), where.constData()) : field(where.constData());
        pressOn(target, key);
        QCOMPARE(error("usernameField"), u"Please enter an username"_qs);
        QCOMPARE(error("emailField"), u"Please enter an email"_qs);
        QCOMPARE(error("passwordField"), u"Please enter password"_qs);
    }

    // Enter in the reset dialog's field confirms; in the reset code's dialog, in any field or on
    // its focused Confirm, it confirms once however often it is pressed while busy.
    void enterConfirmsTheResetDialogs()
    {
        createAccount(u"ada@example.com"_qs, u"correct horse"_qs);
        openLogin();
        click(m_window, findIn(current(), "forgotPasswordButton"));
        QObject *dialog = current()->findChild<QObject *>(u"resetDialog"_qs);
        QTRY_VERIFY(dialog->property("opened").toBool());
        QQuickItem *resetField = input(dialog->findChild<QQuickItem *>(u"resetField"_qs));
        QVERIFY(resetField->hasActiveFocus());
        press(Qt::Key_Return);
        QCOMPARE(login()->resetError(), u"Please enter email"_qs);
        type(m_window, resetField, u"ada@example.com"_qs);
        press(Qt::Key_Enter);
        QTRY_VERIFY(!dialog->property("visible").toBool());

        click(m_window, findIn(current(), "enterResetCodeButton"));
        QTRY_VERIFY(resetCodeDialog() && resetCodeDialog()->property("opened").toBool());
        pressOn(inResetCodeDialog("resetCodeConfirmButton"), Qt::Key_Enter);
        QCOMPARE(resetCodeError("codeField"), u"Please enter the code from the mail"_qs);
        type(m_window, input(inResetCodeDialog("codeField")), latestResetCode());
        type(m_window, input(inResetCodeDialog("newPasswordField")), u"correct horse 2"_qs);
        type(m_window, input(inResetCodeDialog("repeatPasswordField")), u"correct horse 2"_qs);
        m_log->clear();
        press(Qt::Key_Enter);
        QVERIFY(findIn(inResetCodeDialog("resetCodeConfirmButton"), "busyLabel")->isVisible());
        press(Qt::Key_Return);
        QTRY_VERIFY(!resetCodeDialog()->property("visible").toBool());
        QCOMPARE(login()->resetNotice(), u"Password changed"_qs);
        type(m_window, field("passwordField"), u"correct horse 2"_qs);
        press(Qt::Key_Return);
        QTRY_COMPARE(current()->objectName(), u"homePage"_qs);
    }

    // With the port taken before the screen opens, the Google picture keeps its spinner and a
    // tap only writes its log line.
    void takenPortKeepsTheSpinner()
    {
        QTcpServer squatter;
        QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
        QList<QUrl> opened;
        GoogleSignIn::setUrlOpener([&opened](QUrl url) -> QCoro::Task<bool> {
            opened << url;
            co_return true;
        });
        openLogin(squatter.serverPort());
        QTRY_VERIFY(m_log->contains(u"quillbox.dev: error: "_qs));
        QVERIFY(!login()->isServerReady());
        QVERIFY(findIn(current(), "googleSpinner")->isVisible());
        click(m_window, findIn(current(), "googleButton"));
        QVERIFY(m_log->contains(u"quillbox.dev: sing in with google desktop"_qs));
        QVERIFY(opened.isEmpty());
        GoogleSignIn::setUrlOpener({});
    }

    void googleTapOpensTheRequestOnceTheServerIsReady()
    {
        DeploymentSettings settings;
        settings.google.clientId = u"client.apps.example"_qs;
        DefaultApp::install(syncWait(DefaultApp::create(settings, m_dir->path())));
        QList<QUrl> opened;
        GoogleSignIn::setUrlOpener([&opened](QUrl url) -> QCoro::Task<bool> {
            opened << url;
            co_return true;
        });
        openLogin();
        QTRY_VERIFY(login()->isServerReady());
        QVERIFY(!findIn(current(), "googleSpinner")->isVisible());
        click(m_window, findIn(current(), "googleButton"));
        QTRY_COMPARE(opened.size(), 1);
        GoogleSignIn::setUrlOpener({});
        // The sign-in the screen started goes with the screen.
        QVERIFY(GoogleSignIn::pendingNonce().has_value());
        m_engine.reset();
        QCOMPARE(GoogleSignIn::pendingNonce(), std::nullopt);
    }

    // The embedded default has no Google client: a tap says how to set one up, and opens nothing.
    void googleTapWithoutAClientSaysSo()
    {
        QList<QUrl> opened;
        GoogleSignIn::setUrlOpener([&opened](QUrl url) -> QCoro::Task<bool> {
            opened << url;
            co_return true;
        });
        const auto restore = qScopeGuard([] { GoogleSignIn::setUrlOpener({}); });
        openLogin();
        QTRY_VERIFY(login()->isServerReady());
        QQuickItem *message = findIn(current(), "googleMessage");
        QVERIFY(!message->isVisible());
        click(m_window, findIn(current(), "googleButton"));
        QTRY_VERIFY(message->isVisible());
        QVERIFY(message->property("text").toString().contains(u"\"googleClientId\" in deployment.json"_qs));
        QVERIFY(opened.isEmpty());
        QCOMPARE(GoogleSignIn::pendingNonce(), std::nullopt);
    }

    void logoFollowsTheTheme()
    {
        openLogin();
        auto *theme = m_engine->singletonInstance<AppTheme *>(qmlTypeId("Quillbox.Theme", 1, 0, "AppTheme"));
        theme->systemScheme().setReader([] { return SystemColorScheme::Scheme::Dark; });
        QCOMPARE(
            findIn(current(), "logo")->property("source").toUrl().fileName(), u"app-logo-outlined.png"_qs);
        theme->systemScheme().setReader([] { return SystemColorScheme::Scheme::Light; });
        QCOMPARE(findIn(current(), "logo")->property("source").toUrl().fileName(), u"app-logo-filled.png"_qs);
        theme->systemScheme().setReader({});
    }
};

QUILLBOX_TEST_MAIN(TestAuthPages)
#include "tst_auth_pages.moc"

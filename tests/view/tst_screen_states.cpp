// SPDX-License-Identifier: GPL-3.0-or-later
// The screens' state classes driven directly, as tables, on an application whose accounts and
// vault are an in-memory SQLite database: what each form says, what it sends, and where it asks
// to go. (The QML scenes over them are tested in tst_auth_pages and tst_home_page.)

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/local_auth_client.h"
#include "platform/clipboard.h"
#include "platform/settings.h"
#include "platform/store/embedded_schema.h"
#include "platform/store/sqlite_database.h"
#include "platform/store/sqlite_document_store.h"
#include "services/vault_session.h"
#include "support/log_capture.h"
#include "support/test_main.h"
#include "view/auth/login_page_state.h"
#include "view/auth/signup_page_state.h"
#include "view/home/drawer_state.h"
#include "view/home/home_state.h"
#include "view/home/password_form_state.h"
#include "view/shell/app_services.h"

#include <QCoroTimer>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The account that init() creates before each row. Rows meant to fail on one field reuse the other
// constant, so that only the field under test is wrong.
const QString kEmail = u"ada@example.com"_qs;
const QString kPassword = u"correct horse"_qs;

// The embedded account service with its reset mail answered on a later turn of the event loop,
// as a hosted service answers (the embedded one answers at once, so a late answer cannot be
// seen otherwise). Everything else is the real client.
class SlowResetAuthClient : public LocalAuthClient
{
public:
    using LocalAuthClient::LocalAuthClient;
    // The address is taken by value: the coroutine suspends before using it, and a reference could
    // outlive the caller's string.
    QCoro::Task<Result<void>> sendPasswordResetEmail(QString email) override
    {
        // The suspension returns control to the caller before any mail is written, which gives a
        // test time to close and reopen the dialog.
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        // The qualified name calls the base version directly; an unqualified call would dispatch
        // back to this override and never end.
        co_return co_await LocalAuthClient::sendPasswordResetEmail(email);
    }
};

} // namespace

// Qt Test runs init() and cleanup() around each data row, so each row has its own application,
// databases and services. A test makes a state through make(), fills its fields by property name,
// calls the action a button would trigger, and compares three things: the field errors, the
// signals caught by a spy, and what the accounts or the vault hold afterwards. Actions finish on
// the event loop, so results that depend on a service are waited for.
class TestScreenStates : public QObject
{
    Q_OBJECT

    QTemporaryDir m_mail; // the embedded account service's outbox
    // The application, clipboard and services are rebuilt by init() for each row, while the
    // settings and the mail directory live as long as the test object.
    std::unique_ptr<DefaultApp> m_app;
    Settings m_settings;
    std::unique_ptr<SecretClipboard> m_clipboard;
    std::unique_ptr<AppServices> m_services;

    // Valid only between init() and cleanup(), as the pointer is null outside them.
    DefaultApp &app() { return *m_app; }

    // The routes a state asked for, as "route mode".
    static QStringList routes(const QSignalSpy &spy)
    {
        QStringList asked;
        // Argument 0 is the route and argument 1 the mode, so a request for /home with mode 0
        // reads "/home 0".
        for (const QList<QVariant> &call : spy)
            asked << call[0].toString() + u' ' + QString::number(call[1].toInt());
        return asked;
    }

    // The state receives a plain pointer to the services, so it must be gone before cleanup()
    // resets them. A local variable in the test function meets that.
    template<typename State> std::unique_ptr<State> make()
    {
        auto state = std::make_unique<State>();
        state->setServices(m_services.get());
        return state;
    }

    // Ada signed in, and her vault's state loaded (nothing when that fails).
    std::unique_ptr<HomeState> signedInHome()
    {
        // Failures come back as null because QVERIFY and QCOMPARE return without a value and
        // cannot be used in a function that returns one. Callers check the pointer with QVERIFY.
        if (syncWait(app().authService().loginWithEmail(kEmail, kPassword)) != AuthOutcome::LoginSuccessful)
            return nullptr;
        syncWait(m_services->session().check()); // as the unlock screen opens an unprotected vault
        auto home = make<HomeState>();
        // qWaitFor runs the event loop while it polls, which lets the load proceed, and gives
        // false on a timeout.
        if (!QTest::qWaitFor([&] { return !home->isLoading(); }))
            return nullptr;
        return home;
    }

private Q_SLOTS:
    void init()
    {
        // Each connection opened on ":memory:" is a separate, empty database that vanishes when
        // closed, so no account carries over to the next row. This one is shared by the
        // application and the account client.
        auto database = std::make_shared<SqliteDatabase>(u":memory:"_qs);
        EmbeddedSchema::migrate(*database);
        DefaultApp::Backends backends;
        backends.database = database;
        backends.auth = std::make_unique<SlowResetAuthClient>(database, m_mail.path());
        auto documents = std::make_unique<SqliteDatabase>(u":memory:"_qs); // the store's own
        // The schema has to be set up before the move below, which leaves this pointer null.
        EmbeddedSchema::migrate(*documents);
        backends.store = std::make_unique<SqliteDocumentStore>(std::move(documents));
        m_app = std::make_unique<DefaultApp>(DeploymentSettings {}, m_mail.path(), std::move(backends));
        QCOMPARE(syncWait(app().authService().createAccountWithEmail(kEmail, kPassword)),
            AuthOutcome::AccountCreated);
        // Creating the account also signed it in, so currentUser() has a value here. The profile
        // is saved under that user's id.
        QVERIFY(syncWait(app().db().saveUserData(app().auth().currentUser()->uid, u"ada"_qs, kEmail)));
        // Rows start signed out; otherwise the checks that a refused login leaves no current user
        // would fail.
        QCOMPARE(syncWait(app().authService().logout()), AuthOutcome::LoggedOut);
        m_clipboard = std::make_unique<SecretClipboard>();
        m_services = std::make_unique<AppServices>(AppServices::Parts {app().authService(), app().db(),
            app().knownVaults(), app().auth(), *m_clipboard, m_settings, 0, {}, nullptr});
    }

    void cleanup()
    {
        // Reverse order of construction: the services were built from the clipboard and the
        // application, so they go first.
        m_services.reset();
        m_clipboard.reset();
        m_app.reset();
    }

    void login_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("emailError");
        QTest::addColumn<QString>("passwordError");
        // An empty list also means that nobody may be signed in afterwards; login() derives that
        // check from it.
        QTest::addColumn<QStringList>("routes");
        const QStringList home {u"/home 0"_qs}; // RouteRequest::Replace
        QTest::newRow("nothing typed") << QString() << QString() << u"Please enter an email"_qs
                                       << u"Please enter password"_qs << QStringList();
        QTest::newRow("no password") << kEmail << QString() << QString() << u"Please enter password"_qs
                                     << QStringList();
        // Refusals by the account service leave both field errors empty. Only an empty field is
        // reported beside the field itself.
        QTest::newRow("wrong password")
            << kEmail << u"wrong horse"_qs << QString() << QString() << QStringList();
        QTest::newRow("unknown address")
            << u"bob@example.com"_qs << kPassword << QString() << QString() << QStringList();
        // A blank is not treated as an empty field, so no field error appears and the account
        // service does the refusing.
        QTest::newRow("blanks, sent as typed")
            << u"  "_qs << u" "_qs << QString() << QString() << QStringList();
        // Signs in to the account created in lower case, so the address is matched without regard
        // to case.
        QTest::newRow("another case of the address")
            << u"ADA@Example.com"_qs << kPassword << QString() << QString() << home;
        QTest::newRow("right password") << kEmail << kPassword << QString() << QString() << home;
    }

    void login()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, emailError);
        QFETCH(QString, passwordError);
        QFETCH(QStringList, routes);
        auto state = make<LoginPageState>();
        QSignalSpy asked(state.get(), &LoginPageState::routeRequested);
        // setProperty() takes the name as a string: a misspelt one would compile and merely add a
        // dynamic property, leaving the real field empty.
        state->setProperty("email", email);
        state->setProperty("password", password);
        state->login();
        // Read before the event loop runs again, so the form has to set its field errors within
        // the login() call itself.
        QCOMPARE(state->emailError(), emailError);
        QCOMPARE(state->passwordError(), passwordError);
        QTRY_VERIFY(!state->isLoggingIn());
        // The fetched local variable hides the helper of the same name, hence the explicit this.
        QCOMPARE(this->routes(asked), routes);
        QCOMPARE(app().auth().currentUser().has_value(), !routes.isEmpty());
    }

    // A reset mail that is sent closes the dialog that asked for it, and only that opening: an
    // answer that arrives after the dialog was closed and opened again changes nothing.
    void resetAnswerClosesOnlyItsOwnDialog_data()
    {
        QTest::addColumn<bool>("reopened");
        QTest::addColumn<int>("closes");
        QTest::newRow("still open") << false << 1;
        QTest::newRow("closed and opened again since") << true << 0;
    }

    void resetAnswerClosesOnlyItsOwnDialog()
    {
        QFETCH(bool, reopened);
        QFETCH(int, closes);
        auto state = make<LoginPageState>();
        QSignalSpy sent(state.get(), &LoginPageState::resetSent);
        // The cast holds because init() installs a SlowResetAuthClient, which derives from
        // LocalAuthClient.
        const QDir outbox(static_cast<LocalAuthClient &>(app().auth()).outboxDir());
        // Counted relative to a starting point because the outbox directory outlives the row and
        // may hold mails from earlier ones.
        const qsizetype mailsBefore = outbox.entryList(QDir::Files).size();
        state->openReset();
        state->setProperty("resetEmail", kEmail);
        // Returns while the request is still sleeping. The event loop does not run before the
        // dialog is reopened below, so the answer cannot slip in between.
        state->confirmReset();
        if (reopened)
            state->openReset();
        QTRY_COMPARE(outbox.entryList(QDir::Files).size(), mailsBefore + 1); // the answer has come
        // The mail file can appear before the state has handled the answer. Pending events are run
        // so that a count of 0 means the answer was ignored, not that it was still on its way.
        QCoreApplication::processEvents();
        QCOMPARE(sent.size(), closes);
    }

    void signUp_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("errors"); // username, e-mail, password
        QTest::addColumn<bool>("created");
        QTest::newRow("nothing typed") << QString() << QString() << QString()
                                       << QStringList {u"Please enter an username"_qs,
                                              u"Please enter an email"_qs, u"Please enter password"_qs}
                                       << false;
        // Both errors are expected together, so the form checks every field instead of stopping at
        // the first bad one. Five characters are refused here; the rows below pass with six.
        QTest::newRow("bad address, short password")
            << u"bob"_qs << u"bob@example"_qs << u"12345"_qs
            << QStringList {QString(), u"Please enter a valid email"_qs,
                   u"Password must be at least 6 characters long"_qs}
            << false;
        // Passes the form's own checks and is refused by the account service, since init() already
        // registered this address. No field shows an error.
        QTest::newRow("address taken")
            << u"bob"_qs << kEmail << u"123456"_qs << QStringList {QString(), QString(), QString()} << false;
        QTest::newRow("new account") << u"bob"_qs << u"bob@example.com"_qs << u"123456"_qs
                                     << QStringList {QString(), QString(), QString()} << true;
    }

    void signUp()
    {
        QFETCH(QString, username);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, errors);
        QFETCH(bool, created);
        auto state = make<SignUpPageState>();
        QSignalSpy asked(state.get(), &SignUpPageState::routeRequested);
        state->setProperty("username", username);
        state->setProperty("email", email);
        state->setProperty("password", password);
        state->signUp();
        // The extra parentheses keep the commas inside the braces from being read as separate
        // macro arguments.
        QCOMPARE((QStringList {state->usernameError(), state->emailError(), state->passwordError()}), errors);
        QTRY_VERIFY(!state->isCreatingAccount());
        QCOMPARE(routes(asked), created ? QStringList {u"/home 1"_qs} : QStringList()); // PushRemovingAll
        QCOMPARE(app().auth().currentUser().has_value(), created);
        if (created) {
            // Signing up must store a profile under the new user's id as well as create the
            // account.
            const ValueMap profile
                = syncWait(app().db().getUserData(app().auth().currentUser()->uid)).value();
            QCOMPARE(*profile.find(u"username"), Value(username));
        }
    }

    // The drawer's length: saved only when it is a whole number from 8 to 99 as typed.
    void drawerLength_data()
    {
        QTest::addColumn<QString>("typed");
        // Since 16 doubles as the mark of a refusal, a row that types a valid 16 would be expected
        // to show an error.
        QTest::addColumn<int>("stored"); // the length afterwards: 16 when refused
        QTest::newRow("12") << u"12"_qs << 12;
        // Read as decimal: 020 gives 20, where an octal reading would give 16.
        QTest::newRow("leading zero") << u"020"_qs << 20;
        // This row and the next hold numbers within range, and are refused for the extra character
        // alone.
        QTest::newRow("plus sign") << u"+12"_qs << 16;
        QTest::newRow("leading blank") << u" 13"_qs << 16;
        QTest::newRow("7") << u"7"_qs << 16;
        QTest::newRow("100") << u"100"_qs << 16;
        QTest::newRow("letters") << u"abc"_qs << 16;
    }

    void drawerLength()
    {
        QFETCH(QString, typed);
        QFETCH(int, stored);
        const std::unique_ptr<HomeState> home = signedInHome();
        QVERIFY(home);
        auto drawer = make<DrawerState>();
        // The drawer works on this home state, which is declared first and therefore destroyed
        // after it.
        drawer->open(home.get());
        drawer->editOrSave(); // the field becomes editable
        drawer->setProperty("lengthText", typed);
        drawer->editOrSave();
        // The verdict on the typed text is expected at once, before the save has had time to
        // finish.
        QCOMPARE(drawer->lengthInvalid(), stored == 16);
        const QString uid = app().auth().currentUser()->uid;
        // The whole expression is evaluated again on each try, so the profile is read afresh until
        // the save shows up. Refused rows match at the first read, as the stored length is still
        // 16.
        QTRY_COMPARE(*syncWait(app().db().getUserData(uid)).value().find(u"pwd_len"), Value(qint64(stored)));
    }

    // The entry form: what each field says when it is missing, and a saved entry as stored.
    void entryForm_data()
    {
        QTest::addColumn<QStringList>("texts"); // site, username, password
        QTest::addColumn<QStringList>("errors");
        QTest::newRow("nothing typed")
            << QStringList {QString(), QString(), QString()}
            << QStringList {u"Please enter site/app name"_qs,
                   u"Please enter username (i.e., email, mobile no., etc)"_qs, u"Please enter password"_qs};
        // A single blank counts as filled in, so this entry is saved like the complete one.
        QTest::newRow("blanks are something")
            << QStringList {u" "_qs, u" "_qs, u" "_qs} << QStringList {QString(), QString(), QString()};
        // The non-ASCII letter shows whether the text survives encryption and decryption
        // unchanged.
        QTest::newRow("complete") << QStringList {u"localhost:1"_qs, u"ada"_qs, u"pässword"_qs}
                                  << QStringList {QString(), QString(), QString()};
    }

    void entryForm()
    {
        QFETCH(QStringList, texts);
        QFETCH(QStringList, errors);
        const std::unique_ptr<HomeState> home = signedInHome();
        QVERIFY(home);
        auto form = make<PasswordFormState>();
        // The form only asks for a save; the home state performs it. The connection stands in for
        // the scene that joins the two, and without it nothing would be stored.
        connect(form.get(), &PasswordFormState::saveRequested, home.get(), [&] { home->save(form.get()); });
        form->openNew();
        form->setProperty("site", texts[0]);
        form->setProperty("username", texts[1]);
        form->setProperty("password", texts[2]);
        form->endButton();
        QCOMPARE((QStringList {form->siteError(), form->usernameError(), form->passwordError()}), errors);
        // No expected errors means the entry must be stored: one entry then, none otherwise.
        const bool complete = errors == QStringList {QString(), QString(), QString()};
        // Already true when the form refused the entry, since no save was started.
        QTRY_VERIFY(!home->isSaving());
        const QList<ValueMap> stored
            = syncWait(app().db().getPasswords(app().auth().currentUser()->uid)).value();
        QCOMPARE(stored.size(), complete ? 1 : 0);
        if (complete) {
            QCOMPARE(*stored[0].find(u"username"), Value(texts[1]));
            QCOMPARE(*stored[0].find(u"password"), Value(texts[2])); // decrypted on the way back
        }
    }

    // The form's generate and copy buttons say what they do in the developer log: the copied
    // username, never a password.
    void entryFormButtonsLogWhatTheyDo()
    {
        const std::unique_ptr<HomeState> home = signedInHome();
        QVERIFY(home);
        auto form = make<PasswordFormState>();
        form->openNew();
        // Capturing starts after sign-in and opening the form, so the list compared below holds
        // only what the buttons log.
        LogCapture log;
        // Kept in a variable so that the exact password can be searched for in the log.
        const QString generated = home->generatePassword();
        form->setProperty("username", u"ada.lovelace"_qs);
        form->setProperty("password", generated);
        form->copyUsername();
        form->copyPassword();
        // Order and number both count: copying the username logs two lines, the action and the
        // copied text, while copying the password logs the action alone.
        QCOMPARE(log.lines().filter(u"quillbox.dev: "_qs),
            (QStringList {u"quillbox.dev: Generate Password"_qs, u"quillbox.dev: Copy Username"_qs,
                u"quillbox.dev: Copied: ada.lovelace"_qs, u"quillbox.dev: Copy Password"_qs}));
        // Searches every captured line, not just those with the prefix filtered above, and prints
        // the offending line on failure.
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(generated), qPrintable(line));
    }
};

QUILLBOX_TEST_MAIN(TestScreenStates) // the clipboard needs the GUI application
#include "tst_screen_states.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop Google sign-in end to end in a real browser: headless Chromium opens the request,
// a stand-in authorisation endpoint on 127.0.0.1 answers as Google's implicit flow does (a
// redirect with the tokens in the fragment), the packaged sign-in page hands them to the
// loopback server, and the user is signed in, on the embedded accounts (which check the token
// against the key set served here) and on the Auth emulator.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/firebase_auth_client.h"
#include "platform/secrets/secret_store.h"
#include "services/google_signin_desktop.h"
#include "services/local_server.h"
#include "support/emulator_project.h"
#include "support/fixture_http_server.h"
#include "support/jwt_signer.h"
#include "support/test_main.h"

#include <QCoroProcess>
#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

Q_DECLARE_METATYPE(DeploymentSettings)

namespace {
const QString kClientId = u"e2e-client.apps.example"_qs;
const QString kIssuer = u"https://issuer.test"_qs;
} // namespace

class TestGoogleEndToEnd : public QObject
{
    Q_OBJECT

    FixtureHttpServer m_google; // the authorisation endpoint and the issuer's keys
    JwtSigner m_signer;
    QTemporaryDir m_dir;
    QString m_chromium;
    bool m_decline = false;
    QString m_dom; // the sign-in page as the browser left it

    // Google's side of the implicit flow: straight back to the redirect URI with the tokens.
    FixtureHttpServer::Response authorize(const QString &target)
    {
        const QUrlQuery query(QUrl(u"http://x"_qs + target));
        const QString redirect = query.queryItemValue(u"redirect_uri"_qs, QUrl::FullyDecoded);
        QString fragment;
        if (m_decline) {
            fragment = u"error=access_denied"_qs;
        } else {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            const QJsonObject claims {{u"iss"_qs, kIssuer},
                {u"aud"_qs, query.queryItemValue(u"client_id"_qs)}, {u"sub"_qs, u"e2e-subject"_qs},
                {u"email"_qs, u"e2e@example.com"_qs}, {u"email_verified"_qs, true}, {u"iat"_qs, now},
                {u"exp"_qs, now + 3600}, {u"nonce"_qs, query.queryItemValue(u"nonce"_qs)}};
            fragment = u"access_token=ya29.e2e&token_type=Bearer&expires_in=3599&id_token="_qs
                + m_signer.sign(claims);
        }
        return {302, "text/plain", {}, (redirect + u'#' + fragment).toUtf8(), false};
    }

    // Opens the URL as the user's browser would, and keeps the page it ends on.
    QCoro::Task<bool> openInChromium(QUrl url)
    {
        QTemporaryDir profile;
        QProcess browser;
        browser.start(m_chromium,
            {u"--headless"_qs, u"--no-sandbox"_qs, u"--disable-gpu"_qs, u"--no-first-run"_qs,
                u"--disable-background-networking"_qs, u"--disable-component-update"_qs, u"--disable-sync"_qs,
                u"--user-data-dir="_qs + profile.path(), u"--virtual-time-budget=15000"_qs, u"--dump-dom"_qs,
                url.toString(QUrl::FullyEncoded)});
        co_await qCoro(browser).waitForFinished(std::chrono::seconds(60));
        m_dom = QString::fromUtf8(browser.readAllStandardOutput());
        co_return true;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_chromium = QStandardPaths::findExecutable(u"chromium"_qs);
        if (m_chromium.isEmpty())
            QSKIP("no chromium (scripts/install-deps installs it)");
        m_google.handle(
            u"/o/oauth2/v2/auth?"_qs, [this](const QString &target) { return authorize(target); });
        m_google.route(u"/certs"_qs, {200, "application/json", m_signer.keySet(), {}, false});
        GoogleSignIn::setUrlOpener([this](QUrl url) { return openInChromium(url); });
    }

    void cleanupTestCase() { GoogleSignIn::setUrlOpener({}); }

    void signsIn_data()
    {
        QTest::addColumn<bool>("firebase");
        QTest::addColumn<bool>("decline");
        QTest::newRow("embedded accounts") << false << false;
        QTest::newRow("embedded accounts, user declines") << false << true;
        QTest::newRow("Auth emulator") << true << false;
    }

    void signsIn()
    {
        QFETCH(bool, firebase);
        QFETCH(bool, decline);
        m_decline = decline;
        DeploymentSettings settings;
        settings.google.clientId = kClientId;
        settings.google.authHost = m_google.base();
        settings.google.issuer = kIssuer;
        settings.google.keysUrl = m_google.base() + u"/certs"_qs;
        if (firebase) {
            if (FirebaseAuthClient::emulatorHost().isEmpty())
                QSKIP("FIREBASE_AUTH_EMULATOR_HOST is not set: run through ctest, which starts the emulator");
            settings.firebase = FirebaseOptions {u"fake-api-key"_qs, u"1:1:web:1"_qs, u"1"_qs,
                EmulatorProject::id(), u"local"_qs, u"bucket"_qs};
        }
        QTemporaryDir data;
        DefaultApp::install(syncWait(DefaultApp::create(settings, data.path())));
        syncWait(DefaultApp::current()->auth().signOut()).value();

        QStringList signIns;
        LocalServer server(DefaultApp::current()->auth(), 0);
        QObject::connect(&server, &LocalServer::signInCompleted, &server,
            [&signIns](LocalServer::CompletedSignIn *signIn) {
                signIns << signIn->uid;
                signIn->taken = true;
            });
        QVERIFY(syncWait(server.initializeLocalServer()));
        syncWait(GoogleSignIn::googleSigninWithWeb(DefaultApp::current()->settings().google, server.port()));
        server.closeServer();

        if (decline) {
            QVERIFY2(m_dom.contains(u"You declined the request."_qs), qPrintable(m_dom));
            QVERIFY(signIns.isEmpty());
            QVERIFY(!DefaultApp::current()->auth().currentUser());
        } else {
            QVERIFY2(m_dom.contains(u"Authentication successful. You may close this window."_qs),
                qPrintable(m_dom));
            const std::optional<AuthUser> user = DefaultApp::current()->auth().currentUser();
            QVERIFY(user);
            QCOMPARE(signIns, QStringList {user->uid});
            QCOMPARE(user->email, u"e2e@example.com"_qs);
            // The tokens were in the fragment only: the page cleared them from its address.
            QVERIFY(!m_dom.contains(u"ya29.e2e"_qs));
            syncWait(DefaultApp::current()->auth().signOut()).value();
        }
        DefaultApp::install(nullptr);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestGoogleEndToEnd)
#include "tst_google_e2e.moc"

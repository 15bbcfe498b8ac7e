// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback callback server, over real HTTP on 127.0.0.1 (a port the system picks), with the embedded
// accounts checking ID tokens against a key set this test serves in Google's place.

#include "app/default_app.h"
#include "app/sync_wait.h"
#include "platform/auth/local_auth_client.h"
#include "platform/settings.h"
#include "services/google_signin_desktop.h"
#include "services/local_server.h"
#include "support/fixture_http_server.h"
#include "support/jwt_signer.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

namespace {

// Drives the callback server as a browser would and checks both what it answers and what it leaves
// behind: the signed-in user, the pending nonce, the completed sign-ins and the log. Tokens are
// signed here, and the matching keys are served by a fixture that the application's settings name
// as the issuer's. One server and one application are shared by the tests, so the state is reset
// before each run, and a test that stops the shared server must start it again. Requests go to
// whichever server was started last.
struct Answer {
    int status = 0;
    QByteArray body;
    QHash<QByteArray, QByteArray> headers;
};

// The port of the server the requests go to: the system picks one each time a server starts.
quint16 serverPort = 0;

// `host`: the Host header to send instead of the address's own.
QCoro::Task<Answer> request(QByteArray verb, QString pathAndQuery, QByteArray host = {})
{
    // A manager for each request means no connection is kept alive from one request to the next.
    // It is declared before the reply, so the reply is destroyed first.
    QNetworkAccessManager network;
    QNetworkRequest target(QUrl(u"http://127.0.0.1:%1"_qs.arg(serverPort) + pathAndQuery));
    if (!host.isEmpty())
        target.setRawHeader("Host", host);
    // A custom "HEAD" would make the client wait for a body: HEAD has its own call.
    std::unique_ptr<QNetworkReply> reply(
        verb == "HEAD" ? network.head(target) : network.sendCustomRequest(target, verb));
    co_await reply.get();
    // Without an HTTP answer the attribute is missing and toInt() gives 0, which is how a test
    // recognises a refused connection.
    Answer answer {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(), {}};
    // Header names are case-insensitive in HTTP, so they are stored in lower case and must be
    // looked up that way.
    for (const auto &[name, value] : reply->rawHeaderPairs())
        answer.headers.insert(name.toLower(), value);
    co_return answer;
}

const QString kClientId = u"test-client.apps.example"_qs;
const QString kIssuer = u"https://issuer.test"_qs;

} // namespace

class TestLocalServer : public QObject
{
    Q_OBJECT

    FixtureHttpServer m_keys; // the issuer's published keys
    // Its public keys are the ones the fixture publishes, so a token from another signer has no
    // valid signature here.
    JwtSigner m_signer;
    QTemporaryDir m_dir;
    std::unique_ptr<LocalServer> m_server; // on the application of initTestCase
    QStringList m_signIns; // the uids of the sign-ins the server said completed

    // The defaults give claims that the server accepts as long as the nonce is the pending one.
    // Each parameter spoils one of them: an expiresIn of -3600 puts the expiry an hour in the
    // past, and another audience makes it a token for some other client.
    QJsonObject claims(
        const QString &nonce, qint64 expiresIn = 3600, const QJsonValue &audience = kClientId) const
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        return {{u"iss"_qs, kIssuer}, {u"aud"_qs, audience}, {u"sub"_qs, u"1098765"_qs},
            {u"email"_qs, u"g@example.com"_qs}, {u"email_verified"_qs, true}, {u"iat"_qs, now},
            {u"exp"_qs, now + expiresIn}, {u"nonce"_qs, nonce}};
    }

    static QString callback(const QString &idToken, const QString &accessToken = u"ya29.access"_qs)
    {
        QUrlQuery query;
        query.addQueryItem(u"id_token"_qs, idToken);
        query.addQueryItem(u"access_token"_qs, accessToken);
        return u"/google-auth?"_qs + query.toString(QUrl::FullyEncoded);
    }

    // Asks the accounts rather than the server, so it can differ from what the HTTP answer said.
    bool signedIn() const { return DefaultApp::current()->auth().currentUser().has_value(); }

    // Starts the server; the requests go to it from then on.
    static bool start(LocalServer &server)
    {
        if (!syncWait(server.initializeLocalServer()))
            return false;
        // A server made with port 0 may get a different port at every start, so the port is read
        // back after each one. On failure the old value stays, and requests keep going to the
        // server started before.
        serverPort = server.port();
        return serverPort != 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the key route has to exist before its address goes into the settings,
        // the application is created from those settings, and the server needs the application's
        // accounts.
        m_keys.route(u"/certs"_qs, {200, "application/json", m_signer.keySet(), {}, false});
        DeploymentSettings settings;
        settings.google.clientId = kClientId;
        settings.google.issuer = kIssuer;
        settings.google.keysUrl = m_keys.base() + u"/certs"_qs;
        DefaultApp::install(syncWait(DefaultApp::create(settings, m_dir.path())));
        m_server = std::make_unique<LocalServer>(DefaultApp::current()->auth(), 0);
        connect(m_server.get(), &LocalServer::signInCompleted, this,
            [this](LocalServer::CompletedSignIn *signIn) {
                m_signIns << signIn->uid;
                // Marks the sign-in as carried on by the application. Without it the server
                // reports a failure to the browser, as failedNavigationIsAFailedSignIn() shows.
                signIn->taken = true;
            });
        QVERIFY(start(*m_server));
    }

    // Qt Test runs this before every data row too, so a row that signs in, or uses up or clears
    // the nonce, does not affect the next one.
    void init()
    {
        m_signIns.clear();
        syncWait(DefaultApp::current()->auth().signOut()).value();
        GoogleSignIn::pendingNonce() = u"the-pending-nonce"_qs;
    }

    void cleanupTestCase()
    {
        // The server works on the application's accounts, so it stops listening before the
        // application is uninstalled.
        m_server->closeServer();
        DefaultApp::install(nullptr);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");

        QFile page(u":/assets/html/google_signin_success.html"_qs);
        QVERIFY(page.open(QIODevice::ReadOnly));
        QTest::newRow("the sign-in page")
            << QByteArray("GET") << u"/quillbox/signin-result"_qs << 200 << page.readAll();
        // An empty body tells answers() to skip the comparison; this row only shows that a query
        // does not change the route.
        QTest::newRow("the page, with a query")
            << QByteArray("GET") << u"/quillbox/signin-result?x=1"_qs << 200 << QByteArray();
        // A missing parameter and a bad token both give 404, so only the body tells the two apart.
        QTest::newRow("only id_token") << QByteArray("GET") << u"/google-auth?id_token=a.b.c"_qs << 404
                                       << QByteArray("Invalid parameters.");
        QTest::newRow("only access_token") << QByteArray("GET") << u"/google-auth?access_token=x"_qs << 404
                                           << QByteArray("Invalid parameters.");
        QTest::newRow("not a JWT") << QByteArray("GET") << callback(u"not-a-token"_qs) << 404
                                   << QByteArray("Authentication failed!");
        // Routes match exactly: one extra slash makes the path unknown, even though the same path
        // without it is served.
        QTest::newRow("trailing slash")
            << QByteArray("GET") << u"/google-auth/"_qs << 404 << QByteArray("Route not found");
        QTest::newRow("OPTIONS") << QByteArray("OPTIONS") << u"/google-auth"_qs << 404
                                 << QByteArray("Route not found");
        QTest::newRow("POST") << QByteArray("POST") << u"/quillbox/signin-result"_qs << 404
                              << QByteArray("Route not found");
        QTest::newRow("elsewhere") << QByteArray("GET") << u"/"_qs << 404 << QByteArray("Route not found");
    }

    void answers()
    {
        QFETCH(QByteArray, verb);
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        const Answer answer = syncWait(request(verb, path));
        QCOMPARE(answer.status, status);
        if (!body.isEmpty())
            QCOMPARE(answer.body, body);
        // The cross-origin headers are expected on every row, the 404 answers included.
        QCOMPARE(answer.headers.value("access-control-allow-origin"), QByteArray("*"));
        QCOMPARE(answer.headers.value("access-control-allow-methods"),
            QByteArray("GET, POST, PUT, DELETE, OPTIONS"));
        QCOMPARE(answer.headers.value("access-control-allow-headers"),
            QByteArray("Origin, Content-Type, X-Auth-Token"));
        if (status == 200)
            QCOMPARE(answer.headers.value("content-type"), QByteArray("text/html"));
        QVERIFY(!signedIn());
    }

    // A page that resolved a name of its own to this machine (DNS rebinding) reaches nothing:
    // every request not addressed to 127.0.0.1 or localhost, at the port the server listens on,
    // is an unknown route.
    void otherHostsGetAnUnknownRoute()
    {
        const QByteArray port = ':' + QByteArray::number(serverPort);
        QCOMPARE(syncWait(request("GET", u"/quillbox/signin-result"_qs, "localhost" + port)).status, 200);
        // A neighbouring port that is still valid: 50123 gives 50122, and port 1 gives 2 because 0
        // would not be a usable port.
        const QByteArray otherPort = ':' + QByteArray::number(serverPort == 1 ? 2 : serverPort - 1);
        QCOMPARE(
            syncWait(request("GET", u"/quillbox/signin-result"_qs, "127.0.0.1" + otherPort)).status, 404);
        const Answer page = syncWait(request("GET", u"/quillbox/signin-result"_qs, "rebound.example" + port));
        QCOMPARE(page.status, 404);
        QCOMPARE(page.body, QByteArray("Route not found"));
        QCOMPARE(page.headers.value("access-control-allow-origin"), QByteArray("*"));
        // The token is good in every respect, so the Host header is the only reason left for the
        // refusal. The nonce must also survive, or such a request could spoil the sign-in the user
        // is waiting for.
        const QString token = m_signer.sign(claims(u"the-pending-nonce"_qs));
        const Answer signIn = syncWait(request("GET", callback(token), "rebound.example" + port));
        QCOMPARE(signIn.status, 404);
        QCOMPARE(signIn.body, QByteArray("Route not found"));
        QVERIFY(!signedIn());
        QCOMPARE(GoogleSignIn::pendingNonce(), std::optional<QString>(u"the-pending-nonce"_qs));
    }

    // The pending nonce is taken by the first request that carries it: the same token sent twice
    // at once signs in once.
    void theNonceIsAcceptedOnce()
    {
        const QString token = m_signer.sign(claims(u"the-pending-nonce"_qs));
        // A QCoro task starts running when it is called, so both requests are under way before the
        // first one is waited for.
        QCoro::Task<Answer> first = request("GET", callback(token));
        QCoro::Task<Answer> second = request("GET", callback(token));
        const int statuses = syncWait(std::move(first)).status + syncWait(std::move(second)).status;
        // Either request may win, so the sum is compared: one success and one refusal give 604,
        // while two successes would give 400 and two refusals 808.
        QCOMPARE(statuses, 200 + 404);
        QCOMPARE(m_signIns, QStringList {DefaultApp::current()->auth().currentUser().value().uid});
        QVERIFY(signedIn());
    }

    void headCarriesHeadersWithoutBody()
    {
        const Answer get = syncWait(request("GET", u"/quillbox/signin-result"_qs));
        const Answer head = syncWait(request("HEAD", u"/quillbox/signin-result"_qs));
        QCOMPARE(head.status, 200);
        QVERIFY(head.body.isEmpty());
        QCOMPARE(head.headers.value("content-type"), QByteArray("text/html"));
        // The length announced for HEAD is that of the body GET would send, although no body
        // follows.
        QCOMPARE(head.headers.value("content-length").toInt(), get.body.size());
        QCOMPARE(syncWait(request("HEAD", u"/nowhere"_qs)).status, 404);
    }

    void signInCompletes()
    {
        LogCapture log;
        const QString token = m_signer.sign(claims(u"the-pending-nonce"_qs));
        const Answer answer = syncWait(request("GET", callback(token)));
        QCOMPARE(answer.body, QByteArray("Authentication successful. You may close this window."));
        QCOMPARE(answer.status, 200);
        QCOMPARE(m_signIns, QStringList {DefaultApp::current()->auth().currentUser().value().uid});
        QVERIFY(signedIn());
        QCOMPARE(DefaultApp::current()->auth().currentUser()->email, u"g@example.com"_qs);
        // Success uses the nonce up, so the same token could not sign in again.
        QCOMPARE(GoogleSignIn::pendingNonce(), std::nullopt);
        QVERIFY(log.contains(u"quillbox.dev: Sign in processed successfully"_qs));
        // section() from index 2 gives the third part of the token, its signature: for "a.b.c"
        // that is "c".
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(token.section(u'.', 2)) && !line.contains(u"ya29.access"_qs),
                qPrintable(line));

        // The same Google account again is the same user.
        const QString uid = DefaultApp::current()->auth().currentUser()->uid;
        syncWait(DefaultApp::current()->auth().signOut()).value();
        // The first nonce is spent, so the second sign-in needs one of its own.
        GoogleSignIn::pendingNonce() = u"second"_qs;
        QCOMPARE(syncWait(request("GET", callback(m_signer.sign(claims(u"second"_qs))))).status, 200);
        QCOMPARE(DefaultApp::current()->auth().currentUser()->uid, uid);
    }

    // Apart from the row that has no pending nonce, each token departs from an acceptable one in
    // its claims, key or key id. They are all signed before the first row runs, so their times
    // count from then.
    void refusedTokens_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("noPendingNonce");
        QTest::newRow("another nonce") << m_signer.sign(claims(u"another"_qs)) << false;
        QTest::newRow("before any request") << m_signer.sign(claims(u"the-pending-nonce"_qs)) << true;
        QTest::newRow("expired") << m_signer.sign(claims(u"the-pending-nonce"_qs, -3600)) << false;
        QTest::newRow("for another client")
            << m_signer.sign(claims(u"the-pending-nonce"_qs, 3600, u"other"_qs)) << false;
        QTest::newRow("signed by someone else") << JwtSigner().sign(claims(u"the-pending-nonce"_qs)) << false;
        QTest::newRow("unknown key id")
            << m_signer.sign(claims(u"the-pending-nonce"_qs), u"other-key"_qs) << false;
        // Another client's token that names us among its audiences, or as no party at all.
        const QJsonArray twoAudiences {kClientId, u"other"_qs};
        QTest::newRow("several audiences, no authorized party")
            << m_signer.sign(claims(u"the-pending-nonce"_qs, 3600, twoAudiences)) << false;
        QJsonObject otherParty = claims(u"the-pending-nonce"_qs, 3600, twoAudiences);
        otherParty.insert(u"azp"_qs, u"other"_qs);
        QTest::newRow("several audiences, another party") << m_signer.sign(otherParty) << false;
        // Puts our client back as the single audience and leaves the foreign party in place, so
        // the party alone has to cause the refusal.
        otherParty.insert(u"aud"_qs, kClientId);
        QTest::newRow("our audience, another party") << m_signer.sign(otherParty) << false;
        QJsonObject noNonce = claims(QString());
        // claims() writes the nonce entry even for a null string, so it has to be removed to get a
        // token without one.
        noNonce.remove(u"nonce"_qs);
        QTest::newRow("no nonce claim") << m_signer.sign(noNonce) << false;
    }

    void refusedTokens()
    {
        QFETCH(QString, token);
        QFETCH(bool, noPendingNonce);
        if (noPendingNonce)
            GoogleSignIn::pendingNonce().reset();
        // Read after the possible reset, so the row without a pending nonce expects it to be still
        // absent afterwards.
        const std::optional<QString> before = GoogleSignIn::pendingNonce();
        LogCapture log;
        const Answer answer = syncWait(request("GET", callback(token)));
        QCOMPARE(answer.status, 404);
        QCOMPARE(answer.body, QByteArray("Authentication failed!"));
        QVERIFY(!signedIn());
        QVERIFY(m_signIns.isEmpty());
        // A refused token does not use up the pending nonce, so the genuine answer can still
        // arrive later.
        QCOMPARE(GoogleSignIn::pendingNonce(), before);
        QCOMPARE(log.lines().filter(u"quillbox.dev: error f: "_qs).size(), 1);
    }

    // The setting "signIn/port" names the port; anything else leaves the one registered with
    // Google.
    void portFromTheSettings_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<int>("port");
        QTest::newRow("unset") << QVariant() << int(LocalServer::kDefaultPort);
        QTest::newRow("a port") << QVariant(u"50123"_qs) << 50123;
        // Zero is a valid setting and is kept, not treated as unset. The accepted values end at
        // 65535, so 65536 is the first one too large.
        QTest::newRow("any free port") << QVariant(u"0"_qs) << 0;
        QTest::newRow("too large") << QVariant(u"65536"_qs) << int(LocalServer::kDefaultPort);
        QTest::newRow("negative") << QVariant(u"-1"_qs) << int(LocalServer::kDefaultPort);
        QTest::newRow("not a number") << QVariant(u"port"_qs) << int(LocalServer::kDefaultPort);
    }
    void portFromTheSettings()
    {
        QFETCH(QVariant, setting);
        QFETCH(int, port);
        QVariantMap values;
        // The "unset" row leaves the key out altogether instead of storing an invalid value under
        // it.
        if (setting.isValid())
            values.insert(u"signIn/port"_qs, setting);
        QCOMPARE(int(LocalServer::configuredPort(Settings(values))), port);
    }

    void startingAndStopping()
    {
        // Running already: true, and nothing new.
        QVERIFY(syncWait(m_server->initializeLocalServer()));
        // A second server while the first listens: false, and why.
        LogCapture log;
        LocalServer second(DefaultApp::current()->auth(), m_server->port());
        // start() gives up before it touches the shared port, so the requests below still go to
        // the first server.
        QVERIFY(!start(second));
        QVERIFY(!second.isRunning());
        QCOMPARE(log.lines().filter(u"quillbox.dev: error: "_qs).size(), 1);
        second.closeServer(); // idle: nothing happens

        m_server->closeServer();
        QVERIFY(!m_server->isRunning());
        QCOMPARE(syncWait(request("GET", u"/quillbox/signin-result"_qs)).status, 0); // nobody listens
        // The restart may land on another port; start() reads it back, and the request after it
        // depends on that.
        QVERIFY(start(*m_server));
        QCOMPARE(syncWait(request("GET", u"/quillbox/signin-result"_qs)).status, 200);
    }

    // A sign-in that works and two that do not, with the developer log on: neither the ID token
    // nor the access token reaches it.
    void tokensNeverReachTheLog()
    {
        LogCapture log;
        const QString good = m_signer.sign(claims(u"the-pending-nonce"_qs));
        const QString stale = m_signer.sign(claims(u"another-nonce"_qs));
        const QString expired = m_signer.sign(claims(u"the-pending-nonce"_qs, -600));
        // The two bad tokens go first because they leave the nonce pending. The good one uses it
        // up, so it has to come last.
        QCOMPARE(syncWait(request("GET", callback(expired, u"ya29.expired-access"_qs))).status, 404);
        QCOMPARE(syncWait(request("GET", callback(stale, u"ya29.stale-access"_qs))).status, 404);
        QCOMPARE(syncWait(request("GET", callback(good, u"ya29.good-access"_qs))).status, 200);
        QVERIFY(signedIn());
        // With an empty log the checks below would pass without having looked at anything.
        QVERIFY(!log.lines().isEmpty());
        for (const QString &line : log.lines()) {
            // Index 1 is the middle part of the token, which carries the encoded claims.
            for (const QString &token : {good, stale, expired})
                QVERIFY2(!line.contains(token.section(u'.', 1, 1)), qPrintable(line)); // not even the claims
            QVERIFY2(!line.contains(u"ya29."_qs), qPrintable(line));
        }
    }

    void failedNavigationIsAFailedSignIn()
    {
        LocalServer failing(DefaultApp::current()->auth(), 0);
        m_server->closeServer();
        // Told of the sign-in, but nobody moves on with it.
        connect(&failing, &LocalServer::signInCompleted, this, [](LocalServer::CompletedSignIn *) {});
        QVERIFY(start(failing));
        const Answer answer
            = syncWait(request("GET", callback(m_signer.sign(claims(u"the-pending-nonce"_qs)))));
        // The browser hears of a failure although the token was accepted: the answer depends on
        // the handler as well as on the accounts.
        QCOMPARE(answer.body, QByteArray("Authentication failed!"));
        QVERIFY(signedIn()); // signed in with the service all the same
        failing.closeServer();
        // Brings the shared server back and points the requests at it again, so that this test
        // leaves things as it found them.
        QVERIFY(start(*m_server));
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestLocalServer)
#include "tst_local_server.moc"

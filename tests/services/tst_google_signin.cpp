// SPDX-License-Identifier: GPL-3.0-or-later
#include "services/google_signin_desktop.h"
#include "services/local_server.h"
#include "support/test_main.h"

#include <QSet>
#include <QTest>
#include <QUrlQuery>

// Pins down how a Google sign-in request is built, without opening a browser or a network
// connection. The static functions are called directly: the nonce generator, the builder of the
// authorization URL, and the call that ties them together. That last call hands its URL to a
// replaceable opener and leaves its nonce in shared static state, so the test using it puts in an
// opener of its own and takes it out again.
class TestGoogleSignIn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nonces()
    {
        const QString alphabet = QString::fromUtf16(GoogleSignIn::kNonceAlphabet);
        // With 64 symbols each character can carry 6 bits, so a nonce of 32 characters has room
        // for 192.
        QCOMPARE(alphabet.size(), 64);
        QVERIFY(!alphabet.contains(u'W'));
        QSet<QString> seen;
        for (int i = 0; i < 500; ++i) {
            const QString nonce = GoogleSignIn::generateNonce();
            QCOMPARE(nonce.size(), 32);
            for (const QChar c : nonce)
                QVERIFY(alphabet.contains(c));
            seen.insert(nonce);
        }
        // The set drops duplicates, so one repeated nonce would leave 499 or fewer.
        QCOMPARE(seen.size(), 500);
    }

    void requestUrl()
    {
        GoogleSignInOptions options;
        options.clientId = u"1234-abc.apps.googleusercontent.com"_qs;
        const QUrl url = GoogleSignIn::authorizationUrl(
            options, u"0123456789ABCDEFGHIJKLMNOPQRSTUV"_qs, LocalServer::kDefaultPort);
        // The encoded bytes are compared whole, which fixes the order of the parameters, the
        // percent escapes and the plus sign that stands for each space between two values.
        QCOMPARE(url.toEncoded(),
            QByteArray("https://accounts.google.com/o/oauth2/v2/auth"
                       "?scope=https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.email"
                       "+https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fuserinfo.profile"
                       "&response_type=token+id_token"
                       "&redirect_uri=http%3A%2F%2F127.0.0.1%3A56584%2Fquillbox%2Fsignin-result"
                       "&client_id=1234-abc.apps.googleusercontent.com"
                       "&nonce=0123456789ABCDEFGHIJKLMNOPQRSTUV"
                       "&prompt=select_account+consent"));
        QUrlQuery query(url);
        QCOMPARE(query.queryItemValue(u"redirect_uri"_qs, QUrl::FullyDecoded),
            u"http://127.0.0.1:56584/quillbox/signin-result"_qs);
        // A server on another port is sent back to at that port.
        QCOMPARE(QUrlQuery(GoogleSignIn::authorizationUrl(options, u"n"_qs, 50123))
                     .queryItemValue(u"redirect_uri"_qs, QUrl::FullyDecoded),
            u"http://127.0.0.1:50123/quillbox/signin-result"_qs);
    }

    void loopbackStandInOnly_data()
    {
        QTest::addColumn<QString>("authHost");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("loopback stand-in")
            << u"http://127.0.0.1:8123"_qs << u"http://127.0.0.1:8123/o/oauth2/v2/auth?"_qs;
        QTest::newRow("another host")
            << u"login.example.com"_qs << u"https://login.example.com/o/oauth2/v2/auth?"_qs;
    }

    void loopbackStandInOnly()
    {
        QFETCH(QString, authHost);
        QFETCH(QString, prefix);
        GoogleSignInOptions options;
        options.authHost = authHost;
        const QString url = QString::fromLatin1(
            GoogleSignIn::authorizationUrl(options, u"n"_qs, LocalServer::kDefaultPort).toEncoded());
        QVERIFY2(url.startsWith(prefix), qPrintable(url));
    }

    void eachRequestReplacesThePendingNonce()
    {
        QList<QUrl> opened;
        GoogleSignIn::setUrlOpener([&opened](QUrl url) -> QCoro::Task<bool> {
            opened << url;
            co_return false; // the answer is not examined
        });
        QCoro::waitFor(GoogleSignIn::googleSigninWithWeb(GoogleSignInOptions {}, LocalServer::kDefaultPort));
        QCoro::waitFor(GoogleSignIn::googleSigninWithWeb(GoogleSignInOptions {}, LocalServer::kDefaultPort));
        // The opener holds a reference to the local list, so it must be gone before this function
        // returns.
        GoogleSignIn::setUrlOpener({});
        QCOMPARE(opened.size(), 2);
        const QString first = QUrlQuery(opened[0]).queryItemValue(u"nonce"_qs);
        const QString second = QUrlQuery(opened[1]).queryItemValue(u"nonce"_qs);
        QVERIFY(first != second);
        // Only the latest nonce stays pending, so an answer to the first request would no longer
        // match.
        QCOMPARE(GoogleSignIn::pendingNonce(), std::optional<QString>(second));
        QCOMPARE(QUrlQuery(opened[1]).queryItems().first().first, u"scope"_qs);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestGoogleSignIn)
#include "tst_google_signin.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/net/uri.h"
#include "providers/sites/site_rules.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QTest>

// Pins down how site text is reduced to a lower-case host and to a scheme-plus-host address, how a
// full URI splits into its parts, and which image addresses count as supported. Each table slot
// runs once per row that its _data partner adds, and QFETCH reads the columns by name, so names
// and types must match on both sides. The slots share no state.
class TestSiteRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void siteText_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("siteUrl");

        // Refused text gives this one value from both functions, so those rows expect it twice.
        const QString invalid = SiteRules::kInvalidUrl;
        QTest::newRow("bare host") << u"example.com"_qs << u"example.com"_qs << u"https://example.com"_qs;
        // The given scheme survives in lower case, while port, path, query and fragment are
        // dropped; text without a scheme gets https.
        QTest::newRow("capital scheme, mixed host, port, path, query")
            << u"HTTP://Mail.Example.COM:8080/inbox?x=1#top"_qs << u"mail.example.com"_qs
            << u"http://mail.example.com"_qs;
        QTest::newRow("host and path in blanks")
            << u"  example.org/login  "_qs << u"example.org"_qs << u"https://example.org"_qs;
        // A blank inside the host is percent-encoded, while those around the text, as in the row
        // above, are trimmed.
        QTest::newRow("two words") << u"My Bank"_qs << u"my%20bank"_qs << u"https://my%20bank"_qs;
        // With no "//", the part before the colon reads as a scheme, which may contain dots, and
        // no host remains.
        QTest::newRow("host and port, no scheme") << u"example.com:8080"_qs << invalid << invalid;
        QTest::newRow("user part dropped")
            << u"https://ada@Example.com"_qs << u"example.com"_qs << u"https://example.com"_qs;
        // The ü becomes its two UTF-8 bytes, C3 BC, percent-encoded.
        QTest::newRow("non-ASCII host, no IDNA")
            << u"https://Bücher.de"_qs << u"b%C3%BCcher.de"_qs << u"https://b%C3%BCcher.de"_qs;
        QTest::newRow("scheme without host") << u"mailto:ada@example.com"_qs << invalid << invalid;
        QTest::newRow("empty") << QString() << invalid << invalid;
        QTest::newRow("blank") << u"   "_qs << invalid << invalid;
        // One past the 16-bit maximum; the 65535 row below holds the other side of the boundary.
        QTest::newRow("port too large") << u"https://example.com:65536"_qs << invalid << invalid;
        QTest::newRow("port not a number") << u"https://example.com:80a/"_qs << invalid << invalid;
        QTest::newRow("largest port")
            << u"https://example.com:65535"_qs << u"example.com"_qs << u"https://example.com"_qs;
        QTest::newRow("bad scheme character") << u"my site:80"_qs << invalid << invalid;
        // The brackets stay with the host, which keeps the address's own colons apart from the
        // port's.
        QTest::newRow("IPv6 literal") << u"http://[::1]:8080/"_qs << u"[::1]"_qs << u"http://[::1]"_qs;
        QTest::newRow("IPv4 address")
            << u"192.168.0.1/admin"_qs << u"192.168.0.1"_qs << u"https://192.168.0.1"_qs;
    }

    void siteText()
    {
        QFETCH(QString, site);
        QFETCH(QString, base);
        QFETCH(QString, siteUrl);
        QCOMPARE(SiteRules::extractBaseUrl(site), base);
        QCOMPARE(SiteRules::extractSiteUrl(site), siteUrl);
    }

    void logLines()
    {
        LogCapture log;
        SiteRules::extractBaseUrl(u"Example.com/x"_qs);
        QVERIFY(log.contains(u"quillbox.dev: example.com"_qs));
        SiteRules::extractBaseUrl(u"https://example.com:99999"_qs);
        // The returned value is the same for every refusal, so only the log tells the cause.
        QVERIFY(log.contains(u"quillbox.dev: Invalid URL: Invalid port"_qs));
    }

    void uriParts()
    {
        const Uri uri = Uri::parse(u"HTTPS://user:pw@Host.Example:443/a/b?q=1#frag"_qs);
        QCOMPARE(uri.scheme, u"https"_qs);
        QCOMPARE(uri.userInfo, u"user:pw"_qs);
        QCOMPARE(uri.host, u"host.example"_qs);
        // Kept although 443 is the https default.
        QCOMPARE(uri.port, std::optional<int>(443));
        QCOMPARE(uri.path, u"/a/b"_qs);
        QCOMPARE(uri.query, std::optional<QString>(u"q=1"_qs));
        QCOMPARE(uri.fragment, std::optional<QString>(u"frag"_qs));
    }

    void supportedImages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("supported");
        QTest::newRow("png") << u"https://a.example/i.png"_qs << true;
        QTest::newRow("ico") << u"https://a.example/favicon.ico"_qs << true;
        QTest::newRow("jpg") << u"https://a.example/i.jpg"_qs << true;
        QTest::newRow("jpeg") << u"https://a.example/i.jpeg"_qs << true;
        // The ending is matched case-sensitively.
        QTest::newRow("upper-case PNG") << u"https://a.example/i.PNG"_qs << false;
        QTest::newRow("svg") << u"https://a.example/i.svg"_qs << false;
        QTest::newRow("gif") << u"https://a.example/i.gif"_qs << false;
        // A query after the ending is enough to refuse the address.
        QTest::newRow("png with query") << u"https://a.example/i.png?v=1"_qs << false;
    }

    void supportedImages()
    {
        QFETCH(QString, address);
        QFETCH(bool, supported);
        QCOMPARE(SiteRules::isSupportedImage(address), supported);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestSiteRules)
#include "tst_site_rules.moc"

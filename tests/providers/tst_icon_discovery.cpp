// The icon lookup against real HTTP on 127.0.0.1: fixture pages from tests/data/icons/, icons
// drawn at start (PNG bytes made with QImage, ICO bytes written out by hand).

#include "app/sync_wait.h"
#include "providers/icon_discovery.h"
#include "support/fixture_http_server.h"
#include "support/log_capture.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

QByteArray png(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// An ICO header and one 16x16 directory entry; enough for the signature check.
const QByteArray kIco
    = QByteArray("\x00\x00\x01\x00\x01\x00\x10\x10\x00\x00\x01\x00\x20\x00", 14) + QByteArray(40, '\0');

} // namespace

class TestIconDiscovery : public QObject
{
    Q_OBJECT

    FixtureHttpServer m_server;

    QByteArray page(const QString &name) const
    {
        QFile file(QStringLiteral(QUILLBOX_TEST_DATA "/icons/") + name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll().replace("{{host}}", m_server.host().toLatin1());
    }

    using Response = FixtureHttpServer::Response;

    void serveIcons(bool withFavicon)
    {
        m_server.route(u"/a.png"_qs, Response {200, "image/png", png(32), {}, false});
        m_server.route(u"/b.png"_qs, Response {200, "image/png", png(16), {}, false});
        m_server.route(u"/A.PNG"_qs, Response {200, "image/png", png(64), {}, false});
        m_server.route(u"/logo.svg"_qs,
            Response {200, "image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>", {}, false});
        m_server.route(u"/text.png"_qs, Response {200, "text/plain", png(48), {}, false});
        m_server.route(u"/broken.png"_qs, Response {200, "image/png", "not a picture", {}, false});
        // Over the 1 MiB cap of an icon.
        m_server.route(
            u"/huge.png"_qs, Response {200, "image/png", png(16) + QByteArray(1536 * 1024, '\0'), {}, false});
        if (withFavicon)
            m_server.route(u"/favicon.ico"_qs, Response {200, "image/x-icon", kIco, {}, false});
    }

private Q_SLOTS:
    void init() { m_server.clear(); }

    void choice_data()
    {
        QTest::addColumn<QString>("pageFile");
        QTest::addColumn<int>("pageStatus");
        QTest::addColumn<bool>("favicon");
        QTest::addColumn<QString>("chosen"); // a path on the server, "" for the empty text

        QTest::newRow("icon link, 32x32 PNG beats favicon.ico")
            << u"icon-link.html"_qs << 200 << true << u"/a.png"_qs;
        QTest::newRow("shortcut icon, relative href, equal sizes: shorter address")
            << u"shortcut-relative.html"_qs << 200 << true << u"/b.png"_qs;
        QTest::newRow("rel with extra words or other case is no icon link")
            << u"extra-words.html"_qs << 200 << true << u"/favicon.ico"_qs;
        QTest::newRow("protocol-relative href")
            << u"protocol-relative.html"_qs << 200 << false << u"/a.png"_qs;
        QTest::newRow("query cut off") << u"query.html"_qs << 200 << false << u"/a.png"_qs;
        QTest::newRow("only an svg: the empty text") << u"svg-only.html"_qs << 200 << false << QString();
        QTest::newRow("upper-case .PNG is never chosen")
            << u"upper-case.html"_qs << 200 << false << QString();
        QTest::newRow("no links: favicon.ico") << u"no-links.html"_qs << 200 << true << u"/favicon.ico"_qs;
        QTest::newRow("no icon at all: the empty text") << u"no-links.html"_qs << 200 << false << QString();
        QTest::newRow("a 404 page still lists icons") << u"icon-link.html"_qs << 404 << false << u"/a.png"_qs;
        QTest::newRow("wrong type, undecodable, no href: skipped")
            << u"wrong-types.html"_qs << 200 << true << u"/favicon.ico"_qs;
        QTest::newRow("an icon over the size cap is skipped, not fatal")
            << u"oversized.html"_qs << 200 << true << u"/b.png"_qs;
    }

    void choice()
    {
        QFETCH(QString, pageFile);
        QFETCH(int, pageStatus);
        QFETCH(bool, favicon);
        QFETCH(QString, chosen);
        serveIcons(favicon);
        m_server.route(u"/"_qs, Response {pageStatus, "text/html", page(pageFile), {}, false});
        const auto candidates = syncWait(IconDiscovery::findIcons(m_server.base()));
        QCOMPARE(
            IconDiscovery::chooseIcon(candidates), chosen.isEmpty() ? QString() : m_server.base() + chosen);
        // Queries are never sent.
        for (const QString &request : m_server.requests())
            QVERIFY2(!request.contains(u'?'), qPrintable(request));
    }

    void candidatesAreVerifiedSizedAndOrdered()
    {
        serveIcons(true);
        m_server.route(u"/"_qs,
            Response {200, "text/html",
                "<link rel=icon href=/logo.svg><link rel=icon href=/b.png>"
                "<link rel='shortcut icon' href=/a.png><link rel=icon href=/b.png>",
                {}, false});
        const auto candidates = syncWait(IconDiscovery::findIcons(m_server.base()));
        const QString base = m_server.base();
        const std::vector<IconCandidate> expected {{base + u"/logo.svg"_qs, 0, 0},
            {base + u"/a.png"_qs, 32, 32}, {base + u"/b.png"_qs, 16, 16},
            {base + u"/favicon.ico"_qs, 16, 16}};
        QCOMPARE(candidates, expected);
        QCOMPARE(m_server.requests().count(u"/favicon.ico"_qs), 1); // sized as 16x16 without a second fetch
    }

    // A page's icon link is stored in its encoded form: no control character or blank of the
    // page reaches the vault (or, from there, a terminal).
    void hrefsAreStoredEncoded()
    {
        const QString address
            = IconDiscovery::resolveHref(u"/x\x1b]0;title\x07 y.png"_qs, u"http"_qs, u"h"_qs);
        QVERIFY2(address.startsWith(u"http://h/x%1B"_qs), qPrintable(address));
        for (const QChar c : address)
            QVERIFY2(c.unicode() > 0x20 && c.unicode() < 0x7f, qPrintable(address));
    }

    void lookupsThatFail_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("unreachable port") << u"unreachable"_qs;
        QTest::newRow("never answers") << u"hang"_qs;
        QTest::newRow("icon never answers") << u"icon hangs"_qs;
        QTest::newRow("redirect loop") << u"loop"_qs;
        QTest::newRow("page too large") << u"large"_qs;
    }

    void lookupsThatFail()
    {
        QFETCH(QString, scenario);
        IconLookupLimits limits;
        limits.requestTimeout = std::chrono::milliseconds(400);
        limits.deadline = std::chrono::milliseconds(1500);
        limits.maxPageBytes = 64 * 1024;
        QString site = m_server.base();
        if (scenario == u"unreachable"_qs)
            site = u"http://127.0.0.1:1"_qs;
        else if (scenario == u"hang"_qs)
            m_server.route(u"/"_qs, Response {200, {}, {}, {}, true});
        else if (scenario == u"icon hangs"_qs) {
            m_server.route(u"/"_qs, Response {200, "text/html", "<link rel=icon href=/slow.png>", {}, false});
            m_server.route(u"/slow.png"_qs, Response {200, {}, {}, {}, true});
        } else if (scenario == u"loop"_qs)
            m_server.route(
                u"/"_qs, Response {302, "text/plain", {}, m_server.base().toLatin1() + "/", false});
        else if (scenario == u"large"_qs)
            m_server.route(u"/"_qs, Response {200, "text/html", QByteArray(200 * 1024, 'x'), {}, false});
        QVERIFY_THROWS_EXCEPTION(IconLookupError, syncWait(IconDiscovery::findIcons(site, limits)));
    }

    void fetchFaviconAnswers()
    {
        LogCapture log;
        // No host: nothing fetched, nothing logged beyond the parse.
        QCOMPARE(syncWait(IconDiscovery::fetchFavicon(u"example.com:8080"_qs)), std::optional<QString>());
        // A host that cannot be an address: the lookup fails, one line says why.
        QCOMPARE(syncWait(IconDiscovery::fetchFavicon(u"My Site"_qs)), std::optional<QString>());
        QCOMPARE(log.lines().filter(u"quillbox.dev: not an http or https address"_qs).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestIconDiscovery)
#include "tst_icon_discovery.moc"

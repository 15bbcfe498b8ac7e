// SPDX-License-Identifier: GPL-3.0-or-later
// The icon lookup against real HTTP on 127.0.0.1: fixture pages from tests/data/icons/, icons
// drawn at start (PNG bytes made with QImage, ICO bytes written out by hand).

#include "app/sync_wait.h"
#include "platform/net/public_address.h"
#include "providers/icons/icon_cache.h"
#include "providers/icons/icon_discovery.h"
#include "support/fixture_http_server.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QBuffer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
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

    // The lookup's limits, with this test's server as the one origin on this machine it may reach.
    IconLookupLimits limits() const
    {
        IconLookupLimits limits;
        limits.testOriginsOffThePublicInternet = {m_server.host()};
        return limits;
    }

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
        const auto candidates = syncWait(IconDiscovery::findIcons(m_server.base(), limits()));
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
        const auto candidates = syncWait(IconDiscovery::findIcons(m_server.base(), limits()));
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
        IconLookupLimits limits = this->limits();
        limits.testOriginsOffThePublicInternet << u"127.0.0.1:1"_qs;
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

    // A site that drips its page or an icon a byte at a time, or hands out slow redirects one
    // after another, holds the lookup no longer than its limits (each request's own wall
    // clock, and the whole lookup's deadline): it ends in a failure, so no icon.
    void lookupsEndByTheirDeadline_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::newRow("the page dripped from its status line on") << u"page"_qs;
        QTest::newRow("the page's body dripped") << u"page body"_qs;
        QTest::newRow("a redirect to a page whose body drips") << u"redirect"_qs;
        QTest::newRow("an icon's body dripped") << u"icon"_qs;
        QTest::newRow("slow redirects, one after another") << u"redirects"_qs;
        QTest::newRow("slow icons, one after another") << u"icons"_qs;
    }

    void lookupsEndByTheirDeadline()
    {
        QFETCH(QString, scenario);
        using namespace std::chrono_literals;
        IconLookupLimits limits = this->limits();
        limits.requestTimeout = 1000ms;
        limits.deadline = 1500ms;
        limits.maxRedirects = 50; // the deadline, not the count, is what ends a chain here
        const QByteArray base = m_server.base().toLatin1();
        // Long enough that, dripped, it would outlast the deadline many times over.
        const Response page {200, "text/html", "<html>" + QByteArray(120, ' ') + "</html>", {}, false};
        if (scenario == u"page"_qs) {
            m_server.route(u"/"_qs, page.dripped(200ms));
        } else if (scenario == u"page body"_qs) {
            m_server.route(u"/"_qs, page.dripped(200ms, true));
        } else if (scenario == u"redirect"_qs) {
            m_server.route(u"/"_qs, Response {302, "text/plain", {}, base + "/dripped", false});
            m_server.route(u"/dripped"_qs, page.dripped(200ms, true));
        } else if (scenario == u"icon"_qs) {
            m_server.route(u"/"_qs, Response {200, "text/html", "<link rel=icon href=/slow.png>", {}, false});
            m_server.route(
                u"/slow.png"_qs, Response {200, "image/png", png(16), {}, false}.dripped(200ms, true));
        } else if (scenario == u"redirects"_qs) {
            m_server.handle(u"/"_qs, [base](const QString &target) {
                const int next = target.section(u'/', -1).toInt() + 1;
                return Response {302, "text/plain", {}, base + "/hop/" + QByteArray::number(next), false}
                    .delayed(300ms);
            });
        } else if (scenario == u"icons"_qs) {
            QByteArray links;
            for (int i = 0; i < 12; ++i)
                links += "<link rel=icon href=/slow/" + QByteArray::number(i) + ".png>";
            m_server.route(u"/"_qs, Response {200, "text/html", links, {}, false});
            m_server.handle(u"/slow/"_qs, [](const QString &) {
                return Response {200, "image/png", png(16), {}, false}.delayed(300ms);
            });
        }
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(
            IconLookupError, syncWait(IconDiscovery::findIcons(m_server.base(), limits)));
        QVERIFY2(clock.elapsed() < 3 * limits.deadline.count(), qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
    }

    void publicAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPublic");
        const std::pair<const char *, bool> cases[] = {{"93.184.215.14", true}, {"8.8.8.8", true},
            {"2606:4700::6810:85e5", true}, {"::ffff:93.184.215.14", true}, {"127.0.0.1", false},
            {"127.255.0.9", false}, {"0.0.0.0", false}, {"10.1.2.3", false}, {"172.16.0.1", false},
            {"172.31.255.255", false}, {"172.32.0.1", true}, {"192.168.1.1", false}, {"100.64.0.1", false},
            {"169.254.169.254", false}, {"224.0.0.1", false}, {"255.255.255.255", false},
            {"192.0.2.1", false}, {"::", false}, {"::1", false}, {"fe80::1", false}, {"fd00:ec2::254", false},
            {"ff02::1", false}, {"::ffff:127.0.0.1", false}, {"::ffff:169.254.169.254", false},
            {"64:ff9b::a9fe:a9fe", false}, {"2002:7f00:1::", false}, {"::127.0.0.1", false}};
        for (const auto &[address, isPublic] : cases)
            QTest::newRow(address) << QString::fromLatin1(address) << isPublic;
    }

    void publicAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPublic);
        QCOMPARE(PublicAddress::isPublic(QHostAddress(address)), isPublic);
    }

    // A page that names this machine, the local network or a metadata service as its icon, by
    // address, by name or through a redirect, gets no request sent there. The site itself is
    // refused the same way when it is on this machine.
    void addressesOffThePublicInternetAreNeverRequested()
    {
        FixtureHttpServer inside; // stands for a service on the user's machine
        inside.handle(u"/"_qs, [](const QString &) {
            return Response {200, "image/png", png(32), {}, false};
        });
        const QByteArray port = QByteArray::number(inside.port());
        m_server.route(u"/"_qs,
            Response {200, "text/html",
                "<link rel=icon href=http://127.0.0.1:" + port
                    + "/a.png>"
                      "<link rel=icon href=http://localhost:"
                    + port
                    + "/b.png>"
                      "<link rel=icon href=http://[::ffff:127.0.0.1]:"
                    + port
                    + "/c.png>"
                      "<link rel=icon href=http://169.254.169.254/latest/meta-data/d.png>"
                      "<link rel=icon href=http://10.20.30.40/e.png>"
                      "<link rel=icon href=/hop.png>",
                {}, false});
        m_server.route(
            u"/hop.png"_qs, Response {302, "text/plain", {}, "http://127.0.0.1:" + port + "/f.png", false});
        LogCapture log;
        QCOMPARE(
            syncWait(IconDiscovery::findIcons(m_server.base(), limits())), std::vector<IconCandidate> {});
        QCOMPARE(inside.requests(), QStringList());
        QVERIFY(m_server.requests().contains(u"/hop.png"_qs));

        QVERIFY_THROWS_EXCEPTION(IconLookupError, syncWait(IconDiscovery::findIcons(inside.base())));
        QCOMPARE(inside.requests(), QStringList());
    }

    // The list's icons: a picture is fetched once and then read from the cache folder (private
    // to the user) until it is too old; an answer without a picture is kept as a miss, no answer
    // at all is not; a body over the cap is refused while it arrives.
    void iconCacheKeepsWhatItFetched()
    {
        QTemporaryDir folder;
        m_server.route(u"/a.png"_qs, Response {200, "image/png", png(32), {}, false});
        m_server.route(
            u"/huge.png"_qs, Response {200, "image/png", png(16) + QByteArray(8 << 20, '\0'), {}, false});
        m_server.route(u"/text.png"_qs, Response {200, "text/html", "<html>", {}, false});
        IconLookupLimits limits = this->limits();
        limits.testOriginsOffThePublicInternet << u"127.0.0.1:1"_qs;
        const IconCache cache({folder.filePath(u"icons"_qs), limits});
        const QString a = m_server.base() + u"/a.png"_qs;

        QCOMPARE(syncWait(cache.picture(a)), std::optional<QByteArray>(png(32)));
        QCOMPARE(syncWait(cache.picture(a)), std::optional<QByteArray>(png(32)));
        QCOMPARE(m_server.requests().count(u"/a.png"_qs), 1);
        QCOMPARE(QFileInfo(cache.fileFor(a)).permissions() & 0x0077, QFile::Permissions());
        QCOMPARE(QFileInfo(folder.filePath(u"icons"_qs)).permissions() & 0x0077, QFile::Permissions());

        QFile kept(cache.fileFor(a)); // a week and a day later
        QVERIFY(kept.open(QIODevice::ReadWrite));
        QVERIFY(
            kept.setFileTime(QDateTime::currentDateTime().addDays(-8), QFileDevice::FileModificationTime));
        kept.close();
        QVERIFY(syncWait(cache.picture(a)));
        QCOMPARE(m_server.requests().count(u"/a.png"_qs), 2);

        for (const char *path : {"/huge.png", "/text.png", "/none.png"}) {
            const QString address = m_server.base() + QLatin1StringView(path);
            QCOMPARE(syncWait(cache.picture(address)), std::nullopt);
            QCOMPARE(syncWait(cache.picture(address)), std::nullopt);
            QCOMPARE(m_server.requests().count(QLatin1StringView(path)), 1);
        }
        const QString unreachable = u"http://127.0.0.1:1/a.png"_qs;
        QCOMPARE(syncWait(cache.picture(unreachable)), std::nullopt);
        QVERIFY(!QFileInfo::exists(cache.fileFor(unreachable)));
    }

    // The list's icons are fetched within the request's time limit, however the bytes trickle
    // in; running out of it is no answer, so it is not kept as a miss.
    void iconCacheGivesUpOnADrippedIcon()
    {
        using namespace std::chrono_literals;
        QTemporaryDir folder;
        m_server.route(u"/a.png"_qs, Response {200, "image/png", png(16), {}, false}.dripped(200ms, true));
        IconLookupLimits limits = this->limits();
        limits.requestTimeout = 1000ms;
        const IconCache cache({folder.filePath(u"icons"_qs), limits});
        const QString address = m_server.base() + u"/a.png"_qs;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(syncWait(cache.picture(address)), std::nullopt);
        QVERIFY2(clock.elapsed() < 3 * limits.requestTimeout.count(),
            qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
        QVERIFY(!QFileInfo::exists(cache.fileFor(address)));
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

QUILLBOX_TEST_GUILESS_MAIN(TestIconDiscovery)
#include "tst_icon_discovery.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Strength, reuse and the breach check, the last against a range server on 127.0.0.1 that
// records what it is sent.

#include "app/sync_wait.h"
#include "providers/health/breach_check.h"
#include "providers/health/password_health.h"
#include "providers/health/password_strength.h"
#include "providers/vault/password_generator.h"
#include "support/fixture_http_server.h"
#include "support/test_main.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using PasswordStrength::Level;
using namespace std::chrono_literals;

namespace {

// Ids must differ within a test, because reports and breach counts are matched to entries by id;
// the uid is the same for every entry. A missing password (nullopt) and an empty one stay distinct
// in the model, so both cases can be put to the assessment.
PasswordModel entry(
    const QString &id, const QString &site, const QString &username, std::optional<QString> password)
{
    return PasswordModel {
        .id = id, .uid = u"uid"_qs, .site = site, .username = username, .password = std::move(password)};
}

// A range answer: the given suffixes with their counts, then decoys of count 0 as the service
// pads its answers, in CRLF lines.
QByteArray rangeAnswer(const QList<std::pair<QByteArray, qint64>> &known)
{
    // The known suffixes come before the decoys, so an answer cut short from the front is made of
    // decoys only when no known suffix was given.
    QByteArray body;
    for (const auto &[suffix, count] : known)
        body += suffix + ':' + QByteArray::number(count) + "\r\n";
    // Each decoy is an eight-digit hex number padded with zeros to 35 characters, the length left
    // of a 40-digit hash once five digits are taken as the prefix. The first is 27 zeros followed
    // by 10000000. With ":0" and the line ending, every decoy line is 39 bytes, a length the
    // deadline test relies on to cut between lines.
    for (int i = 0; i < 40; ++i)
        body += QByteArray::number(0x10000000 + i, 16).toUpper().rightJustified(35, '0') + ":0\r\n";
    return body;
}

} // namespace

// Qt Test runs a slot named with _data first and then its partner once for each row. QFETCH finds
// a column by name and needs the very type given to addColumn, so a renamed or retyped column must
// be changed in both slots.
class TestPasswordHealth : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void strengthLevels_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("userWords");
        QTest::addColumn<Level>("level");
        // These are the words an attentive guesser would try for this one account. Several rows
        // repeat a password with and without them, so that the difference in level can come only
        // from the words.
        const QStringList alice
            = PasswordStrength::userWords(u"alice"_qs, u"alice.smith@example.com"_qs, u"github.com"_qs);
        QTest::newRow("empty") << QString() << QStringList() << Level::Weak;
        QTest::newRow("common password") << u"password"_qs << QStringList() << Level::Weak;
        QTest::newRow("common with a digit") << u"Password1"_qs << QStringList() << Level::Weak;
        QTest::newRow("keyboard walk") << u"qwerty123"_qs << QStringList() << Level::Weak;
        // Judged as plain words this is Fair; the next row hands over the account's words and the
        // same text drops to Weak. Keep the two rows together, as neither shows the effect alone.
        QTest::newRow("two words") << u"Alicegithub"_qs << QStringList() << Level::Fair;
        QTest::newRow("the same, the person's own") << u"Alicegithub"_qs << alice << Level::Weak;
        QTest::newRow("site and name") << u"github.com!alice"_qs << QStringList() << Level::Strong;
        QTest::newRow("the same, the person's own words") << u"github.com!alice"_qs << alice << Level::Weak;
        QTest::newRow("surname and year") << u"Smith2024"_qs << alice << Level::Weak;
        QTest::newRow("four words") << u"correct horse battery staple"_qs << QStringList() << Level::Strong;
        QTest::newRow("random 10") << u"q7#Rv9!pLm"_qs << alice << Level::Strong;
        // A thousand repeats of one letter must land on Fair: sheer length neither lifts it to
        // Strong nor leaves it Weak.
        QTest::newRow("beyond the estimated length") << QString(1000, u'z') << QStringList() << Level::Fair;
    }
    void strengthLevels()
    {
        QFETCH(QString, password);
        QFETCH(QStringList, userWords);
        QFETCH(Level, level);
        const PasswordStrength::Estimate estimate = PasswordStrength::estimate(password, userWords);
        // The message carries the estimated bits as well as the level, so a failing row shows how
        // far the password lies from the expected level.
        QVERIFY2(estimate.level == level,
            qPrintable(u"%1 bits: %2"_qs.arg(estimate.bits).arg(PasswordStrength::name(estimate.level))));
    }

    void userWordsSplitTheAccount()
    {
        // The list comparison is sensitive to order and to duplicates. Everything is lowered in
        // case, the pieces "j" and "co" are dropped while the three-letter "doe" stays, and "doe"
        // is listed once although both the username and the mail address contain it. The whole
        // part before the @ comes last, after the site's words.
        QCOMPARE(PasswordStrength::userWords(u"J.Doe"_qs, u"john.doe+vault@mail.example"_qs, u"bank.co"_qs),
            (QStringList {u"j.doe"_qs, u"doe"_qs, u"john.doe+vault@mail.example"_qs, u"john"_qs, u"vault"_qs,
                u"mail"_qs, u"example"_qs, u"bank.co"_qs, u"bank"_qs, u"john.doe+vault"_qs}));
        // With neither a username nor a mail address there must be no words at all, not a list
        // holding an empty string.
        QVERIFY(PasswordStrength::userWords(std::nullopt, std::nullopt).isEmpty());
    }

    // From 12 characters on, what the generator makes reads "Strong" every time.
    void generatedPasswordsReadStrong()
    {
        // Nine thousand random passwords are judged, 3000 for each length. The estimate gets no
        // account words here, so the promise covers the generated text by itself.
        for (const qint64 length : {12, 16, 24}) {
            for (int i = 0; i < 3000; ++i) {
                const QString password = PasswordGenerator::generateSecurePassword(length);
                QVERIFY2(PasswordStrength::estimate(password).level == Level::Strong, qPrintable(password));
            }
        }
        // A source that keeps drawing the same weak password does not hold the generator up.
        const auto zero = [](std::uint32_t) -> std::uint32_t { return 0; };
        // Only the return and the length are checked. The strength of this password is left
        // unasserted, since a source that gives nothing but zeros cannot offer a better one on
        // another draw.
        QCOMPARE(PasswordGenerator::generateSecurePassword(12, zero).size(), 12);
    }

    void weakAndReusedEntries()
    {
        // The entries are laid out so that each finding occurs alone and combined: a is weak only,
        // b to d share one strong password, e and f share a weak one, g has nothing wrong, and h
        // and i hold no password to judge.
        const QList<PasswordModel> entries {
            entry(u"a"_qs, u"github.com"_qs, u"alice"_qs, u"github.com!alice"_qs), // the person's own words
            entry(u"b"_qs, u"mail.example"_qs, u"alice"_qs, u"v9#Lq2!mZx7&Kd"_qs),
            entry(u"c"_qs, u"shop.example"_qs, u"al"_qs, u"v9#Lq2!mZx7&Kd"_qs), // the same as b
            entry(u"d"_qs, u"bank.example"_qs, u"alice"_qs, u"v9#Lq2!mZx7&Kd"_qs), // and again
            entry(u"e"_qs, u"news.example"_qs, u"alice"_qs, u"password"_qs),
            entry(u"f"_qs, u"old.example"_qs, u"alice"_qs, u"password"_qs),
            entry(u"g"_qs, u"tv.example"_qs, u"alice"_qs, u"Hq8%tN3@wB6*pR"_qs),
            entry(u"h"_qs, u"none.example"_qs, u"alice"_qs, std::nullopt), // nothing to judge
            entry(u"i"_qs, u"blank.example"_qs, u"alice"_qs, QString()),
        };
        // No site is passed to userWords here, since the words describe the person and hold for
        // all the entries, while each entry carries its own site and username.
        const PasswordHealth::Report report = PasswordHealth::assess(
            entries, PasswordStrength::userWords(u"alice"_qs, u"alice@example.com"_qs));
        QStringList ids;
        for (const PasswordHealth::EntryHealth &health : report.entries)
            ids << health.id;
        // The report keeps the order of the input and leaves out h and i. This comparison has to
        // come before the lookups by index below: it ends the test on a mismatch, so a shorter
        // report is never indexed past its end.
        QCOMPARE(ids, (QStringList {u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs, u"f"_qs, u"g"_qs}));
        const auto findings = [&](int i) {
            const PasswordHealth::EntryHealth &h = report.entries[i];
            return std::tuple(h.weak(), h.sharedWith, h.breached());
        };
        // The middle number counts the other entries with the same password, not the size of the
        // group: three entries share b's password, so b reads 2, and e, paired with f, reads 1. No
        // breach counts were supplied, hence breached() is false throughout.
        QCOMPARE(findings(0), std::tuple(true, 0, false));
        QCOMPARE(findings(1), std::tuple(false, 2, false));
        QCOMPARE(findings(3), std::tuple(false, 2, false));
        QCOMPARE(findings(4), std::tuple(true, 1, false));
        QCOMPARE(findings(6), std::tuple(false, 0, false));
        // Weak are a, e and f; reused are b, c, d, e and f. The two add up to 8, but e and f are
        // in both, so 6 entries have findings: each entry counts once however many findings it
        // has.
        QCOMPARE(report.weak, 3);
        QCOMPARE(report.reused, 5);
        QCOMPARE(report.withFindings, 6);
        QCOMPARE(report.entries[1].site, u"mail.example"_qs);
    }

    // Another entry's earlier password counts as reuse, the entry's own earlier ones do not;
    // a one-time code with a short key or one that cannot be read is a finding of its own.
    void historyAndOneTimeCodes()
    {
        const QString strong = u"v9#Lq2!mZx7&Kd"_qs;
        // The model and the list of earlier passwords are taken by value, so the lambda may move
        // out of them without touching the caller's strings. Every earlier password gets the same
        // timestamp, as the checks here compare passwords and not times.
        const auto with = [](PasswordModel model, QStringList earlier, std::optional<QString> otp) {
            PasswordDetails details;
            for (QString &old : earlier)
                details.keepPassword(std::move(old), u"2026-01-01T00:00:00Z"_qs);
            details.otp = std::move(otp);
            model.details = std::move(details);
            return model;
        };
        // Base32 carries five bits a character: 32 characters make 160 bits and 16 make 80. The 15
        // characters of key72 make 75 bits, of which only 72 fill whole bytes, so it falls just
        // below the threshold.
        const QString key160 = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_qs; // 20 bytes
        const QString key80 = u"GEZDGNBVGY3TQOJQ"_qs; // 10 bytes: the threshold
        const QString key72 = u"GEZDGNBVGY3TQOI"_qs; // 9 bytes
        const QList<PasswordModel> entries {
            with(entry(u"a"_qs, u"a.example"_qs, u"ada"_qs, strong), {u"Hq8%tN3@wB6*pR"_qs}, std::nullopt),
            // Its current password is a's earlier one (twice there, counted once), and a's own.
            with(entry(u"b"_qs, u"b.example"_qs, u"ada"_qs, u"Hq8%tN3@wB6*pR"_qs), {u"Hq8%tN3@wB6*pR"_qs},
                u"otpauth://totp/b?secret="_qs + key160),
            // Back to its own earlier password: shares it with nobody.
            with(entry(u"c"_qs, u"c.example"_qs, u"ada"_qs, u"Zt4&kP9!sW2#mQ"_qs),
                {u"Zt4&kP9!sW2#mQ"_qs, u"other Old 1"_qs}, key80),
            with(entry(u"d"_qs, u"d.example"_qs, u"ada"_qs, u"Rm7!cX3$vL8@qT"_qs), {}, key72),
            with(entry(u"e"_qs, u"e.example"_qs, u"ada"_qs, u"Jw5#nB1&yH6!pD"_qs), {},
                u"otpauth://totp/e?digits=6"_qs), // no secret
            with(entry(u"f"_qs, u"f.example"_qs, u"ada"_qs, u"Kq2@fV8^tN4!zS"_qs), {},
                u"otpauth://hotp/f?secret="_qs + key160 + u"&counter=3"_qs), // kept, not a finding
        };
        const PasswordHealth::Report report = PasswordHealth::assess(entries, {});
        QCOMPARE(report.entries.size(), 6);
        const auto reuse = [&](int i) {
            const PasswordHealth::EntryHealth &h = report.entries[i];
            return std::tuple(h.sharedWith, h.earlierOfOthers, h.reused());
        };
        // Reuse of an earlier password is charged to the entry that uses it now. Entry b is
        // reported for holding a's earlier password, while a itself stays without a finding, and
        // c's return to its own earlier password counts for nobody.
        QCOMPARE(reuse(0), std::tuple(0, 0, false));
        QCOMPARE(reuse(1), std::tuple(0, 1, true));
        QCOMPARE(reuse(2), std::tuple(0, 0, false));
        using PasswordHealth::OtpFinding;
        const auto otp
            = [&](int i) { return std::pair(report.entries[i].otp, report.entries[i].otpKeyBits); };
        // An entry without a one-time code reports 0 bits together with None, so 0 bits alone must
        // not be read as a weak key.
        QCOMPARE(otp(0), std::pair(OtpFinding::None, 0));
        QCOMPARE(otp(1), std::pair(OtpFinding::None, 160));
        QCOMPARE(otp(2), std::pair(OtpFinding::None, 80));
        QCOMPARE(otp(3), std::pair(OtpFinding::Weak, 72));
        // Only the finding is compared, because a secret that cannot be read gives no meaningful
        // key length; the error text must be there to tell the user why.
        QCOMPARE(otp(4).first, OtpFinding::Malformed);
        QVERIFY(!report.entries[4].otpError.isEmpty());
        QCOMPARE(otp(5), std::pair(OtpFinding::None, 160));
        // b is the one reused entry, d and e are the two one-time code problems, and those three
        // entries make up withFindings. The counter-based code in f adds nothing.
        QCOMPARE(report.reused, 1);
        QCOMPARE(report.otpProblems, 2);
        QCOMPARE(report.withFindings, 3);
    }

    void breachCheckSendsOnlyThePrefix()
    {
        FixtureHttpServer server;
        const auto [breachedPrefix, breachedSuffix] = BreachCheck::prefixAndSuffix(u"password"_qs);
        // The halves are compared joined together, so this line fixes the hash and its upper case
        // but not where it is split. That the prefix has five digits is checked further down on
        // the requests themselves.
        QCOMPARE(breachedPrefix + breachedSuffix, QByteArray("5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8"));
        const auto [paddedPrefix, paddedSuffix] = BreachCheck::prefixAndSuffix(u"Hq8%tN3@wB6*pR"_qs);
        // The handler tells the cases apart by the end of the request target, where the prefix
        // stands. The prefixes and suffixes are captured by copy, so the handler holds its own
        // values whenever it is called.
        server.handle(u"/range/"_qs,
            [&, breachedPrefix, breachedSuffix, paddedPrefix, paddedSuffix](const QString &target) {
                // Lower-case suffixes, and one of ours listed as padding: count 0 means not seen.
                if (target.endsWith(QString::fromLatin1(breachedPrefix)))
                    return FixtureHttpServer::Response {
                        200, "text/plain", rangeAnswer({{breachedSuffix.toLower(), 9659365}}), {}};
                if (target.endsWith(QString::fromLatin1(paddedPrefix)))
                    return FixtureHttpServer::Response {
                        200, "text/plain", rangeAnswer({{paddedSuffix, 0}}), {}};
                return FixtureHttpServer::Response {200, "text/plain", rangeAnswer({}), {}};
            });
        // Four entries hold three different passwords, e and f being the same. Progress and
        // requests therefore count to 3, while the outcome has a count for each of the four ids.
        const QList<std::pair<QString, QString>> passwords {{u"e"_qs, u"password"_qs},
            {u"f"_qs, u"password"_qs}, {u"g"_qs, u"Hq8%tN3@wB6*pR"_qs}, {u"b"_qs, u"v9#Lq2!mZx7&Kd"_qs}};
        qsizetype lastDone = 0;
        // The address without its last slash: it is added.
        const BreachCheck::Outcome outcome = syncWait(BreachCheck::check(
            QUrl(server.base() + u"/range"_qs), passwords, {}, [&](qsizetype done, qsizetype total) {
                // A failing QCOMPARE returns from this callback only, not from the test. lastDone
                // then keeps its old value, and the check runs on to its end.
                QCOMPARE(total, 3);
                lastDone = done;
            }));
        QVERIFY(outcome.complete());
        QCOMPARE(outcome.unchecked, 0);
        QCOMPARE(outcome.counts.value(u"e"_qs), 9659365);
        QCOMPARE(outcome.counts.value(u"f"_qs), 9659365);
        // The default of -1 separates an id that was checked and not seen, which reads 0, from an
        // id missing from the outcome. Without it both would read 0 and a skipped entry would
        // pass.
        QCOMPARE(outcome.counts.value(u"g"_qs, -1), 0);
        QCOMPARE(outcome.counts.value(u"b"_qs, -1), 0);
        QCOMPARE(lastDone, 3);

        // One request per prefix (the same password twice asks once), each naming five hex
        // digits and nothing more, with the padding asked for.
        QCOMPARE(server.requests().size(), 3);
        // The anchors at both ends matter: a sixth digit, a query or a longer path after the
        // prefix makes the match fail.
        const QRegularExpression onlyPrefix(u"^/range/[0-9A-F]{5}$"_qs);
        for (const QString &target : server.requests())
            QVERIFY2(onlyPrefix.match(target).hasMatch(), qPrintable(target));
        for (const QByteArray &head : server.heads()) {
            // The leading line break ties the match to the start of a header line, so the same
            // words inside another header's value do not count.
            QVERIFY2(head.contains("\r\nAdd-Padding: true"), head.constData());
            for (const auto &[id, password] : passwords) {
                const auto [prefix, suffix] = BreachCheck::prefixAndSuffix(password);
                QVERIFY(!head.contains(password.toUtf8()));
                // The first eight digits of the suffix are enough to notice a partial leak as well
                // as a whole one. The head is raised to upper case because the suffix is in upper
                // case and a leak might not be.
                QVERIFY(!head.toUpper().contains(suffix.left(8)));
            }
        }
    }

    // Whatever keeps an answer from coming, the check says so and counts nothing as safe.
    void breachCheckFailuresAreReported_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("nobody listening") << u"closed"_qs << u"could not be reached"_qs;
        QTest::newRow("never answers") << u"hang"_qs << u"could not be reached"_qs;
        QTest::newRow("server error") << u"503"_qs << u"answered HTTP 503"_qs;
        QTest::newRow("not a range answer") << u"html"_qs << u"not a list of suffixes"_qs;
        QTest::newRow("an empty answer") << u"empty"_qs << u"empty answer"_qs;
    }
    void breachCheckFailuresAreReported()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        FixtureHttpServer server;
        QString base = server.base();
        if (kind == u"closed"_qs) {
            // Port 0 lets the system pick a free port. The socket closes at the end of this block,
            // after the port was read, which leaves an address on which nobody listens.
            QTcpServer unused;
            unused.listen(QHostAddress::LocalHost, 0);
            base = u"http://127.0.0.1:%1"_qs.arg(unused.serverPort());
        }
        // The kind is captured by copy and picks the answer. The last return serves the "html"
        // row; the "closed" row never gets here, as its address points to another port.
        server.handle(u"/range/"_qs, [kind](const QString &) {
            if (kind == u"hang"_qs)
                return FixtureHttpServer::Response {200, {}, {}, {}, true};
            if (kind == u"503"_qs)
                return FixtureHttpServer::Response {503, "text/plain", "busy", {}};
            // A lone line ending is a body that holds no suffix. It must count as a failure,
            // because taken as a valid list it would make every password look unseen.
            if (kind == u"empty"_qs)
                return FixtureHttpServer::Response {200, "text/plain", "\r\n", {}};
            return FixtureHttpServer::Response {200, "text/html", "<html>maintenance</html>", {}};
        });
        BreachCheck::Limits limits;
        // The short limit is what ends the "hang" row, where no answer ever arrives.
        limits.timeout = 300ms;
        const BreachCheck::Outcome outcome = syncWait(BreachCheck::check(QUrl(base + u"/range/"_qs),
            {{u"a"_qs, u"one"_qs}, {u"b"_qs, u"two"_qs}, {u"c"_qs, u"one"_qs}}, limits));
        QVERIFY(!outcome.complete());
        QVERIFY2(outcome.error->contains(message), qPrintable(*outcome.error));
        // Unchecked counts entries and not different passwords: a and c share "one", so two
        // passwords give 3. The empty counts show that a failed lookup leaves no 0 behind that
        // could be taken for "not seen".
        QCOMPARE(outcome.unchecked, 3);
        QVERIFY(outcome.counts.isEmpty());
    }

    // No more requests are out at once than the limit allows; once answers stop coming, no
    // more are sent (each would only wait out its time limit); a caller that stops wanting the
    // check stops it before its next request.
    void breachCheckBoundsItsRequests()
    {
        FixtureHttpServer server;
        server.handle(u"/range/"_qs, [](const QString &) {
            return FixtureHttpServer::Response {200, {}, {}, {}, true};
        });
        BreachCheck::Limits limits;
        // Twelve different passwords against three places leave nine waiting, so a fourth request
        // would show up at once if the limit were not kept.
        limits.concurrent = 3;
        limits.timeout = 1500ms;
        QList<std::pair<QString, QString>> passwords;
        for (int i = 0; i < 12; ++i)
            passwords.append({QString::number(i), u"password %1"_qs.arg(i)});
        // The task is not awaited yet when the requests are counted, so the check has to start on
        // being called. qWait keeps the event loop turning meanwhile, and 700 ms lies well inside
        // the 1500 ms limit, so no place can have been freed by a timeout.
        auto task = BreachCheck::check(QUrl(server.base() + u"/range/"_qs), passwords, limits);
        QTest::qWait(700); // well within the first requests' time limit
        QCOMPARE(server.requests().size(), 3);
        const BreachCheck::Outcome outcome = syncWait(std::move(task));
        QCOMPARE(outcome.unchecked, 12);
        QVERIFY(outcome.error->contains(u"could not be reached"_qs));
        // Still 3 after the whole check: the timeouts freed three places, yet none of the nine
        // waiting passwords was sent, though all twelve count as unchecked.
        QCOMPARE(server.requests().size(), 3);

        // The record starts afresh, so the 4 requests expected at the end belong to the second run
        // alone.
        server.clear();
        server.handle(u"/range/"_qs, [](const QString &) {
            return FixtureHttpServer::Response {
                200, "text/plain", "0000000000000000000000000000000000A:0\r\n", {}};
        });
        int asked = 0;
        // With one request at a time the question whether to go on is put once before each. The
        // answers are yes for calls 1 to 4 and no for the fifth, which gives exactly 4 counts and
        // leaves 8 of the 12 unchecked.
        limits.concurrent = 1;
        const BreachCheck::Outcome stopped = syncWait(BreachCheck::check(
            QUrl(server.base() + u"/range/"_qs), passwords, limits, {}, [&] { return ++asked <= 4; }));
        QCOMPARE(stopped.counts.size(), 4);
        QCOMPARE(stopped.unchecked, 8);
        QCOMPARE(*stopped.error, u"the breach check was stopped"_qs);
        QCOMPARE(server.requests().size(), 4);
    }

    // A service that drips its answers a byte at a time, or answers each prefix slowly, holds
    // the check no longer than its time limits: each request has its own wall clock, which the
    // bytes trickling in do not restart, and the whole check one more. What is not answered by
    // then is counted unchecked, and the check says the service did not answer.
    void breachCheckEndsByItsDeadline_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("passwords");
        // The durations in the rows must be written in ms: the literal 1000ms has exactly this
        // column's type, while 1s would be of another type and not fit the column.
        QTest::addColumn<std::chrono::milliseconds>("requestLimit");
        QTest::addColumn<std::chrono::milliseconds>("checkLimit");
        QTest::addColumn<QString>("message");
        // In every row one limit is far shorter than the other, so the message shows which clock
        // ended the check.
        QTest::newRow("answers dripped from the status line on")
            << u"drip"_qs << 3 << 1000ms << 60000ms << u"could not be reached"_qs;
        QTest::newRow("bodies dripped after a prompt head")
            << u"drip body"_qs << 3 << 1000ms << 60000ms << u"could not be reached"_qs;
        // Forty answers of 300 ms, two at a time, need about 6 seconds, four times the 1500 ms
        // allowed for the check. No single answer comes near its own limit of 5000 ms.
        QTest::newRow("each answer prompt enough, all of them too slow")
            << u"slow"_qs << 40 << 5000ms << 1500ms << u"could not answer in time"_qs;
        QTest::newRow("the check's time runs out inside a dripped answer")
            << u"drip body"_qs << 3 << 60000ms << 1500ms << u"could not answer in time"_qs;
    }
    void breachCheckEndsByItsDeadline()
    {
        QFETCH(QString, kind);
        QFETCH(int, passwords);
        QFETCH(std::chrono::milliseconds, requestLimit);
        QFETCH(std::chrono::milliseconds, checkLimit);
        QFETCH(QString, message);
        FixtureHttpServer server;
        server.handle(u"/range/"_qs, [kind](const QString &) {
            // Three whole lines of decoys: a well-formed answer, once it is all there.
            FixtureHttpServer::Response answer {200, "text/plain", rangeAnswer({}).left(3 * 39), {}};
            if (kind == u"slow"_qs)
                return answer.delayed(300ms);
            // The second argument is true only for "drip body", where the head arrives promptly
            // and just the body trickles.
            return answer.dripped(200ms, kind == u"drip body"_qs);
        });
        QList<std::pair<QString, QString>> list;
        for (int i = 0; i < passwords; ++i)
            list.append({QString::number(i), u"password %1"_qs.arg(i)});
        BreachCheck::Limits limits;
        limits.concurrent = 2;
        limits.timeout = requestLimit;
        limits.deadline = checkLimit;
        QElapsedTimer clock;
        clock.start();
        const BreachCheck::Outcome outcome
            = syncWait(BreachCheck::check(QUrl(server.base() + u"/range/"_qs), list, limits));
        // Three times the shorter limit gives 3000 or 4500 ms. That leaves room for a busy machine
        // and still lies below the 6 seconds or more the answers would need in full.
        const auto bound = std::min(requestLimit, checkLimit) * 3;
        QVERIFY2(clock.elapsed() < bound.count(), qPrintable(u"%1 ms"_qs.arg(clock.elapsed())));
        QVERIFY(!outcome.complete());
        QVERIFY2(outcome.error->contains(message), qPrintable(*outcome.error));
        QVERIFY(outcome.unchecked > 0);
        // Every password has its own id here, so answered and unchecked must add up to the whole
        // list: nothing is lost or counted twice when the time runs out midway.
        QCOMPARE(outcome.unchecked + outcome.counts.size(), passwords);
    }

    // The rows fix the rule for a custom address: https to a named host, or plain http to this
    // machine only. A query is refused because the prefix is added to the end of the path.
    void breachServiceAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("usable");
        QTest::newRow("the public service") << u"https://api.pwnedpasswords.com/range/"_qs << true;
        QTest::newRow("a mirror on this machine") << u"http://127.0.0.1:8080/range/"_qs << true;
        QTest::newRow("plain http elsewhere") << u"http://mirror.example/range/"_qs << false;
        QTest::newRow("another scheme") << u"ftp://mirror.example/range/"_qs << false;
        QTest::newRow("a query") << u"https://mirror.example/range?p="_qs << false;
        QTest::newRow("no host") << u"https:///range/"_qs << false;
    }
    void breachServiceAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, usable);
        // checkAddress returns a value when it objects and nothing when the address will do, hence
        // the negation.
        QCOMPARE(!BreachCheck::checkAddress(QUrl(address)).has_value(), usable);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestPasswordHealth)
#include "tst_password_health.moc"

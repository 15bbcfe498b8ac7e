// SPDX-License-Identifier: GPL-3.0-or-later
// One-time codes: the published known answers (RFC 6238 appendix B, RFC 4226 appendix D, Steam),
// what is read and what is refused with which message, the canonical URI and its round trip,
// and the same codes as Debian's oathtool, an independent implementation, at the same instants.
#include "providers/otp/otp_setup.h"
#include "support/log_capture.h"
#include "support/test_main.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace {

// The seeds of RFC 6238 appendix A: "1234567890" repeated to 20, 32 and 64 bytes, in Base32
// (the 32-byte one padded as RFC 4648 writes it, the 64-byte one without its padding).
const QString kSeed20 = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"_qs;
// 32 bytes are 256 bits, which take 52 symbols of 5 bits; four = fill the last group of eight, 56
// characters in all.
const QString kSeed32 = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA===="_qs;
// 64 bytes are 512 bits, which take 103 symbols; the one = that would complete the last group is
// left off.
const QString kSeed64
    = u"GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNA"_qs;
// 16 symbols, two whole groups, so 10 bytes and no padding. refused() also searches the messages
// and the log for this very text.
const QString kSecret = u"JBFHX9CSUMMI2IFV"_qs;

// Reads a text the test takes to be valid. The QVERIFY family leaves with a bare return and cannot
// be used in a function that returns a value, so a refusal ends the whole run through qFatal, with
// the parser's message.
OtpSetup parsed(const QString &text)
{
    QString error;
    const std::optional<OtpSetup> setup = OtpSetup::parse(text, &error);
    if (!setup)
        qFatal("refused: %s", qPrintable(error));
    return *setup;
}

} // namespace

// Most tests follow one path: a text goes through OtpSetup::parse(), the setup is asked for its
// codes at fixed times, and toUri() is parsed again to show that nothing was lost on the way. No
// state is shared between the tests, so they can run alone or in any order.
class TestOtpSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each line of the table becomes three rows, one for each algorithm with the seed of its own
    // length.
    void rfc6238_data()
    {
        QTest::addColumn<QString>("algorithm");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");

        // The codes are strings because a leading zero belongs to the code, as in 07081804. The
        // times 1111111109 and 1111111111 lie on either side of a step, since 30 * 37037037 =
        // 1111111110, and 20000000000 does not fit in 32 bits.
        const struct {
            qint64 time;
            const char *sha1, *sha256, *sha512;
        } table[] = {
            {59, "94287082", "46119246", "90693936"},
            {1111111109, "07081804", "68084774", "25091201"},
            {1111111111, "14050471", "67062674", "99943326"},
            {1234567890, "89005924", "91819424", "93441116"},
            {2000000000, "69279037", "90698825", "38618901"},
            {20000000000, "65353130", "77737706", "47863826"},
        };
        for (const auto &row : table) {
            QTest::addRow("SHA1 at %lld", row.time)
                << u"SHA1"_qs << kSeed20 << row.time << QString::fromLatin1(row.sha1);
            // The algorithm is spelt in another case for each of the three, so the rows also show
            // that its case does not matter.
            QTest::addRow("SHA256 at %lld", row.time)
                << u"sha256"_qs << kSeed32 << row.time << QString::fromLatin1(row.sha256);
            QTest::addRow("SHA512 at %lld", row.time)
                << u"Sha512"_qs << kSeed64 << row.time << QString::fromLatin1(row.sha512);
        }
    }

    void rfc6238()
    {
        QFETCH(QString, algorithm);
        QFETCH(QString, seed);
        QFETCH(qint64, time);
        QFETCH(QString, code);
        // The published codes have 8 digits, while a URI that says nothing gets 6, so the number
        // is given here.
        const OtpSetup setup = parsed(
            u"otpauth://totp/RFC:6238?secret=%1&algorithm=%2&digits=8&period=30"_qs.arg(seed, algorithm));
        QCOMPARE(setup.code(time), code);
        // The length is that of the decoded key: neither the padding of the 32-byte seed nor its
        // absence on the 64-byte one may change the number of bytes.
        QCOMPARE(setup.keyLength(), seed == kSeed20 ? 20 : seed == kSeed32 ? 32 : 64);
        // The same code from the canonical URI written back.
        QCOMPARE(parsed(setup.toUri()).code(time), code);
    }

    // RFC 4226 appendix D: the dynamic truncation of HMAC-SHA-1 for the counters 0 to 9.
    void rfc4226()
    {
        // A hotp address without a counter is refused, so one is given, but codeAtCounter() takes
        // its own counter and ignores it.
        const OtpSetup setup = parsed(u"otpauth://hotp/RFC:4226?secret=%1&counter=0"_qs.arg(kSeed20));
        // Counter 1 ties this list to the time-based one: time 59 with a period of 30 is step 59 /
        // 30 = 1, and 287082 is the last six digits of its SHA1 code 94287082.
        const QStringList codes {u"755224"_qs, u"287082"_qs, u"359152"_qs, u"969429"_qs, u"338314"_qs,
            u"254676"_qs, u"287922"_qs, u"162583"_qs, u"399871"_qs, u"520489"_qs};
        for (quint64 counter = 0; counter < 10; ++counter)
            QCOMPARE(setup.codeAtCounter(counter), codes[static_cast<qsizetype>(counter)]);
    }

    // Published by Steam's own client libraries' tests: the key "1234567890abcdefghij", and a
    // revoked account's shared secret (Base64 CHBFdSqFhRY9Wdyo1dIOMsmKUFg=), here in Base32.
    void steam_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QString>("code");
        QTest::newRow("steam:// address")
            << u"steam://GEZDGNBVGY3TQOJQMFRGGZDFMZTWQ2LK"_qs << qint64(1469184207) << u"P2QJN"_qs;
        // The same key and time as the row before, in lower case and as an otpauth address: both
        // spellings must give the same code.
        QTest::newRow("encoder=steam")
            << u"otpauth://totp/Steam:ada?secret=gezdgnbvgy3tqojqmfrggzdfmztwq2lk&issuer=Steam&encoder=steam"_qs
            << qint64(1469184207) << u"P2QJN"_qs;
        QTest::newRow("second account")
            << u"steam://BBYEK5JKQWCRMPKZ3SUNLUQOGLEYUUCY"_qs << qint64(1655569846) << u"K4X5X"_qs;
        // The label is empty and digits=6 is given, yet the code has five characters: with the
        // Steam encoder the length is fixed.
        QTest::newRow("second account, a year on, digits ignored")
            << u"otpauth://totp/?secret=BBYEK5JKQWCRMPKZ3SUNLUQOGLEYUUCY&encoder=Steam&digits=6"_qs
            << qint64(1656569918) << u"3NH2G"_qs;
    }

    void steam()
    {
        QFETCH(QString, text);
        QFETCH(qint64, time);
        QFETCH(QString, code);
        const OtpSetup setup = parsed(text);
        QCOMPARE(setup.encoder(), OtpSetup::Encoder::Steam);
        QCOMPARE(setup.digits(), 5);
        QCOMPARE(setup.code(time), code);
        // A five-character code is shown in one piece, without a gap.
        QCOMPARE(OtpSetup::grouped(code), code);
        QVERIFY(setup.toUri().contains(u"&digits=5&period=30&encoder=steam"_qs));
        QCOMPARE(parsed(setup.toUri()).code(time), code);
    }

    // What is read, and the canonical URI it is written back as.
    void accepted_data()
    {
        // The issuer and account columns hold decoded text, while uri holds the canonical form:
        // the secret in upper case without padding or blanks, then issuer, algorithm, digits,
        // period and encoder, then the unknown parameters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("uri");

        QTest::newRow("bare secret, lower case, grouped, in blanks")
            << u"  jbsw y3dp ehpk 3pxp \n"_qs << QString() << QString()
            << u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30"_qs;
        // Five symbols hold 25 bits, three bytes and one spare bit. Three = complete the group of
        // eight on input, and the canonical form drops them.
        QTest::newRow("bare secret with its padding")
            << u"MFRGG==="_qs << QString() << QString()
            << u"otpauth://totp/?secret=MFRGG&algorithm=SHA1&digits=6&period=30"_qs;
        QTest::newRow("issuer in label and parameter")
            << u"otpauth://totp/ACME%20Co:john.doe@email.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co&algorithm=SHA1&digits=6&period=30"_qs
            << u"ACME Co"_qs << u"john.doe@email.com"_qs
            << u"otpauth://totp/ACME%20Co:john.doe@email.com?secret=JBFHX9CSUMMI2IFV&issuer=ACME%20Co&algorithm=SHA1&digits=6&period=30"_qs;
        // An encoded colon divides the label just as a plain one does. The issuer came from the
        // label alone, so no issuer parameter is added on writing.
        QTest::newRow("issuer in label alone, blanks after its colon, encoded colon")
            << u"otpauth://totp/Example%3A%20%20alice?secret=JBFHX9CSUMMI2IFV"_qs << u"Example"_qs
            << u"alice"_qs
            << u"otpauth://totp/Example:alice?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30"_qs;
        // A plus sign is a plus sign here, not a blank as in web forms. It is written back as %2B,
        // so readers that follow the form rule get it right too.
        QTest::newRow("issuer parameter alone, upper-case scheme and type, any order")
            << u"OTPAUTH://TOTP/alice?period=60&Digits=8&issuer=B%C3%BCcher+Co&algorithm=sha512&secret=jbakq3syrdoz7pza"_qs
            << u"Bücher+Co"_qs << u"alice"_qs
            << u"otpauth://totp/alice?secret=JBFHX9CSUMMI2IFV&issuer=B%C3%BCcher%2BCo&algorithm=SHA512&digits=8&period=60"_qs;
        QTest::newRow("no label at all, seven digits, shortest period")
            << u"otpauth://totp?secret=JBFHX9CSUMMI2IFV&digits=7&period=1"_qs << QString() << QString()
            << u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=7&period=1"_qs;
        // Only the first colon divides the label: "a" is the issuer and "b:c/d" the account, whose
        // own colon and slash are written encoded.
        QTest::newRow("longest period, a colon and a slash in the account")
            << u"otpauth://totp/a:b:c/d?secret=JBFHX9CSUMMI2IFV&period=120"_qs << u"a"_qs << u"b:c/d"_qs
            << u"otpauth://totp/a:b%3Ac%2Fd?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=120"_qs;
        // The leading colon has to survive. As an encoded colon divides too, a label written as
        // mail%3Aada would read back with "mail" as the issuer and "ada" as the account.
        QTest::newRow("an empty issuer part before an account with an encoded colon")
            << u"otpauth://totp/:%20mail%3Aada?secret=JBFHX9CSUMMI2IFV"_qs << QString() << u"mail:ada"_qs
            << u"otpauth://totp/:mail%3Aada?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30"_qs;
        // The known parameters move to the front and the others follow. The empty piece between &&
        // is dropped, and lock may come twice, which a known parameter may not.
        QTest::newRow("unknown parameters kept as written, in their order")
            << u"otpauth://totp/x?image=https%3A%2F%2Fexample.com%2Fa.png&secret=JBFHX9CSUMMI2IFV&flag&lock=1&lock=2&&color=%E2%9C%93"_qs
            << QString() << u"x"_qs
            << u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&algorithm=SHA1&digits=6&period=30&image=https%3A%2F%2Fexample.com%2Fa.png&flag&lock=1&lock=2&color=%E2%9C%93"_qs;
        // The escapes are decoded first, giving "MFRG G===", and only then do the blank and the
        // padding go.
        QTest::newRow("secret with percent-encoded padding and blanks")
            << u"otpauth://totp/x?secret=MFRG%20G%3D%3D%3D"_qs << QString() << u"x"_qs
            << u"otpauth://totp/x?secret=MFRGG&algorithm=SHA1&digits=6&period=30"_qs;
        // The scheme alone implies the issuer, the encoder and the five digits; there is no label
        // to take an account from.
        QTest::newRow("steam:// names Steam")
            << u"steam://JBFHX9CSUMMI2IFV"_qs << u"Steam"_qs << QString()
            << u"otpauth://totp/?secret=JBFHX9CSUMMI2IFV&issuer=Steam&algorithm=SHA1&digits=5&period=30&encoder=steam"_qs;
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(QString, issuer);
        QFETCH(QString, account);
        QFETCH(QString, uri);
        // A marker text, to show below that a successful parse leaves the caller's message alone.
        QString error = u"unchanged"_qs;
        const std::optional<OtpSetup> setup = OtpSetup::parse(text, &error);
        if (!setup)
            QFAIL(qPrintable(error));
        QCOMPARE(error, u"unchanged"_qs);
        QCOMPARE(setup->kind(), OtpSetup::Kind::Totp);
        QVERIFY(setup->showsCodes());
        QVERIFY(setup->notice().isEmpty());
        QCOMPARE(setup->issuer(), issuer);
        QCOMPARE(setup->account(), account);
        QCOMPARE(setup->toUri(), uri);

        // The canonical URI reads back as the same setup and writes itself again unchanged.
        const OtpSetup again = parsed(uri);
        // Writing the canonical form again must change nothing, otherwise a stored URI would drift
        // with each save.
        QCOMPARE(again.toUri(), uri);
        QCOMPARE(again.issuer(), issuer);
        QCOMPARE(again.account(), account);
        QCOMPARE(again.unknownParameters(), setup->unknownParameters());
        // The epoch, a time of ten digits and one past the signed 32-bit range: equal codes show
        // that key, algorithm, digits and period all came through.
        for (const qint64 time : {qint64(0), qint64(1765000000), qint64(4102444800)})
            QCOMPARE(again.code(time), setup->code(time));
    }

    // The parameters are chosen so that decoding and encoding them again would show: the
    // lower-case %3a, the bare plus, and "empty=" next to "flag", which differ only in the equals
    // sign.
    void unknownParametersVerbatim()
    {
        const OtpSetup setup = parsed(
            u"otpauth://totp/x?secret=JBFHX9CSUMMI2IFV&image=https%3a%2F%2Fexample.com&Tag=a+b&empty=&flag&note=a b\u00A0c"_qs);
        // A blank, which a URI cannot hold, is kept percent-encoded: at the end of the URI written
        // back it would be trimmed away.
        QCOMPARE(setup.unknownParameters(),
            QStringList({u"image=https%3a%2F%2Fexample.com"_qs, u"Tag=a+b"_qs, u"empty="_qs, u"flag"_qs,
                u"note=a%20b%C2%A0c"_qs}));
        QVERIFY(setup.toUri().endsWith(
            u"&image=https%3a%2F%2Fexample.com&Tag=a+b&empty=&flag&note=a%20b%C2%A0c"_qs));
        // The second reading must find the escapes as they are; encoding them once more would turn
        // %20 into %2520.
        QCOMPARE(parsed(setup.toUri()).unknownParameters(), setup.unknownParameters());
    }

    // A counter-based URI is kept exactly as given; it gives no code on screen and says why.
    void hotpKeptAsGiven()
    {
        // The lower-case secret, the capital in Issuer and the needless escape %7E would each be
        // altered by canonical writing, so the comparison with toUri() below shows that the text
        // itself is kept.
        const QString uri
            = u"otpauth://hotp/Example:ada?secret=jbakq3syrdoz7pza&counter=42&Issuer=Example&x=%7E"_qs;
        // Blanks around the address are not part of it and are gone from toUri().
        const OtpSetup setup = parsed(u"  "_qs + uri + u"\n"_qs);
        QCOMPARE(setup.kind(), OtpSetup::Kind::Hotp);
        QCOMPARE(setup.counter(), quint64(42));
        QCOMPARE(setup.issuer(), u"Example"_qs);
        QVERIFY(!setup.showsCodes());
        // The empty code is how a caller sees that there is nothing to show; codeAtCounter() still
        // works for such a setup, as rfc4226() relies on.
        QCOMPARE(setup.code(1765000000), QString());
        QCOMPARE(setup.notice(), u"This counter-based (HOTP) code is kept, but its codes are not shown"_qs);
        QCOMPARE(setup.toUri(), uri);
        // Setting a label must not cause a rewrite of the kept text either.
        QCOMPARE(setup.withLabel(u"other"_qs, u"bob"_qs).toUri(), uri);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        // For a field without content; text that looks like an address of some other kind gets
        // notCode instead.
        const QString enter = u"Enter an otpauth:// address, a steam:// address or a Base32 secret"_qs;
        const QString notCode
            = u"This is not a one-time code: enter an otpauth:// address, a steam:// address or a Base32 secret"_qs;
        const QString notBase32
            = u"The secret is not Base32: it may hold only the letters A to Z and the digits 2 to 7, with = at its end"_qs;
        const QString cutShort
            = u"The secret is cut short: its last group of Base32 characters is incomplete"_qs;
        const QString noSecret = u"The address has no secret"_qs;
        const QString escape = u"The address holds a % that is not followed by two hexadecimal digits"_qs;
        // Ends in a valid secret, so that a row can append the one parameter it is about and
        // nothing else is wrong with the address.
        const QString base = u"otpauth://totp/Example:ada?secret=JBFHX9CSUMMI2IFV"_qs;

        QTest::newRow("empty") << QString() << enter;
        QTest::newRow("blank") << u" \t\n"_qs << enter;
        // One past the limit. The length is looked at before the secret: 4097 symbols are 512
        // groups and one over, which would otherwise be reported as cut short.
        QTest::newRow("too long") << QString(4097, u'A')
                                  << u"The one-time code is longer than 4096 characters"_qs;
        // The limit holds for the canonical form too. About 2000 characters come in, but each é is
        // written as %C3%A9, six characters, which makes more than 12000; such a URI could not be
        // read back.
        QTest::newRow("too long once written back") << u"otpauth://totp/%1?secret=JBFHX9CSUMMI2IFV"_qs.arg(
            QString(2000, u'\u00E9')) << u"The one-time code is longer than 4096 characters"_qs;
        QTest::newRow("a web address") << u"https://example.com/?secret=JBFHX9CSUMMI2IFV"_qs << notCode;
        QTest::newRow("otpauth without slashes") << u"otpauth:totp/x?secret=JBFHX9CSUMMI2IFV"_qs << notCode;
        QTest::newRow("unknown type") << u"otpauth://motp/x?secret=JBFHX9CSUMMI2IFV"_qs
                                      << u"The code type \"motp\" is not supported: use totp or hotp"_qs;
        QTest::newRow("no type") << u"otpauth:///x?secret=JBFHX9CSUMMI2IFV"_qs
                                 << u"The code type \"\" is not supported: use totp or hotp"_qs;
        QTest::newRow("no query") << u"otpauth://totp/Example:ada"_qs << noSecret;
        QTest::newRow("empty secret") << u"otpauth://totp/Example:ada?secret=&issuer=Example"_qs << noSecret;
        // The escapes decode to two blanks, and blanks are dropped from a secret, so nothing is
        // left.
        QTest::newRow("secret of blanks") << u"otpauth://totp/x?secret=%20%20"_qs << noSecret;
        QTest::newRow("steam:// without secret") << u"steam://"_qs << noSecret;
        QTest::newRow("digit 1 in the secret") << u"otpauth://totp/x?secret=JBRUF4RFHVWA9RB8"_qs << notBase32;
        QTest::newRow("digit 0 in a bare secret") << u"JBFOG6WZCWVN0LLL8"_qs << notBase32;
        // Text without a scheme is taken as a bare secret, so a stray word is answered with the
        // Base32 message.
        QTest::newRow("a word") << u"hello!"_qs << notBase32;
        QTest::newRow("non-ASCII letter") << u"JBSWY3DPÉHPK3PXP"_qs << notBase32;
        QTest::newRow("padding alone") << u"===="_qs << notBase32;
        // Padding may be left off, but where it is given it must complete the group exactly: MFRGG
        // needs three =, so two here and four in the next row are both refused.
        QTest::newRow("padding too short") << u"MFRGG=="_qs << notBase32;
        QTest::newRow("padding too long") << u"MFRGG===="_qs << notBase32;
        // Eight symbols already make a whole group, so any = after them is one too many.
        QTest::newRow("padding on a whole group") << u"JBSWY3DP========"_qs << notBase32;
        QTest::newRow("symbols after padding") << u"MF=RGG=="_qs << notBase32;
        // Symbols left over after whole groups can only be 2, 4, 5 or 7. With 1, 3 or 6 over, 5,
        // 15 or 30 bits, the last symbol adds no whole byte, so something is missing. The three
        // rows have 9, 11 and 14 symbols.
        QTest::newRow("one symbol over") << u"JBSWY3DPE"_qs << cutShort;
        QTest::newRow("three symbols over") << u"JBSWY3DPEHP"_qs << cutShort;
        QTest::newRow("six symbols over") << u"JBSWY3DPEHPK3P"_qs << cutShort;
        QTest::newRow("MD5") << base + u"&algorithm=MD5"_qs
                             << u"The algorithm \"MD5\" is not supported: use SHA1, SHA256 or SHA512"_qs;
        QTest::newRow("SHA-1 spelt with a dash")
            << base + u"&algorithm=SHA-1"_qs
            << u"The algorithm \"SHA-1\" is not supported: use SHA1, SHA256 or SHA512"_qs;
        // Five digits belong to the Steam encoder alone; an address that does not name it cannot
        // ask for them.
        QTest::newRow("five digits") << base + u"&digits=5"_qs
                                     << u"The number of digits must be 6 to 8, not \"5\""_qs;
        QTest::newRow("nine digits") << base + u"&digits=9"_qs
                                     << u"The number of digits must be 6 to 8, not \"9\""_qs;
        QTest::newRow("digits not a number")
            << base + u"&digits=six"_qs << u"The number of digits must be 6 to 8, not \"six\""_qs;
        // A parameter without a value counts as given and empty, so it is refused and does not
        // fall back to the default of 6.
        QTest::newRow("digits empty")
            << base + u"&digits"_qs << u"The number of digits must be 6 to 8, not \"\""_qs;
        QTest::newRow("period 0")
            << base + u"&period=0"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"0\""_qs;
        QTest::newRow("period 121")
            << base + u"&period=121"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"121\""_qs;
        QTest::newRow("period negative")
            << base + u"&period=-30"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"-30\""_qs;
        QTest::newRow("period a fraction")
            << base + u"&period=30.5"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"30.5\""_qs;
        // The escape decodes to a plus sign; the number must consist of digits only, even though
        // +30 is a number in range.
        QTest::newRow("period with a sign")
            << base + u"&period=%2B30"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"+30\""_qs;
        // A quoted value is cut after 24 characters and ends in an ellipsis, so a long input
        // cannot swell the message.
        QTest::newRow("a long value shown cut short")
            << base + u"&period=123456789012345678901234567890"_qs
            << u"The period must be a whole number of seconds from 1 to 120, not \"123456789012345678901234…\""_qs;
        // Parameter names are compared without regard to case. The message names the second one as
        // it was typed and leaves out its value, which is a secret.
        QTest::newRow("secret twice, in another case")
            << base + u"&Secret=MFRGG"_qs << u"The parameter \"Secret\" is given twice"_qs;
        QTest::newRow("issuer twice")
            << base + u"&issuer=a&issuer=b"_qs << u"The parameter \"issuer\" is given twice"_qs;
        QTest::newRow("bad escape in the label")
            << u"otpauth://totp/Ex%ZZ?secret=JBFHX9CSUMMI2IFV"_qs << escape;
        QTest::newRow("escape cut off at the end") << base + u"&issuer=Ex%4"_qs << escape;
        // The escape is looked at before the alphabet, so the answer is about the % sign and not
        // about Base32.
        QTest::newRow("bad escape in the secret")
            << u"otpauth://totp/x?secret=JBSWY3DP%G1HPK3PXP"_qs << escape;
        // The escapes are well formed, but the bytes FF and FE never occur in UTF-8.
        QTest::newRow("label not UTF-8") << u"otpauth://totp/%FF%FE?secret=JBFHX9CSUMMI2IFV"_qs
                                         << u"The address holds characters that are not UTF-8"_qs;
        QTest::newRow("unknown encoder") << base + u"&encoder=blizzard"_qs
                                         << u"The encoder \"blizzard\" is not supported: only steam is"_qs;
        // The value decodes to the bell character. The message shows U+FFFD in its place, so
        // quoting the input brings no control character to the screen or a terminal.
        QTest::newRow("control character shown replaced")
            << base + u"&algorithm=%07"_qs
            << u"The algorithm \"\uFFFD\" is not supported: use SHA1, SHA256 or SHA512"_qs;
        QTest::newRow("hotp without counter") << u"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV"_qs
                                              << u"A counter-based (hotp) address must give its counter"_qs;
        QTest::newRow("hotp counter negative") << u"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=-1"_qs
                                               << u"The counter must be a whole number, not \"-1\""_qs;
        // This is 2 to the power of 64, one more than the largest unsigned 64-bit number; it must
        // be refused and not become 0.
        QTest::newRow("hotp counter past 64 bits")
            << u"otpauth://hotp/x?secret=JBFHX9CSUMMI2IFV&counter=18446744073709551616"_qs
            << u"The counter must be a whole number, not \"18446744073709551616\""_qs;
    }

    // Each malformed text gets its own message, nothing is returned, and neither the message nor
    // the log holds the secret.
    void refused()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        // Set up before the first parse, so that whatever it logs is caught.
        LogCapture log;
        QString error;
        QVERIFY(!OtpSetup::parse(text, &error));
        QCOMPARE(error, message);
        // This matters most for the rows built on base, where the secret is good and another
        // parameter is refused.
        QVERIFY(!error.contains(kSecret));
        QVERIFY(!log.contains(kSecret));
        QVERIFY(!OtpSetup::parse(text)); // and without a place for the message
    }

    void secondsLeft()
    {
        // A bare secret carries no settings, so this also pins the defaults: 30 seconds, six
        // digits, SHA1.
        const OtpSetup thirty = parsed(kSecret);
        QCOMPARE(thirty.period(), 30);
        QCOMPARE(thirty.digits(), 6);
        QCOMPARE(thirty.algorithm(), OtpSetup::Algorithm::Sha1);
        // The count runs from the full period down to 1 and never shows 0: at second 30 the next
        // period has begun and it is 30 again.
        QCOMPARE(thirty.secondsLeft(0), 30);
        QCOMPARE(thirty.secondsLeft(29), 1);
        QCOMPARE(thirty.secondsLeft(30), 30);
        // 60 * 29416667, so a period of 30 seconds and one of 60 both begin here.
        const qint64 start = 1765000020; // a whole number of minutes
        QCOMPARE(thirty.secondsLeft(start + 1), 29);
        // The code stays through a period and changes at its end.
        QCOMPARE(thirty.code(start + 29), thirty.code(start));
        // Neighbouring codes could be equal by chance, but key and time are fixed, so this
        // comparison comes out the same on each run.
        QVERIFY(thirty.code(start + 30) != thirty.code(start + 29));
        // Only the secret is put in lower case: toLower() makes a copy, and the address is
        // prepended to that copy.
        const OtpSetup minute = parsed(kSecret.toLower().prepend(u"otpauth://totp/x?period=60&secret="_qs));
        QCOMPARE(minute.secondsLeft(start + 40), 20);
        QCOMPARE(minute.code(start + 59), minute.code(start));
        // A code depends on the counter, not on the period that led to it: start + 60 is counter
        // 29416668 for the one-minute setup, so the 30-second setup with the same key gives the
        // same code for that counter.
        QCOMPARE(minute.code(start + 60), thirty.codeAtCounter(static_cast<quint64>(start / 60 + 1)));
    }

    void grouped_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        // The gap falls at half the length, rounded down: 6 gives 3 and 3, 7 gives 3 and 4, 8
        // gives 4 and 4.
        QTest::newRow("six") << u"123456"_qs << u"123 456"_qs;
        QTest::newRow("seven") << u"1234567"_qs << u"123 4567"_qs;
        QTest::newRow("eight") << u"12345678"_qs << u"1234 5678"_qs;
        QTest::newRow("Steam's five") << u"P2QJN"_qs << u"P2QJN"_qs;
        QTest::newRow("none") << QString() << QString();
    }

    void grouped()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(OtpSetup::grouped(code), shown);
    }

    // An export of a bare secret names the entry; a setup with a label of its own keeps it.
    void withLabel()
    {
        // The setup has neither issuer nor account, so both are filled in, and the issuer goes
        // into the label and into the parameter.
        QCOMPARE(parsed(kSecret).withLabel(u"example.com"_qs, u"ada@example.com"_qs).toUri(),
            u"otpauth://totp/example.com:ada@example.com?secret=JBFHX9CSUMMI2IFV&issuer=example.com&algorithm=SHA1&digits=6&period=30"_qs);
        QCOMPARE(
            parsed(u"steam://JBFHX9CSUMMI2IFV"_qs).withLabel(u"store.steampowered.com"_qs, u"ada"_qs).toUri(),
            u"otpauth://totp/Steam:ada?secret=JBFHX9CSUMMI2IFV&issuer=Steam&algorithm=SHA1&digits=5&period=30&encoder=steam"_qs);
        const QString own
            = u"otpauth://totp/Bank:ada?secret=JBFHX9CSUMMI2IFV&issuer=Bank&algorithm=SHA1&digits=6&period=30"_qs;
        QCOMPARE(parsed(own).withLabel(u"example.com"_qs, u"bob"_qs).toUri(), own);
    }

    // Debian's oathtool computes the same codes at the same instants, for each algorithm, length
    // and period, over keys of several lengths (the secret goes to it on standard input).
    void sameAsOathtool()
    {
        // The tool is optional on a developer's machine: without it the test is skipped and does
        // not fail.
        const QString oathtool = QStandardPaths::findExecutable(u"oathtool"_qs);
        if (oathtool.isEmpty())
            QSKIP("oathtool is missing: scripts/install-deps installs Debian's oathtool");
        // The "-" among the arguments makes oathtool read the key from standard input, which keeps
        // it out of the process list, where command lines can be seen.
        const auto run = [&oathtool](const QStringList &arguments, const QString &secret) {
            QProcess process;
            process.start(oathtool, arguments);
            process.write(secret.toLatin1() + '\n');
            // Ends the input, so that the tool does not wait for a further key.
            process.closeWriteChannel();
            // A lambda that returns a value cannot use QVERIFY, so trouble is only logged here;
            // the output then does not match and the caller's QCOMPARE fails, with this line to
            // explain it.
            if (!process.waitForFinished(10000) || process.exitCode() != 0)
                qWarning().noquote() << "oathtool" << arguments << process.readAllStandardError();
            return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
        };

        // A fixed seed gives the same keys and the same random times on each run; only "now"
        // differs.
        QRandomGenerator random(39);
        const QString alphabet = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"_qs;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        int compared = 0;
        // All four are multiples of eight symbols, so no padding is needed. The 65-byte key is
        // longer than the 64-byte block of SHA1 and SHA256, for which HMAC must hash the key
        // first.
        for (const int symbols : {16, 32, 56, 104}) { // 10, 20, 35 and 65 bytes
            QString secret;
            for (int i = 0; i < symbols; ++i)
                secret += alphabet[random.bounded(32)];
            for (const char *algorithm : {"SHA1", "SHA256", "SHA512"}) {
                for (const int digits : {6, 8}) {
                    // Tied to the digits and not looped over, which covers a period other than the
                    // default without doubling the number of processes started.
                    const int period = digits == 6 ? 30 : 45;
                    const OtpSetup setup
                        = parsed(u"otpauth://totp/x?secret=%1&algorithm=%2&digits=%3&period=%4"_qs
                                     .arg(secret, QString::fromLatin1(algorithm))
                                     .arg(digits)
                                     .arg(period));
                    // The bound is a double because 4102444800 is more than an int can hold; the
                    // cast drops the fraction, as codes are asked for by whole seconds.
                    for (const qint64 time : {now, static_cast<qint64>(random.bounded(4102444800.0))}) {
                        // The instant is passed to the tool, so both sides work from the same
                        // second even if the clock moves on between the calls.
                        const QString theirs
                            = run({u"--totp=%1"_qs.arg(QString::fromLatin1(algorithm)),
                                      u"--digits=%1"_qs.arg(digits), u"--time-step-size=%1s"_qs.arg(period),
                                      u"--now=@%1"_qs.arg(time), u"--base32"_qs, u"-"_qs},
                                secret);
                        QCOMPARE(setup.code(time), theirs);
                        ++compared;
                    }
                }
            }
            const OtpSetup counted = parsed(u"otpauth://hotp/x?secret=%1&counter=0"_qs.arg(secret));
            // Shifting by one bit keeps the counter below 2 to the power of 63, so it also fits a
            // signed 64-bit number.
            const quint64 counter = random.generate64() >> 1;
            QCOMPARE(counted.codeAtCounter(counter),
                run({u"--hotp"_qs, u"--counter=%1"_qs.arg(counter), u"--base32"_qs, u"-"_qs}, secret));
        }
        // Four key lengths, three algorithms, two digit counts and two times make 48. The
        // counter-based comparisons are not counted; the sum shows that no loop was cut short.
        QCOMPARE(compared, 4 * 3 * 2 * 2);
    }
};

QUILLBOX_TEST_GUILESS_MAIN(TestOtpSetup)
#include "tst_otp_setup.moc"

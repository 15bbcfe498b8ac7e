// SPDX-License-Identifier: GPL-3.0-or-later
#include "providers/otp/otp_setup.h"

#include "platform/crypto/cipher.h"

#include <QCoreApplication>
#include <QStringDecoder>
#include <QUrl>

#include <array>
#include <openssl/evp.h>
#include <openssl/hmac.h>

// The key, and for a counter-based setup the text it came in, which holds it too.
struct OtpSetup::Secret {
    // The raw decoded bytes that codeAtCounter() uses as the HMAC key; toUri() turns them back
    // into Base32.
    QByteArray key;
    // Filled by parse() for hotp alone, and handed back by toUri() as it was entered, trimmed. It
    // stays empty for every other setup.
    QString text;

    // Not copyable, so that copies of an OtpSetup share one Secret through their shared pointer,
    // and the key is wiped once, when the last of them lets go.
    Secret() = default;
    Secret(const Secret &) = delete;
    Secret &operator=(const Secret &) = delete;
    ~Secret()
    {
        Crypto::wipe(key);
        Crypto::wipe(text);
    }
};

namespace {

// Each message is marked with QT_TRANSLATE_NOOP, so that lupdate finds it in the OtpSetup context.
const char *const kEmpty
    = QT_TRANSLATE_NOOP("OtpSetup", "Enter an otpauth:// address, a steam:// address or a Base32 secret");
const char *const kTooLong = QT_TRANSLATE_NOOP("OtpSetup", "The one-time code is longer than %1 characters");
const char *const kNotSetup = QT_TRANSLATE_NOOP("OtpSetup",
    "This is not a one-time code: enter an otpauth:// address, a steam:// address or a Base32 secret");
const char *const kBadType
    = QT_TRANSLATE_NOOP("OtpSetup", "The code type \"%1\" is not supported: use totp or hotp");
const char *const kBadEscape
    = QT_TRANSLATE_NOOP("OtpSetup", "The address holds a % that is not followed by two hexadecimal digits");
const char *const kNotUtf8 = QT_TRANSLATE_NOOP("OtpSetup", "The address holds characters that are not UTF-8");
const char *const kTwice = QT_TRANSLATE_NOOP("OtpSetup", "The parameter \"%1\" is given twice");
const char *const kNoSecret = QT_TRANSLATE_NOOP("OtpSetup", "The address has no secret");
const char *const kBadSecret = QT_TRANSLATE_NOOP("OtpSetup",
    "The secret is not Base32: it may hold only the letters A to Z and the digits 2 to 7, with = at its end");
const char *const kShortSecret = QT_TRANSLATE_NOOP(
    "OtpSetup", "The secret is cut short: its last group of Base32 characters is incomplete");
const char *const kBadAlgorithm
    = QT_TRANSLATE_NOOP("OtpSetup", "The algorithm \"%1\" is not supported: use SHA1, SHA256 or SHA512");
const char *const kBadDigits
    = QT_TRANSLATE_NOOP("OtpSetup", "The number of digits must be %1 to %2, not \"%3\"");
const char *const kBadPeriod
    = QT_TRANSLATE_NOOP("OtpSetup", "The period must be a whole number of seconds from %1 to %2, not \"%3\"");
const char *const kBadCounter
    = QT_TRANSLATE_NOOP("OtpSetup", "The counter must be a whole number, not \"%1\"");
const char *const kNoCounter
    = QT_TRANSLATE_NOOP("OtpSetup", "A counter-based (hotp) address must give its counter");
const char *const kBadEncoder
    = QT_TRANSLATE_NOOP("OtpSetup", "The encoder \"%1\" is not supported: only steam is");

// Indexed by remainder in codeAtCounter(), so both the order and the count of 26 characters decide
// which code comes out.
const QString kSteamAlphabet = QStringLiteral("23456789BCDFGHJKMNPQRTVWXY");
// The position of a character is its five-bit value: A is 0, Z is 25, 2 is 26 and 7 is 31.
// base32Decoded() computes the same mapping by arithmetic, so the two must agree.
constexpr char kBase32Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

// Looked up at the moment of refusal, because the constants above hold only the untranslated
// source text.
QString translated(const char *message)
{
    return QCoreApplication::translate("OtpSetup", message);
}

// A refusal, thrown inside parse() and caught there.
struct Refused {
    QString message;
};

// Throws rather than returns, so helpers several calls deep can end a parse. Callers that hold
// secret bytes must wipe them before or while this passes through.
[[noreturn]] void refuse(const char *message)
{
    throw Refused {translated(message)};
}

// A value shown in a message: cut short, its control characters replaced. Never the secret.
QString quoted(QStringView value)
{
    constexpr qsizetype kShown = 24;
    QString shown = value.left(kShown).toString();
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    if (value.size() > kShown)
        shown += QChar(0x2026);
    return shown;
}

// Gives 0 to 15, or -1 for anything else, which percentDecoded() relies on to tell a bad escape
// from a zero digit.
int hexValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// RFC 3986 percent-decoding into the bytes meant (other characters as UTF-8); a % without two
// hexadecimal digits is refused. Literal '+' stays a plus.
QByteArray percentDecoded(QStringView text)
{
    QByteArray bytes;
    // Three bytes for each UTF-16 unit is the most UTF-8 can need (a surrogate pair takes four for
    // its two units), so the array never grows and leaves no unwiped copy of a secret behind.
    bytes.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == '%') {
            // The bounds check covers both digits at once, so "%4" at the end of the text is
            // refused without reading past it. "%2F" gives 2 and 15, hence the byte 47.
            const int high = i + 2 < text.size() ? hexValue(text[i + 1].unicode()) : -1;
            const int low = high >= 0 ? hexValue(text[i + 2].unicode()) : -1;
            if (low < 0) {
                // The bytes gathered so far may be part of a secret, and refuse() does not return.
                Crypto::wipe(bytes);
                refuse(kBadEscape);
            }
            bytes.append(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c < 0x80) {
            bytes.append(static_cast<char>(c));
        } else {
            // A run of non-ASCII characters is converted as a whole, since converting one unit at
            // a time would tear surrogate pairs apart. The inner loop stops on the last unit of
            // the run and the outer one steps past it.
            const qsizetype run = i;
            while (i + 1 < text.size() && text[i + 1].unicode() >= 0x80)
                ++i;
            bytes.append(text.mid(run, i - run + 1).toUtf8());
        }
    }
    return bytes;
}

QString decodedText(QStringView text)
{
    const QByteArray bytes = percentDecoded(text);
    // Stateless makes a sequence cut off at the end an error instead of something held for a next
    // call: "%C3" alone is refused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is stored in the QString, so hasError() means something
    // only after this line.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        refuse(kNotUtf8);
    return decoded;
}

// RFC 4648 Base32 in either case, blanks ignored, "=" padding optional but whole when given.
QByteArray base32Decoded(QByteArrayView text)
{
    // The first pass checks and counts, the second decodes. This way the key is allocated once at
    // its exact size, and nothing is decoded from text that will be refused.
    qsizetype symbols = 0;
    qsizetype padding = 0;
    for (const char c : text) {
        if (c == ' ')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        // A symbol after the first "=" is refused too, so padding can stand only at the end.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if ((!letter && (c < '2' || c > '7')) || padding > 0)
            refuse(kBadSecret);
        ++symbols;
    }
    // Padding with no symbols is malformed, while an empty or all-blank text counts as no secret
    // given.
    if (symbols == 0)
        refuse(padding > 0 ? kBadSecret : kNoSecret);
    // The padding each length of the last group needs; 1, 3 and 6 symbols are no whole bytes.
    constexpr std::array<int, 8> kPadding {0, -1, 6, -1, 4, 3, -1, 1};
    // Five symbols carry 25 bits, three whole bytes, and need three "=" to fill the group of
    // eight. Two symbols carry one byte and need six.
    const int needed = kPadding[static_cast<std::size_t>(symbols % 8)];
    if (needed < 0)
        refuse(kShortSecret);
    if (padding != 0 && padding != needed)
        refuse(kBadSecret);

    // Rounded down to whole bytes: "MZXW6" has 5 symbols, 25 bits, so 3 bytes, and the bit left
    // over is dropped.
    QByteArray key(symbols * 5 / 8, '\0');
    quint32 buffer = 0;
    int bits = 0;
    qsizetype out = 0;
    for (const char c : text) {
        if (c == ' ' || c == '=')
            continue;
        // Clearing bit 0x20 turns a lower-case letter into its capital: "b" (0x62) becomes "B"
        // (0x42) and gives 1. The first pass has already ruled out everything but letters and 2 to
        // 7.
        const int value = (c >= '2' && c <= '7') ? c - '2' + 26 : (c & ~0x20) - 'A';
        // At most 7 bits wait from before and 5 are added, so 16 bits are enough and older ones
        // may be cut off.
        buffer = ((buffer << 5) | static_cast<quint32>(value)) & 0xffffU;
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            key[out++] = static_cast<char>((buffer >> bits) & 0xffU);
        }
    }
    buffer = 0;
    return key;
}

QString base32Encoded(const QByteArray &key)
{
    QString text;
    // The number of symbols rounded up, so that the text holding the secret is not reallocated
    // while it grows: 20 bytes give 32 symbols, 3 bytes give 5.
    text.reserve((key.size() * 8 + 4) / 5);
    quint32 buffer = 0;
    int bits = 0;
    for (const char byte : key) {
        buffer = ((buffer << 8) | static_cast<quint8>(byte)) & 0xffffU;
        bits += 8;
        // One byte can complete two symbols: with 4 bits waiting, 8 more make 12, which is two
        // symbols and 2 bits over.
        while (bits >= 5) {
            bits -= 5;
            text += QLatin1Char(kBase32Alphabet[(buffer >> bits) & 0x1fU]);
        }
    }
    // The last bits are filled up with zeros on the right. One byte gives a first symbol and 3
    // bits over, shifted left by 2. No "=" is written, which base32Decoded() accepts.
    if (bits > 0)
        text += QLatin1Char(kBase32Alphabet[(buffer << (5 - bits)) & 0x1fU]);
    buffer = 0;
    return text;
}

// Decodes the secret from its text and wipes every copy made on the way.
QByteArray secretFrom(QStringView text, bool percentEncoded)
{
    // Text typed without a scheme is not percent-decoded, so a "%" in it is refused as not Base32.
    QByteArray ascii = percentEncoded ? percentDecoded(text) : text.toUtf8();
    try {
        QByteArray key = base32Decoded(ascii);
        Crypto::wipe(ascii);
        return key;
    } catch (...) {
        Crypto::wipe(ascii);
        throw;
    }
}

// A number of decimal digits alone (no sign, no blanks) that fits in 64 bits.
std::optional<quint64> wholeNumber(QStringView text)
{
    // The largest 64-bit number, 18446744073709551615, has 20 digits. Longer texts are refused
    // even if they only add leading zeros.
    bool ok = !text.isEmpty() && text.size() <= 20;
    // Checked by hand because toULongLong() would also take a sign or surrounding blanks. It still
    // catches a 20-digit number that is too large, through `ok`.
    for (const QChar c : text)
        ok = ok && c >= u'0' && c <= u'9';
    const quint64 value = ok ? text.toULongLong(&ok) : 0;
    return ok ? std::optional(value) : std::nullopt;
}

// A whole number from `low` to `high`, or the refusal `message` (bounds and text its arguments).
int numberIn(QStringView text, int low, int high, const char *message)
{
    const std::optional<quint64> value = wholeNumber(text);
    // The bounds must not be negative, as the cast would make them huge. The user's text is the
    // last argument filled in, so that a "%1" inside it is not taken for a place marker.
    if (!value || *value < static_cast<quint64>(low) || *value > static_cast<quint64>(high))
        throw Refused {translated(message).arg(low).arg(high).arg(quoted(text))};
    return static_cast<int>(*value);
}

// An unknown parameter as written, but for blanks and control characters, which a URI cannot
// hold as they are: percent-encoded, so that a trimmed copy of the URI still holds them.
QString keptParameter(QStringView piece)
{
    QString kept;
    kept.reserve(piece.size());
    for (const QChar c : piece) {
        // Existing escapes pass through untouched, since "%" is neither a blank nor a control
        // character; they are not encoded a second time.
        if (!c.isSpace() && c.category() != QChar::Other_Control) {
            kept += c;
            continue;
        }
        // Each UTF-8 byte becomes its own escape: a tab gives "%09" and a no-break space "%C2%A0".
        for (const char byte : QString(c).toUtf8()) // blanks and controls are never surrogates
            kept += QStringLiteral("%%1").arg(static_cast<quint8>(byte), 2, 16, QLatin1Char('0')).toUpper();
    }
    return kept;
}

QString encodedPart(const QString &text)
{
    // "&", "=", ":" and "%" are escaped, so a name holding them cannot end its parameter or split
    // the label. "@" is left readable for accounts that are mail addresses.
    return QString::fromLatin1(QUrl::toPercentEncoding(text, "@"));
}

QString algorithmName(OtpSetup::Algorithm algorithm)
{
    switch (algorithm) {
    case OtpSetup::Algorithm::Sha256:
        return QStringLiteral("SHA256");
    case OtpSetup::Algorithm::Sha512:
        return QStringLiteral("SHA512");
    case OtpSetup::Algorithm::Sha1:
        break;
    }
    return QStringLiteral("SHA1");
}

bool startsWith(QStringView text, QLatin1String prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

} // namespace

std::optional<OtpSetup> OtpSetup::parse(QStringView text, QString *error)
{
    const QStringView trimmed = text.trimmed();
    try {
        if (trimmed.isEmpty())
            refuse(kEmpty);
        // Measured before anything is decoded, which bounds the work and memory of all that
        // follows.
        if (trimmed.size() > kMaxLength)
            throw Refused {translated(kTooLong).arg(kMaxLength)};
        OtpSetup setup;
        // Held outside the setup until it is complete; if a step below throws, its destructor
        // wipes whatever key was already stored.
        auto secret = std::make_shared<Secret>();
        const QLatin1String otpauth("otpauth://");
        const QLatin1String steam("steam://");
        if (startsWith(trimmed, steam)) {
            secret->key = secretFrom(trimmed.mid(steam.size()), true);
            setup.m_encoder = Encoder::Steam;
            setup.m_issuer = QStringLiteral("Steam");
        } else if (startsWith(trimmed, otpauth)) {
            setup.readUri(trimmed.mid(otpauth.size()), *secret);
            // Copied from the view into a buffer of its own, which the Secret can wipe without
            // touching the caller's text.
            if (setup.m_kind == Kind::Hotp)
                secret->text = QString(trimmed.data(), trimmed.size());
        } else if (trimmed.contains(u':')) {
            // A colon is no Base32 character, so this is an address of some other scheme, and
            // saying so helps more than a complaint about the secret.
            refuse(kNotSetup);
        } else {
            secret->key = secretFrom(trimmed, false);
        }
        // Must come before toUri(), which reads the key or the text through m_secret.
        setup.m_secret = std::move(secret);
        // Percent-encoding may lengthen a label: what is written back must read again.
        QString written = setup.toUri();
        // One "é" in a label is written back as "%C3%A9", six characters for one, so text within
        // the limit can be over it once rewritten.
        const bool tooLong = written.size() > kMaxLength;
        Crypto::wipe(written);
        if (tooLong)
            throw Refused {translated(kTooLong).arg(kMaxLength)};
        return setup;
    } catch (const Refused &refusal) {
        if (error)
            *error = refusal.message;
        return std::nullopt;
    }
}

void OtpSetup::readUri(QStringView rest, Secret &secret)
{
    const qsizetype queryStart = rest.indexOf(u'?');
    const QStringView path = queryStart < 0 ? rest : rest.left(queryStart);
    const QStringView query = queryStart < 0 ? QStringView() : rest.mid(queryStart + 1);
    const qsizetype slash = path.indexOf(u'/');
    const QStringView type = slash < 0 ? path : path.left(slash);
    if (type.compare(u"totp", Qt::CaseInsensitive) == 0)
        m_kind = Kind::Totp;
    else if (type.compare(u"hotp", Qt::CaseInsensitive) == 0)
        m_kind = Kind::Hotp;
    else
        throw Refused {translated(kBadType).arg(quoted(type))};

    // Decoded before the colon is looked for, so "Shop%3Ame" splits just as "Shop:me" does.
    const QString label = slash < 0 ? QString() : decodedText(path.mid(slash + 1));
    const qsizetype colon = label.indexOf(u':');
    if (colon >= 0) {
        m_labelIssuer = label.left(colon);
        // Only the account is trimmed: "Shop:%20me" gives "Shop" and "me". Later colons stay in
        // the account.
        m_account = label.mid(colon + 1).trimmed();
    } else {
        m_account = label;
    }

    // The known parameters by name (in any case), each at most once; the rest kept as written.
    static const std::array<QLatin1String, 7> kKnown {QLatin1String("secret"), QLatin1String("issuer"),
        QLatin1String("algorithm"), QLatin1String("digits"), QLatin1String("period"),
        QLatin1String("counter"), QLatin1String("encoder")};
    // Each slot belongs to the name at the same index in kKnown, and an empty optional means not
    // given. The views point into the caller's text.
    std::array<std::optional<QStringView>, kKnown.size()> values;
    for (const QStringView piece : query.tokenize(u'&')) {
        if (piece.isEmpty())
            continue;
        // Only the first "=" separates, so the padding of "secret=MZXW6===" stays in the value. A
        // name without "=" counts as given with an empty value.
        const qsizetype equals = piece.indexOf(u'=');
        const QStringView name = equals < 0 ? piece : piece.left(equals);
        const QStringView value = equals < 0 ? QStringView() : piece.mid(equals + 1);
        std::size_t known = 0;
        while (known < kKnown.size() && name.compare(kKnown[known], Qt::CaseInsensitive) != 0)
            ++known;
        if (known == kKnown.size()) {
            m_unknown.append(keptParameter(piece));
            continue;
        }
        if (values[known])
            throw Refused {translated(kTwice).arg(quoted(name))};
        values[known] = value;
    }
    // Bound by position: these names must stay in the order of kKnown, or values would silently
    // change places.
    const auto &[secretText, issuer, algorithm, digits, period, counter, encoder] = values;

    if (!secretText)
        refuse(kNoSecret);
    secret.key = secretFrom(*secretText, true);
    if (issuer)
        m_issuer = decodedText(*issuer);
    if (algorithm) {
        const QString name = decodedText(*algorithm);
        if (name.compare(u"SHA1", Qt::CaseInsensitive) == 0)
            m_algorithm = Algorithm::Sha1;
        else if (name.compare(u"SHA256", Qt::CaseInsensitive) == 0)
            m_algorithm = Algorithm::Sha256;
        else if (name.compare(u"SHA512", Qt::CaseInsensitive) == 0)
            m_algorithm = Algorithm::Sha512;
        else
            throw Refused {translated(kBadAlgorithm).arg(quoted(name))};
    }
    // Read before digits, which count only when the encoder is not steam.
    if (encoder) {
        if (decodedText(*encoder).compare(u"steam", Qt::CaseInsensitive) != 0)
            throw Refused {translated(kBadEncoder).arg(quoted(*encoder))};
        m_encoder = Encoder::Steam; // always five characters, whatever digits says
    }
    // For steam the parameter is not even checked, so an odd number of digits there does not
    // refuse the address.
    if (digits && m_encoder == Encoder::Digits)
        m_digits = numberIn(decodedText(*digits), kMinDigits, kMaxDigits, kBadDigits);
    if (period)
        m_period = numberIn(decodedText(*period), kMinPeriod, kMaxPeriod, kBadPeriod);
    // A counter is checked wherever it is given, but only hotp has to have one.
    if (counter) {
        const QString number = decodedText(*counter);
        const std::optional<quint64> value = wholeNumber(number);
        if (!value)
            throw Refused {translated(kBadCounter).arg(quoted(number))};
        m_counter = *value;
    } else if (m_kind == Kind::Hotp)
        refuse(kNoCounter);
}

qsizetype OtpSetup::keyLength() const
{
    return m_secret ? m_secret->key.size() : 0;
}

QString OtpSetup::notice() const
{
    if (m_kind == Kind::Totp)
        return {};
    return QCoreApplication::translate(
        "OtpSetup", "This counter-based (HOTP) code is kept, but its codes are not shown");
}

QString OtpSetup::code(qint64 unixSeconds) const
{
    if (m_kind != Kind::Totp)
        return {};
    // With a period of 30, second 59 falls in step 1 and second 60 starts step 2. Times before
    // 1970 all use step 0, as a negative number would wrap to a huge counter.
    return codeAtCounter(unixSeconds < 0 ? 0 : static_cast<quint64>(unixSeconds / m_period));
}

int OtpSetup::secondsLeft(qint64 unixSeconds) const
{
    // The second remainder brings negative times into range: -1 with a period of 30 gives 29, so 1
    // second is left. The result runs from 1 to the period and is never 0: second 60 gives 30.
    const qint64 into = ((unixSeconds % m_period) + m_period) % m_period;
    return static_cast<int>(m_period - into);
}

// Computes the code for one counter value. It needs m_secret to be set, as parse() does.
QString OtpSetup::codeAtCounter(quint64 counter) const
{
    std::array<unsigned char, 8> message {};
    // The counter goes in as eight bytes, highest first, whatever the machine's byte order:
    // counter 1 sets only the last byte.
    for (std::size_t i = 0; i < message.size(); ++i)
        message[message.size() - 1 - i] = static_cast<unsigned char>((counter >> (8 * i)) & 0xffU);
    const EVP_MD *digest = m_algorithm == Algorithm::Sha512 ? EVP_sha512()
        : m_algorithm == Algorithm::Sha256                  ? EVP_sha256()
                                                            : EVP_sha1();
    // Room for the largest digest; `size` then tells how many bytes the chosen one wrote, and the
    // offset is taken from the last of those, not from the end of the array.
    QByteArray mac(EVP_MAX_MD_SIZE, '\0');
    unsigned int size = 0;
    const QByteArray &key = m_secret->key;
    if (!HMAC(digest, key.constData(), static_cast<int>(key.size()), message.data(), message.size(),
            reinterpret_cast<unsigned char *>(mac.data()), &size)
        || size < 20)
        qFatal("HMAC is not available from OpenSSL");

    // RFC 4226 section 5.3: four bytes at the offset the last byte's low nibble gives.
    const auto byte = [&mac](unsigned int at) { return static_cast<quint32>(static_cast<quint8>(mac[at])); };
    // The offset is at most 15, so the last byte read is at 18, inside the 20 bytes that SHA-1,
    // the shortest digest here, gives.
    const unsigned int offset = byte(size - 1) & 0x0fU;
    // The top bit is cleared, leaving a 31-bit number that reads the same signed or unsigned.
    quint32 binary = ((byte(offset) & 0x7fU) << 24) | (byte(offset + 1) << 16) | (byte(offset + 2) << 8)
        | byte(offset + 3);
    Crypto::wipe(mac);

    QString code;
    if (m_encoder == Encoder::Steam) {
        // The remainders are written lowest first, unlike decimal digits: 27 gives 1, then 1, then
        // zeros, so the code starts "33" and goes on with "2".
        const auto base = static_cast<quint32>(kSteamAlphabet.size());
        for (int i = 0; i < kSteamLength; ++i) {
            code += kSteamAlphabet[static_cast<qsizetype>(binary % base)];
            binary /= base;
        }
    } else {
        // Ten to the ninth is the largest power of ten that fits in 32 bits, so m_digits must not
        // go above 9.
        quint32 modulus = 1;
        for (int i = 0; i < m_digits; ++i)
            modulus *= 10;
        // Leading zeros belong to the code: 2000000042 with six digits is "000042", not "42".
        code = QStringLiteral("%1").arg(binary % modulus, m_digits, 10, QLatin1Char('0'));
    }
    return code;
}

QString OtpSetup::grouped(QStringView code)
{
    // Too short to split, which also lets the empty code of a counter-based setup through
    // unchanged.
    if (code.size() < kMinDigits)
        return code.toString();
    // With an odd length the second group is the longer one: seven digits become "123 4567".
    const qsizetype first = code.size() / 2;
    QString grouped = code.left(first).toString();
    grouped += u' ';
    grouped += code.mid(first);
    return grouped;
}

// Writes the setup as an address that parse() reads back. The result holds the secret, so whoever
// calls this has a copy to look after; parse() wipes the one it makes for measuring.
QString OtpSetup::toUri() const
{
    if (m_kind == Kind::Hotp) // a deep copy: ours stays the one this setup wipes
        return QString(m_secret->text.constData(), m_secret->text.size());
    // Reserved whole up front, so that no copy of the secret is left behind by a reallocation.
    QString secret = base32Encoded(m_secret->key);
    // An account with a colon of its own keeps the colon before it, even with no issuer there:
    // the first colon, written as it is or encoded, ends the issuer part.
    const bool issuerPart = !m_labelIssuer.isEmpty() || m_account.contains(u':');
    // An account "a:b" without an issuer is written ":a%3Ab". Without the leading colon, readUri()
    // would take "a" for the issuer.
    const QString label
        = issuerPart ? encodedPart(m_labelIssuer) + u':' + encodedPart(m_account) : encodedPart(m_account);
    const QString issuer
        = m_issuer.isEmpty() ? QString() : QStringLiteral("&issuer=") + encodedPart(m_issuer);
    // The 128 covers the fixed names, the algorithm, the two numbers and the encoder. Anything
    // added to the address below must be counted here as well.
    qsizetype size = 128 + label.size() + secret.size() + issuer.size();
    for (const QString &piece : m_unknown)
        size += piece.size() + 1;
    QString uri;
    uri.reserve(size);
    uri += QStringLiteral("otpauth://totp/");
    uri += label;
    uri += QStringLiteral("?secret=");
    uri += secret;
    Crypto::wipe(secret);
    uri += issuer;
    uri += QStringLiteral("&algorithm=");
    uri += algorithmName(m_algorithm);
    // Algorithm, digits and period are written even if the address read did not give them, so the
    // result does not depend on a reader's defaults.
    uri += QStringLiteral("&digits=%1&period=%2").arg(digits()).arg(m_period);
    if (m_encoder == Encoder::Steam)
        uri += QStringLiteral("&encoder=steam");
    // Already in written form from keptParameter(), so they are added as they are; encoding them
    // again would turn "%20" into "%2520".
    for (const QString &piece : m_unknown) {
        uri += u'&';
        uri += piece;
    }
    return uri;
}

OtpSetup OtpSetup::withLabel(const QString &issuer, const QString &account) const
{
    // The copy shares the Secret with this setup; no second copy of the key is made.
    OtpSetup labelled = *this;
    // toUri() gives a counter-based setup back as its original text, so a new label would never
    // reach the written address.
    if (m_kind == Kind::Hotp)
        return labelled;
    const QString own = this->issuer().isEmpty() ? issuer : this->issuer();
    // Filled only when both parts are empty: a label with just an account keeps it, and gets no
    // issuer put before it.
    if (m_labelIssuer.isEmpty() && m_account.isEmpty()) {
        labelled.m_labelIssuer = own;
        labelled.m_account = account;
    }
    // Decided apart from the label, so an address that named its issuer only in the label gains
    // the issuer parameter too.
    if (m_issuer.isEmpty())
        labelled.m_issuer = own;
    return labelled;
}

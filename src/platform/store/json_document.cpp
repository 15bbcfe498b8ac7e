// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/store/json_document.h"

#include "platform/store/document_store.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace {

QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("boolean");
    case QJsonValue::Double:
        return QStringLiteral("double");
    case QJsonValue::Array:
        return QStringLiteral("array");
    case QJsonValue::Object:
        return QStringLiteral("map");
    default:
        return QStringLiteral("unknown");
    }
}

// The general path: Qt's JSON parser, and the value kinds a document may hold. The text goes
// through UTF-16 first, as stored rows always have, so that bytes that are not UTF-8 read as
// U+FFFD rather than hide the document.
ValueMap readWithQt(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QString::fromUtf8(json).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw Failure(ErrorCode::Corrupt, QStringLiteral("a stored document is not a JSON object"));
    ValueMap fields;
    const QJsonObject object = doc.object();
    fields.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isString()) {
            fields.insert(it.key(), value.toString());
        } else if (value.isNull()) {
            fields.insert(it.key(), nullptr);
        } else if (value.isDouble() && value.toVariant().typeId() == QMetaType::LongLong) {
            fields.insert(it.key(), value.toInteger());
        } else if (const std::optional<qint64> whole
            = value.isDouble() ? wholeNumber(value.toDouble()) : std::nullopt) {
            fields.insert(it.key(), *whole); // 12.0, as another client may write a count
        } else {
            fields.insert(it.key(), OtherValue {kindOf(value)});
        }
    }
    return fields;
}

// Reads, fast, the JSON this app writes for a document: an object of strings (standard escapes,
// valid UTF-8), integer literals and nulls. A vault load spends most of its time here, and the
// general parser builds every value twice. Whatever else it meets is "unusual", and the general
// parser then reads the whole text, so that every text reads exactly as the general parser
// reads it, errors included.
class FlatObjectReader
{
public:
    struct Unusual { };

    explicit FlatObjectReader(QByteArrayView json)
        : m_at(json.data())
        , m_end(json.data() + json.size())
    { }

    ValueMap read()
    {
        ValueMap fields;
        fields.reserve(8);
        skipSpace();
        expect('{');
        skipSpace();
        if (peek() == '}') {
            ++m_at;
        } else {
            QString previous;
            bool first = true;
            while (true) {
                skipSpace();
                const QString key = internedKey(string());
                // Qt's parser sorts an object's keys; this one keeps the text's order, so it takes
                // only keys already in order (as written here), ASCII so that both orders agree.
                if (!first && !(previous < key))
                    unusual();
                for (const QChar c : key)
                    if (c.unicode() >= 0x80)
                        unusual();
                previous = key;
                first = false;
                skipSpace();
                expect(':');
                skipSpace();
                fields.insert(key, value());
                skipSpace();
                const char next = take();
                if (next == '}')
                    break;
                if (next != ',')
                    unusual();
            }
        }
        skipSpace();
        if (m_at != m_end)
            unusual();
        return fields;
    }

private:
    [[noreturn]] static void unusual() { throw Unusual {}; }

    char peek() const { return m_at < m_end ? *m_at : '\0'; }

    char take()
    {
        if (m_at >= m_end)
            unusual();
        return *m_at++;
    }

    void expect(char c)
    {
        if (take() != c)
            unusual();
    }

    void skipSpace()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    // Documents of a collection repeat the same keys: the first few dozen distinct keys this
    // thread reads are kept, and every later copy shares one string with them.
    static QString internedKey(const QString &key)
    {
        thread_local QList<QString> seen;
        for (const QString &candidate : std::as_const(seen))
            if (candidate == key)
                return candidate;
        if (seen.size() < 32)
            seen.append(key);
        return key;
    }

    Value value()
    {
        const char c = peek();
        if (c == '"')
            return string();
        if (c == 'n') {
            for (const char *word = "null"; *word; ++word)
                expect(*word);
            return nullptr;
        }
        if (c == '-' || (c >= '0' && c <= '9'))
            return integer();
        unusual();
    }

    // An integer literal that fits 64 bits: "0", or digits not starting with 0, maybe negative.
    qint64 integer()
    {
        const bool negative = peek() == '-';
        if (negative)
            ++m_at;
        quint64 magnitude = 0;
        if (peek() == '0' && !negative) {
            ++m_at;
        } else {
            if (peek() < '1' || peek() > '9')
                unusual();
            while (peek() >= '0' && peek() <= '9') {
                const unsigned digit = static_cast<unsigned>(take() - '0');
                if (magnitude > (std::numeric_limits<quint64>::max() - digit) / 10)
                    unusual();
                magnitude = magnitude * 10 + digit;
            }
        }
        if ((peek() >= '0' && peek() <= '9') || peek() == '.' || peek() == 'e' || peek() == 'E')
            unusual();
        const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                       : quint64(std::numeric_limits<qint64>::max());
        if (magnitude > limit)
            unusual();
        return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
    }

    QString string()
    {
        expect('"');
        const char *start = m_at;
        // The usual case: no escapes, so the bytes are the text.
        while (m_at < m_end && *m_at != '"' && *m_at != '\\' && static_cast<unsigned char>(*m_at) >= 0x20)
            ++m_at;
        if (m_at < m_end && *m_at == '"') {
            const QByteArrayView bytes(start, m_at - start);
            ++m_at;
            return fromValidUtf8(bytes);
        }
        // With escapes, the text is built from the runs between them and what they stand for.
        QString text = fromValidUtf8(QByteArrayView(start, m_at - start));
        const char *run = m_at;
        while (true) {
            const char c = take();
            if (static_cast<unsigned char>(c) < 0x20)
                unusual();
            if (c != '"' && c != '\\')
                continue;
            text += fromValidUtf8(QByteArrayView(run, m_at - 1 - run));
            if (c == '"')
                break;
            switch (take()) {
            case '"':
                text += u'"';
                break;
            case '\\':
                text += u'\\';
                break;
            case '/':
                text += u'/';
                break;
            case 'b':
                text += u'\b';
                break;
            case 'f':
                text += u'\f';
                break;
            case 'n':
                text += u'\n';
                break;
            case 'r':
                text += u'\r';
                break;
            case 't':
                text += u'\t';
                break;
            case 'u':
                unicodeEscape(text);
                break;
            default:
                unusual();
            }
            run = m_at;
        }
        return text;
    }

    // A \u escape: a character, or a surrogate pair in two escapes; a lone surrogate is unusual.
    void unicodeEscape(QString &text)
    {
        const char16_t unit = hex4();
        if (QChar::isLowSurrogate(unit))
            unusual();
        text += QChar(unit);
        if (!QChar::isHighSurrogate(unit))
            return;
        if (take() != '\\' || take() != 'u')
            unusual();
        const char16_t low = hex4();
        if (!QChar::isLowSurrogate(low))
            unusual();
        text += QChar(low);
    }

    char16_t hex4()
    {
        char16_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = take();
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                unusual();
            unit = static_cast<char16_t>(unit * 16 + digit);
        }
        return unit;
    }

    // Well-formed UTF-8 only (no overlong forms, surrogates or code points past U+10FFFF).
    static QString fromValidUtf8(QByteArrayView bytes)
    {
        const auto *at = reinterpret_cast<const unsigned char *>(bytes.data());
        const auto *end = at + bytes.size();
        bool ascii = true;
        while (at < end) {
            const unsigned char lead = *at;
            if (lead < 0x80) {
                ++at;
                continue;
            }
            ascii = false;
            int more;
            char32_t cp;
            if (lead >= 0xC2 && lead <= 0xDF) {
                more = 1;
                cp = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                more = 2;
                cp = lead & 0x0F;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                more = 3;
                cp = lead & 0x07;
            } else {
                unusual();
            }
            if (end - at <= more)
                unusual();
            for (int i = 1; i <= more; ++i) {
                if ((at[i] & 0xC0) != 0x80)
                    unusual();
                cp = (cp << 6) | (at[i] & 0x3F);
            }
            const bool overlong = (more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000);
            if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
                unusual();
            at += more + 1;
        }
        // ASCII, as most fields are, converts a good deal faster as Latin-1, to the same text.
        return ascii ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
    }

    const char *m_at;
    const char *m_end;
};

} // namespace

namespace JsonDocument {

QByteArray toJson(const ValueMap &fields)
{
    QJsonObject object;
    for (const auto &[key, value] : fields) {
        if (const auto *text = std::get_if<QString>(&value))
            object.insert(key, *text);
        else if (const auto *number = std::get_if<qint64>(&value))
            object.insert(key, *number);
        else if (const auto *other = std::get_if<OtherValue>(&value))
            throw Failure(ErrorCode::Failed,
                QStringLiteral("the field \"%1\" holds a %2, which is never written").arg(key, other->kind));
        else
            object.insert(key, QJsonValue::Null);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool &fastReaderEnabled()
{
    static bool enabled = true;
    return enabled;
}

ValueMap fromJson(QByteArrayView json)
{
    if (!fastReaderEnabled())
        return readWithQt(json);
    try {
        return FlatObjectReader(json).read();
    } catch (const FlatObjectReader::Unusual &) {
        return readWithQt(json);
    }
}

} // namespace JsonDocument

// SPDX-License-Identifier: GPL-3.0-or-later
// Reading KeePass 2 XML, as KeePass and KeePassXC export it.

#include "providers/transfer/import_reading.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>

namespace ImportFormats::Reading {

namespace {

// Walks a KeePass XML document once, front to back, and turns each current entry into a Record
// that goes to take() along with whether it lies in the recycle bin. read() dispatches Meta and
// Root, readGroup() recurses through the groups, and readEntry() gathers an entry's parts before
// settling what depends on several of them. They share one cursor, m_xml: an element's reader
// starts on its start tag and returns on the matching end tag, so a loop can find its own end by
// name. Meta has to precede Root for the bin to be recognized. Failures are thrown, so no partial
// result comes back.
class KeePassXmlReader
{
public:
    // Reads the bytes in place, without a copy: they outlive the reader.
    explicit KeePassXmlReader(QByteArrayView bytes)
        : m_xml(QByteArray::fromRawData(bytes.data(), bytes.size()))
    { }

    Parsed read()
    {
        Parsed parsed {.format = Format::KeePassXml};
        bool sawFile = false;
        while (next()) {
            // A document type can only stand before the root element, so this loop is the one
            // place that has to look for it.
            if (m_xml.isDTD())
                fail(QCoreApplication::translate(
                    "ImportFormats", "the file declares a document type (DTD), which is refused"));
            if (!m_xml.isStartElement())
                continue;
            // The first element decides whether this is the right kind of file; Meta and Root are
            // only looked for after it.
            if (!sawFile) {
                if (m_xml.name() != QLatin1StringView("KeePassFile"))
                    fail(QCoreApplication::translate("ImportFormats", "this is not a KeePass XML file"));
                sawFile = true;
            } else if (m_xml.name() == QLatin1StringView("Meta")) {
                readMeta();
            } else if (m_xml.name() == QLatin1StringView("Root")) {
                readGroup(parsed, 0, QString());
            }
        }
        if (!sawFile)
            fail(QCoreApplication::translate("ImportFormats", "this is not a KeePass XML file"));
        return parsed;
    }

private:
    // Moves to the next token; false means the document ended properly. A file cut off in the
    // middle is a parser error and throws here, so the loops waiting for an end tag cannot mistake
    // it for the end of their element.
    bool next()
    {
        if (m_xml.atEnd())
            return false;
        m_xml.readNext();
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return !m_xml.atEnd();
    }

    [[noreturn]] void fail(QString message) const
    {
        // The parser's own messages may end with a full stop, ours don't; chopping it gives both
        // the same form.
        if (message.endsWith(u'.'))
            message.chop(1);
        // The line is where the cursor stands now, which can be past the start of the element at
        // fault. The message is filled in last, so a "%1" inside it stays as it is.
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "line %1: %2").arg(m_xml.lineNumber()).arg(message));
    }

    // Takes the whole text of the current element, including that of elements nested in it, and
    // leaves the cursor on its end tag. readElementText() advances without next(), hence the
    // separate error check.
    QString text()
    {
        QString value = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return value;
    }

    // Passes over the current element with everything in it. Unknown children must go through
    // here: a loop stops at the first end tag bearing its element's name, so a nested element of
    // the same name would otherwise end it early.
    void skip()
    {
        m_xml.skipCurrentElement();
        if (m_xml.hasError())
            fail(m_xml.errorString());
    }

    void readMeta()
    {
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("Meta"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("RecycleBinUUID"))
                m_recycleBin = text();
            else if (m_xml.name() == QLatin1StringView("RecycleBinEnabled"))
                m_recycleBinEnabled = text().compare(QLatin1StringView("false"), Qt::CaseInsensitive) != 0;
            else if (m_xml.name() != QLatin1StringView("MemoryProtection"))
                skip();
        }
    }

    // The children of the element just started (Root or a Group), down the tree. `inBin`
    // counts the recycle bins the current group lies in; a group's UUID and Name come before its
    // entries and subgroups. `path` is the group's place below the root group (whose name is the
    // database's, not a group's), joined with "/": its entries' tag.
    void readGroup(Parsed &parsed, int inBin, const QString &path)
    {
        // Groups nest in groups: a bound keeps a hostile file from exhausting the stack.
        constexpr int kMaxDepth = 100;
        // Root counts as the first level, so 99 groups may nest and the hundredth is refused.
        if (++m_depth > kMaxDepth)
            fail(
                QCoreApplication::translate("ImportFormats", "groups nest more than %1 deep").arg(kMaxDepth));
        // Copied, because name() is a view that changes with the next token, while the loop needs
        // the name until its end tag.
        const QString element = m_xml.name().toString();
        const bool belowRootGroup = m_depth > 2; // Root, then the root group
        // Built from `path`, not from itself, so a second Name would replace the first. In "Work",
        // a group named "Mail" gets "Work/Mail"; the root group keeps an empty path and its
        // entries get no group tag.
        QString here = path;
        while (next() && !(m_xml.isEndElement() && m_xml.name() == element)) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("UUID")) {
                const QString uuid = text();
                // `inBin` is this call's own copy: raising it marks this group's entries and
                // subgroups from here on, but not its siblings. The empty check keeps a group with
                // an empty UUID from matching when Meta named no bin.
                if (m_recycleBinEnabled && !m_recycleBin.isEmpty() && uuid == m_recycleBin)
                    ++inBin;
            } else if (m_xml.name() == QLatin1StringView("Name") && element == QLatin1StringView("Group")) {
                const QString name = text().trimmed();
                if (belowRootGroup && !name.isEmpty())
                    here = path.isEmpty() ? name : path + u'/' + name;
            } else if (m_xml.name() == QLatin1StringView("Group")) {
                readGroup(parsed, inBin, here);
            } else if (m_xml.name() == QLatin1StringView("Entry")) {
                readEntry(parsed, inBin > 0, here);
            } else {
                skip(); // DeletedObjects, Times, an icon...
            }
        }
        --m_depth;
    }

    // One value more of the file's kMaxValues.
    void countValue()
    {
        if (++m_values > kMaxValues)
            fail(QCoreApplication::translate("ImportFormats",
                "the file holds more values (over %1) than an export of %2 entries, the most one import "
                "takes")
                     .arg(QLocale(QLocale::English).toString(kMaxValues),
                         QLocale(QLocale::English).toString(kMaxEntries)));
    }

    // An entry's strings, times and tags as read; its History's versions give only their
    // password and time.
    struct EntryParts {
        Record record;
        QString seed; // the older TOTP Seed / TOTP Settings pair
        QString settings;
        QList<std::pair<QString, QString>> extraUrls; // KP2A_URL, KP2A_URL_1...: key, address
        QSet<QString> tags;
        // Only the number is kept; each attachment later becomes one dropped part.
        int binaries = 0;
    };

    void readEntry(Parsed &parsed, bool inBin, const QString &group)
    {
        EntryParts parts;
        // Taken before any child is read, while the cursor is still at the entry's start tag.
        parts.record.where = lineOf(int(m_xml.lineNumber()));
        QList<EarlierPassword> earlier; // oldest first
        bool tooMany = false;
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("Entry"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("String")) {
                readString(parts);
            } else if (m_xml.name() == QLatin1StringView("Tags")) {
                readTags(parts);
            } else if (m_xml.name() == QLatin1StringView("Times")) {
                readTimes(parts.record.details);
            } else if (m_xml.name() == QLatin1StringView("Binary")) {
                ++parts.binaries;
                skip();
            } else if (m_xml.name() == QLatin1StringView("History")) {
                readHistory(earlier, tooMany);
            } else {
                skip(); // AutoType, colours, an icon...
            }
        }
        // The children may come in any order, so what needs the title, the password or the
        // complete set of tags waits until the loop is over.
        Record &record = parts.record;
        PasswordDetails &details = record.details;
        // An entry tagged "Work" that also lies in the group "Work" gets the tag once.
        if (!group.isEmpty() && !parts.tags.contains(group))
            details.tags.append(group);
        // An "otp" string wins over the older pair, wherever either stands in the entry.
        if (!details.otp && !parts.seed.isEmpty())
            details.otp = otpFromPair(parts.seed, parts.settings, record.title());
        // Shorter keys first, then by text, which puts numbered keys in numeric order: KP2A_URL,
        // KP2A_URL_2, KP2A_URL_10. Plain text order would put _10 before _2.
        std::sort(parts.extraUrls.begin(), parts.extraUrls.end(), [](const auto &a, const auto &b) {
            return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
        });
        for (const auto &[key, address] : std::as_const(parts.extraUrls))
            if (!address.trimmed().isEmpty())
                details.urls.append(address.trimmed());
        details.history = finishHistory(std::move(earlier), record.password(), tooMany);
        // Dropped parts are reported for imported records only; an entry in the bin or without a
        // password is listed as skipped instead.
        const bool kept = !inBin && !record.password().isEmpty();
        if (kept && tooMany)
            drop(parsed, record, olderPasswordsPart());
        for (int i = 0; kept && i < parts.binaries; ++i)
            drop(parsed, record, QCoreApplication::translate("ImportFormats", "attachment"));
        // Has to come last: `record` and `details` refer into the record moved away here.
        take(parsed, std::move(parts.record), inBin);
    }

    // KeePassXC writes tags apart with ",", KeePass and older versions with ";". Each tag is
    // kept once, found in a set, and counted as it is read: a hostile entry may name millions.
    void readTags(EntryParts &parts)
    {
        const QString tags = text();
        qsizetype start = 0;
        // Runs one step past the end so that the last tag, which no separator follows, is closed
        // too. "a; b,,a" yields a and b: the empty piece is ignored, while the repeated a is
        // counted but not added.
        for (qsizetype i = 0; i <= tags.size(); ++i) {
            if (i < tags.size() && tags[i] != u';' && tags[i] != u',')
                continue;
            const QString tag = tags.mid(start, i - start).trimmed();
            start = i + 1;
            if (tag.isEmpty())
                continue;
            countValue();
            if (!parts.tags.contains(tag)) {
                parts.tags.insert(tag);
                parts.record.details.tags.append(tag);
            }
        }
    }

    // The older form of a one-time code: "TOTP Seed" (Base32) and "TOTP Settings" ("30;6", or
    // "30;S" for Steam's codes).
    static QString otpFromPair(const QString &seed, const QString &settings, const QString &label)
    {
        // Missing or unusable parts fall back to 30 seconds and 6 digits: "" gives 30 and 6,
        // "60;8" gives 60 and 8, "x;S" gives 30 and 5.
        const QStringList values = settings.split(u';');
        bool ok = false;
        int period = values.value(0).toInt(&ok);
        period = ok && period > 0 ? period : 30;
        const QString size = values.value(1).trimmed();
        int digits = size.compare(QLatin1StringView("S"), Qt::CaseInsensitive) == 0 ? 5 : size.toInt(&ok);
        // For "S" no number is parsed and `ok` still tells about the period, so 5 is accepted
        // without asking it.
        digits = digits == 5 || ok ? digits : 6;
        return otpUri(seed, label, period, digits == 0 ? 6 : digits);
    }

    void readTimes(PasswordDetails &details)
    {
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("Times"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("CreationTime"))
                details.created = timeOf(text());
            else if (m_xml.name() == QLatin1StringView("LastModificationTime"))
                details.modified = timeOf(text());
            else
                skip();
        }
    }

    // A time as an XML export writes it (ISO 8601), or as a database's inner XML does: Base64 of
    // the seconds since 0001-01-01, little-endian.
    static std::optional<qint64> timeOf(const QString &value)
    {
        // Readable dates are tried first; only what isn't one is taken as Base64, and then it must
        // decode to exactly eight bytes.
        if (const std::optional<qint64> iso = millisecondsOf(value))
            return iso;
        const QByteArray raw = QByteArray::fromBase64(value.trimmed().toLatin1());
        if (raw.size() != 8)
            return std::nullopt;
        quint64 seconds = 0;
        // Goes from the last byte, the most significant, to the first: 10 0E followed by six zero
        // bytes gives 0x0E10, or 3600 seconds, which is 01:00 on the first day.
        for (int i = 7; i >= 0; --i)
            seconds = (seconds << 8) | quint8(raw[i]);
        const QDateTime start(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
        return start.addSecs(qint64(seconds)).toMSecsSinceEpoch();
    }

    // The versions in an entry's History, oldest first: each one's password and the time it was
    // last changed.
    void readHistory(QList<EarlierPassword> &earlier, bool &tooMany)
    {
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("History"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() != QLatin1StringView("Entry")) {
                skip();
                continue;
            }
            QString password;
            std::optional<qint64> modified;
            while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("Entry"))) {
                if (!m_xml.isStartElement())
                    continue;
                if (m_xml.name() == QLatin1StringView("String")) {
                    const auto [key, value, hidden] = readKeyValue();
                    if (key == QLatin1StringView("Password"))
                        password = value;
                } else if (m_xml.name() == QLatin1StringView("Times")) {
                    // A scratch object, so that a version's times don't overwrite those of the
                    // entry it belongs to.
                    PasswordDetails times;
                    readTimes(times);
                    modified = times.modified;
                } else {
                    skip();
                }
            }
            // A version without a password has nothing to keep and doesn't count towards the
            // limit.
            if (password.isEmpty())
                continue;
            countValue();
            keepEarlier(earlier, password,
                modified ? QDateTime::fromMSecsSinceEpoch(*modified, Qt::UTC).toString(Qt::ISODate)
                         : QString(),
                tooMany);
        }
    }

    struct KeyValue {
        QString key;
        QString value;
        bool hidden = false;
    };

    // Reads one String element; Key and Value may come in either order, and a missing one stays
    // empty. The attributes are fetched before text(), which moves the cursor off the start tag.
    // One protected value refuses the whole file, also when it stands in a History version.
    KeyValue readKeyValue()
    {
        KeyValue out;
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("String"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("Key")) {
                out.key = text();
            } else if (m_xml.name() == QLatin1StringView("Value")) {
                // Values protected by a database's inner stream are only readable with its key:
                // such XML comes out of a database file, not out of an export.
                const QXmlStreamAttributes attributes = m_xml.attributes();
                if (attributes.value(QLatin1StringView("Protected"))
                        .compare(QLatin1StringView("true"), Qt::CaseInsensitive)
                    == 0)
                    fail(QCoreApplication::translate("ImportFormats",
                        "a value is protected by the database's key (this XML was not made "
                        "by an export); export the database as XML again"));
                out.hidden = attributes.value(QLatin1StringView("ProtectInMemory"))
                                 .compare(QLatin1StringView("true"), Qt::CaseInsensitive)
                    == 0;
                out.value = text();
            } else {
                skip();
            }
        }
        return out;
    }

    // Sorts a string by its key: the address, then the format's own fields, then the one-time code
    // and extra addresses; what remains becomes a custom field that keeps its hidden mark. A
    // repeated address or field replaces the earlier one.
    void readString(EntryParts &parts)
    {
        auto [key, value, hidden] = readKeyValue();
        Record &record = parts.record;
        if (key == QLatin1StringView("URL")) {
            record.url = value;
            return;
        }
        for (const auto &[field, name] : m_fields) {
            if (key == name) {
                record.fields.set(*field, value);
                return;
            }
        }
        countValue();
        if (key == QLatin1StringView("otp")) {
            // A blank value leaves the code unset, so that a TOTP Seed can still supply it.
            if (!value.trimmed().isEmpty())
                record.details.otp = value.trimmed();
        } else if (key == QLatin1StringView("TOTP Seed")) {
            parts.seed = value;
        } else if (key == QLatin1StringView("TOTP Settings")) {
            parts.settings = value;
        } else if (key == QLatin1StringView("KP2A_URL") || key.startsWith(QLatin1StringView("KP2A_URL_"))) {
            parts.extraUrls.append({key, value});
        } else {
            record.details.fields.append({std::move(key), std::move(value), hidden});
        }
    }

    // Runs over the whole file and is not reset between entries.
    qsizetype m_values = 0;
    const QList<std::pair<const EntrySchema::Field *, QString>> m_fields = fieldsIn(Format::KeePassXml);
    QXmlStreamReader m_xml;
    QString m_recycleBin;
    bool m_recycleBinEnabled = true;
    // The number of readGroup() calls now open, Root's included.
    int m_depth = 0;
};

} // namespace

// `bytes` need only last for this call: the reader is gone when it returns, and the strings in the
// result are its own.
Parsed parseKeePassXml(QByteArrayView bytes)
{
    return KeePassXmlReader(bytes).read();
}

} // namespace ImportFormats::Reading

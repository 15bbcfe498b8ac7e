// SPDX-License-Identifier: GPL-3.0-or-later
// Reading KeePass 2 XML, as KeePass and KeePassXC export it.

#include "providers/transfer/import_reading.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

namespace ImportFormats::Reading {

namespace {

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
            if (m_xml.isDTD())
                fail(QCoreApplication::translate(
                    "ImportFormats", "the file declares a document type (DTD), which is refused"));
            if (!m_xml.isStartElement())
                continue;
            if (!sawFile) {
                if (m_xml.name() != QLatin1StringView("KeePassFile"))
                    fail(QCoreApplication::translate("ImportFormats", "this is not a KeePass XML file"));
                sawFile = true;
            } else if (m_xml.name() == QLatin1StringView("Meta")) {
                readMeta();
            } else if (m_xml.name() == QLatin1StringView("Root")) {
                readGroup(parsed, 0);
            }
        }
        if (!sawFile)
            fail(QCoreApplication::translate("ImportFormats", "this is not a KeePass XML file"));
        return parsed;
    }

private:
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
        if (message.endsWith(u'.'))
            message.chop(1);
        throw Failure(ErrorCode::Unreadable,
            QCoreApplication::translate("ImportFormats", "line %1: %2").arg(m_xml.lineNumber()).arg(message));
    }

    QString text()
    {
        QString value = m_xml.readElementText(QXmlStreamReader::IncludeChildElements);
        if (m_xml.hasError())
            fail(m_xml.errorString());
        return value;
    }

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
    // counts the recycle bins the current group lies in; a group's UUID comes before its
    // entries and subgroups.
    void readGroup(Parsed &parsed, int inBin)
    {
        // Groups nest in groups: a bound keeps a hostile file from exhausting the stack.
        constexpr int kMaxDepth = 100;
        if (++m_depth > kMaxDepth)
            fail(
                QCoreApplication::translate("ImportFormats", "groups nest more than %1 deep").arg(kMaxDepth));
        const QString element = m_xml.name().toString();
        while (next() && !(m_xml.isEndElement() && m_xml.name() == element)) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("UUID")) {
                const QString uuid = text();
                if (m_recycleBinEnabled && !m_recycleBin.isEmpty() && uuid == m_recycleBin)
                    ++inBin;
            } else if (m_xml.name() == QLatin1StringView("Group")) {
                readGroup(parsed, inBin);
            } else if (m_xml.name() == QLatin1StringView("Entry")) {
                readEntry(parsed, inBin > 0);
            } else {
                skip(); // DeletedObjects, Times, an icon...
            }
        }
        --m_depth;
    }

    void readEntry(Parsed &parsed, bool inBin)
    {
        Record record;
        record.where = lineOf(int(m_xml.lineNumber()));
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("Entry"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("String"))
                readString(record);
            else
                skip(); // History (earlier versions), Times, binaries...
        }
        take(parsed, std::move(record), inBin);
    }

    void readString(Record &record)
    {
        QString key;
        QString value;
        while (next() && !(m_xml.isEndElement() && m_xml.name() == QLatin1StringView("String"))) {
            if (!m_xml.isStartElement())
                continue;
            if (m_xml.name() == QLatin1StringView("Key")) {
                key = text();
            } else if (m_xml.name() == QLatin1StringView("Value")) {
                // Values protected by a database's inner stream are only readable with its key:
                // such XML comes out of a database file, not out of an export.
                if (m_xml.attributes()
                        .value(QLatin1StringView("Protected"))
                        .compare(QLatin1StringView("true"), Qt::CaseInsensitive)
                    == 0)
                    fail(QCoreApplication::translate("ImportFormats",
                        "a value is protected by the database's key (this XML was not made "
                        "by an export); export the database as XML again"));
                value = text();
            } else {
                skip();
            }
        }
        if (key == QLatin1StringView("URL")) {
            record.url = value;
            return;
        }
        for (const auto &[field, name] : m_fields)
            if (key == name)
                record.fields.set(*field, value);
    }

    const QList<std::pair<const EntrySchema::Field *, QString>> m_fields = fieldsIn(Format::KeePassXml);
    QXmlStreamReader m_xml;
    QString m_recycleBin;
    bool m_recycleBinEnabled = true;
    int m_depth = 0;
};

} // namespace

Parsed parseKeePassXml(QByteArrayView bytes)
{
    return KeePassXmlReader(bytes).read();
}

} // namespace ImportFormats::Reading

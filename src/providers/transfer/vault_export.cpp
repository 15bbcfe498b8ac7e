#include "providers/transfer/vault_export.h"

#include "platform/crypto/secure_random.h"
#include "platform/formats/csv.h"
#include "providers/sites/site_rules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <QXmlStreamWriter>

namespace VaultExport {

namespace {

QString textOf(const std::optional<QString> &field)
{
    return field.value_or(QString());
}

QString keepassUuid(const QString &id)
{
    QUuid uuid = QUuid::fromString(id);
    if (uuid.isNull())
        uuid = QUuid::fromString(SecureRandom::uuidV4());
    return QString::fromLatin1(uuid.toRfc4122().toBase64());
}

// Whether XML 1.0 can carry the text: no control characters but tab and line breaks, no
// U+FFFE or U+FFFF, no half of a surrogate pair.
bool xmlCanCarry(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
        if (c == 0xFFFE || c == 0xFFFF)
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

QString addressOf(const QString &site)
{
    if (site.isEmpty() || site.contains(u'/') || site.contains(u':'))
        return {};
    return SiteRules::extractBaseUrl(site) == site ? QStringLiteral("https://") + site : QString();
}

QByteArray chromeCsv(const QList<PasswordModel> &entries)
{
    QString out = Csv::formatRecord({QStringLiteral("name"), QStringLiteral("url"),
        QStringLiteral("username"), QStringLiteral("password"), QStringLiteral("note")});
    for (const PasswordModel &entry : entries) {
        const QString site = textOf(entry.site);
        out += Csv::formatRecord(
            {site, addressOf(site), textOf(entry.username), textOf(entry.password), textOf(entry.note)});
    }
    return out.toUtf8();
}

QByteArray keepassXml(const QList<PasswordModel> &entries)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    xml.writeStartElement(QStringLiteral("KeePassFile"));
    xml.writeStartElement(QStringLiteral("Meta"));
    xml.writeTextElement(QStringLiteral("Generator"), QStringLiteral("Quillbox"));
    xml.writeTextElement(QStringLiteral("DatabaseName"), QStringLiteral("Quillbox"));
    xml.writeEndElement();
    xml.writeStartElement(QStringLiteral("Root"));
    xml.writeStartElement(QStringLiteral("Group"));
    xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(QString()));
    xml.writeTextElement(QStringLiteral("Name"), QStringLiteral("Quillbox"));
    for (const PasswordModel &entry : entries) {
        xml.writeStartElement(QStringLiteral("Entry"));
        xml.writeTextElement(QStringLiteral("UUID"), keepassUuid(entry.id));
        const QString site = textOf(entry.site);
        const std::pair<const char *, QString> strings[] = {
            {"Title", site},
            {"UserName", textOf(entry.username)},
            {"Password", textOf(entry.password)},
            {"URL", addressOf(site)},
            {"Notes", textOf(entry.note)},
        };
        for (const auto &[key, value] : strings) {
            if (!xmlCanCarry(value))
                throw ExportError(
                    QStringLiteral("the %1 of the entry for %2 holds a character that XML cannot carry; "
                                   "export as CSV or as a backup instead")
                        .arg(QString::fromLatin1(key).toLower(), site));
            xml.writeStartElement(QStringLiteral("String"));
            xml.writeTextElement(QStringLiteral("Key"), QLatin1StringView(key));
            xml.writeStartElement(QStringLiteral("Value"));
            if (qstrcmp(key, "Password") == 0)
                xml.writeAttribute(QStringLiteral("ProtectInMemory"), QStringLiteral("True"));
            // A carriage return as a character reference: a reader turns a literal one (of a
            // CRLF) into a line feed.
            const QStringList pieces = value.split(u'\r');
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (i > 0)
                    xml.writeEntityReference(QStringLiteral("#13"));
                xml.writeCharacters(pieces[i]);
            }
            xml.writeEndElement();
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement(); // Group
    xml.writeEndElement(); // Root
    xml.writeEndElement(); // KeePassFile
    xml.writeEndDocument();
    if (xml.hasError())
        throw ExportError(QStringLiteral("the XML could not be written"));
    return out;
}

QByteArray backupJson(const QList<PasswordModel> &entries)
{
    QJsonArray list;
    for (const PasswordModel &entry : entries) {
        list.append(QJsonObject {
            {QStringLiteral("site"), textOf(entry.site)},
            {QStringLiteral("username"), textOf(entry.username)},
            {QStringLiteral("password"), textOf(entry.password)},
            {QStringLiteral("note"), textOf(entry.note)},
            {QStringLiteral("faviconUrl"), entry.faviconUrl ? QJsonValue(*entry.faviconUrl) : QJsonValue()},
        });
    }
    return QJsonDocument(QJsonObject {{QStringLiteral("version"), 1}, {QStringLiteral("entries"), list}})
        .toJson(QJsonDocument::Compact);
}

} // namespace VaultExport

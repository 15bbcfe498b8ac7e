#include "cli/entry_output.h"

#include "platform/terminal.h"

#include <QStringList>

#include <algorithm>

namespace EntryOutput {

namespace {

QJsonValue json(const std::optional<QString> &field)
{
    return field ? QJsonValue(*field) : QJsonValue(QJsonValue::Null);
}

// Keeps a table row on one line whatever a note holds, and shows any other control character
// escaped.
QString oneLine(const std::optional<QString> &field)
{
    QString text = field.value_or(QString());
    text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return Terminal::printable(text);
}

} // namespace

QJsonObject toJson(const PasswordModel &entry, bool reveal)
{
    QJsonObject object {{QStringLiteral("id"), entry.id}, {QStringLiteral("uid"), entry.uid},
        {QStringLiteral("site"), json(entry.site)}, {QStringLiteral("username"), json(entry.username)},
        {QStringLiteral("faviconUrl"), json(entry.faviconUrl)}, {QStringLiteral("note"), json(entry.note)}};
    if (reveal)
        object.insert(QStringLiteral("password"), json(entry.password));
    return object;
}

QString table(const QList<PasswordModel> &entries)
{
    QList<QStringList> rows {
        {QStringLiteral("ID"), QStringLiteral("SITE"), QStringLiteral("USERNAME"), QStringLiteral("NOTE")}};
    for (const PasswordModel &entry : entries)
        rows.append({oneLine(entry.id), oneLine(entry.site), oneLine(entry.username), oneLine(entry.note)});
    return columns(rows);
}

QString columns(const QList<QStringList> &rows)
{
    const qsizetype count = rows.isEmpty() ? 0 : rows.first().size();
    QList<qsizetype> widths(std::max<qsizetype>(count - 1, 0), 0);
    for (const QStringList &row : rows)
        for (qsizetype c = 0; c + 1 < count; ++c)
            widths[c] = std::max(widths[c], row[c].size());
    QString out;
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype c = 0; c + 1 < count; ++c)
            line += row[c].leftJustified(widths[c]) + QStringLiteral("  ");
        line += row.value(count - 1);
        out += line.trimmed() + u'\n';
    }
    return out;
}

QString cell(const std::optional<QString> &field)
{
    return oneLine(field);
}

QString details(const PasswordModel &entry, bool reveal)
{
    // Returns a QString: with QStringBuilder, "auto" would return a builder of dead temporaries.
    const auto line = [](const char *name, const QString &value) -> QString {
        return QString::fromLatin1(name).leftJustified(10) + Terminal::printable(value) + u'\n';
    };
    QString out;
    out += line("id:", entry.id);
    out += line("site:", entry.site.value_or(QString()));
    out += line("username:", entry.username.value_or(QString()));
    out += line("password:",
        reveal ? entry.password.value_or(QString()) : QStringLiteral("******** (--reveal shows it)"));
    out += line("icon:", entry.faviconUrl.value_or(QString()));
    out += line("note:", entry.note.value_or(QString()));
    return out;
}

} // namespace EntryOutput

// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/entry_output.h"

#include "platform/terminal.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace EntryOutput {

namespace {

// Turns entries into what list, search and show print, as JSON, as a table or as one entry's
// lines. EntrySchema::kFields decides which fields appear and in what order, so the three forms
// follow the same schema. Secret fields and the one-time code's setup come out only when `reveal`
// is set, and table() never includes them. Text meant for people passes through
// Terminal::printable(), and table() leaves the alignment to columns().
QJsonValue json(const std::optional<QString> &field)
{
    return field ? QJsonValue(*field) : QJsonValue(QJsonValue::Null);
}

// Keeps a table row on one line whatever a note holds, and shows any other control character
// escaped.
QString oneLine(const std::optional<QString> &field)
{
    QString text = field.value_or(QString());
    // Done before printable(), so breaks and tabs become plain blanks and are not treated as
    // control characters: "a", a newline and "b" give "a b".
    text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    return Terminal::printable(text);
}

} // namespace

QJsonObject toJson(const PasswordModel &entry, bool reveal)
{
    QJsonObject object;
    for (const EntrySchema::Field &field : EntrySchema::kFields)
        if (reveal || !field.isSecret())
            object.insert(EntrySchema::keyOf(field), json(entry.value(field)));
    const std::optional<QString> &otp = entry.details->otp;
    // Present with or without `reveal`, so a reader can tell that a code exists; the "otp" key is
    // added only on reveal, and is null when there is none.
    object.insert(QStringLiteral("hasOtp"), otp.has_value());
    if (reveal)
        object.insert(QStringLiteral("otp"), json(otp));
    return object;
}

QString table(const QList<PasswordModel> &entries)
{
    // Header and rows are both built from this one selection, so their columns cannot drift apart.
    QList<const EntrySchema::Field *> listed;
    QStringList header;
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.listed && !field.isSecret()) {
            listed << &field;
            header << field.label.toString().toUpper();
        }
    }
    QList<QStringList> rows {header};
    for (const PasswordModel &entry : entries) {
        QStringList row;
        for (const EntrySchema::Field *field : std::as_const(listed))
            row << oneLine(entry.value(*field));
        rows.append(row);
    }
    return columns(rows);
}

QString columns(const QList<QStringList> &rows)
{
    // The first row sets the number of columns. Later rows need a cell for each column but the
    // last, which may be missing.
    const qsizetype count = rows.isEmpty() ? 0 : rows.first().size();
    // The last column is never padded and needs no width; max() keeps the size from becoming -1
    // when there are no rows.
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
    const auto line = [](const QString &name, const QString &value) -> QString {
        // Pads but does not cut: "otp:" gets six blanks, and a name longer than 10 pushes its
        // value to the right.
        return name.leftJustified(10) + Terminal::printable(value) + u'\n';
    };
    QString out;
    for (const EntrySchema::Field &field : EntrySchema::kFields) {
        if (field.label.isEmpty())
            continue;
        // The mask stands there even when the field is empty, so it does not tell whether a
        // password is set.
        const QString value = field.isSecret() && !reveal
            ? QCoreApplication::translate("Cli", "******** (--reveal shows it)")
            : entry.value(field).value_or(QString());
        out += line(field.label.toString() + u':', value);
    }
    // Whether it has a one-time code; its setup holds the secret, shown only when revealed.
    const std::optional<QString> &otp = entry.details->otp;
    const QString hasOtp = !otp ? QCoreApplication::translate("Cli", "no")
        : reveal                ? *otp
                                : QCoreApplication::translate("Cli", "yes (--reveal shows it)");
    out += line(QCoreApplication::translate("Cli", "otp:"), hasOtp);
    return out;
}

} // namespace EntryOutput

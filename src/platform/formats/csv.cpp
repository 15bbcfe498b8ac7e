// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/formats/csv.h"

#include <QStringDecoder>

namespace Csv {

namespace {

bool needsQuotes(const QString &field)
{
    if (field.isEmpty())
        return false;
    // Blanks at either end, and a byte order mark a reader would drop at the start of a file.
    if (field.front().isSpace() || field.back().isSpace() || field.front() == QChar::ByteOrderMark)
        return true;
    for (const QChar c : field)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

bool isBlank(const Record &record)
{
    return record.fields.size() == 1 && record.fields.first().trimmed().isEmpty();
}

// Throws ParseError naming the line of the first byte that is not UTF-8. The text is decoded a
// stretch at a time and the decoded text dropped, so the check holds no copy of the file; a
// stretch ends before a character's first byte (a sequence is at most four bytes long).
void checkUtf8(QByteArrayView bytes)
{
    constexpr qsizetype kStretch = qsizetype {64} * 1024;
    const auto continues = [&bytes](qsizetype at) { return (static_cast<quint8>(bytes[at]) & 0xC0) == 0x80; };
    bool valid = true;
    for (qsizetype from = 0; valid && from < bytes.size();) {
        qsizetype end = std::min(bytes.size(), from + kStretch);
        for (int back = 0; back < 3 && end < bytes.size() && continues(end); ++back)
            --end;
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = decoder.decode(bytes.sliced(from, end - from)); // (decodes when converted)
        Q_UNUSED(decoded);
        valid = !decoder.hasError();
        from = end;
    }
    if (valid)
        return;
    // The line of the first bad byte, for the message: each line decoded alone.
    int line = 1;
    for (qsizetype from = 0; from <= bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = check.decode(bytes.sliced(from, end - from)); // (decodes when converted)
        Q_UNUSED(decoded);
        if (check.hasError())
            break;
        from = end + 1;
    }
    throw ParseError(line, QStringLiteral("line %1 is not UTF-8 text").arg(line));
}

} // namespace

void read(QByteArrayView bytes, const std::function<void(Record &&)> &take)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    checkUtf8(bytes);

    // The bytes are read as they are and each field decoded when it ends: the separators are
    // ASCII, which UTF-8 never uses inside a longer sequence, and the text is known to be UTF-8.
    Record record;
    QByteArray field; // its quotes undone; keeps its capacity from field to field
    // (a field's own byte order mark is text: QString::fromUtf8 would drop it)
    QStringDecoder decode(
        QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    int line = 1;
    bool quoted = false; // inside a quoted field
    bool wasQuoted = false; // the field was quoted and its closing quote has passed
    bool recordStarted = false;
    const auto endField = [&] {
        if (record.fields.size() >= kMaxFields)
            throw ParseError(record.line,
                QStringLiteral("line %1 has more than %2 fields").arg(record.line).arg(kMaxFields));
        record.fields.append(decode(field));
        field.truncate(0);
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        if (!isBlank(record))
            take(std::move(record));
        record = Record();
        recordStarted = false;
    };
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = bytes[i];
        if (!recordStarted) {
            record.line = line;
            recordStarted = true;
        }
        // A line ends at LF, at CRLF, and at a CR alone, inside quotes as outside.
        const bool lineBreak = c == '\n' || (c == '\r' && (i + 1 >= size || bytes[i + 1] != '\n'));
        if (quoted) {
            if (c == '"') {
                if (i + 1 < size && bytes[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                field += c;
                line += lineBreak ? 1 : 0;
            }
            continue;
        }
        if (c == ',') {
            endField();
        } else if (c == '\r' && !lineBreak) {
            // the CR of a CRLF: the LF ends the record
        } else if (lineBreak) {
            endRecord();
            ++line;
        } else if (wasQuoted) {
            throw ParseError(record.line, QStringLiteral("line %1: text after a closing quote").arg(line));
        } else if (c == '"' && field.isEmpty()) {
            quoted = true;
        } else {
            field += c; // (a quote inside an unquoted field is kept as it is)
        }
    }
    if (quoted)
        throw ParseError(record.line,
            QStringLiteral("line %1: a quote opened in this record is never closed").arg(record.line));
    if (recordStarted)
        endRecord();
}

QList<Record> parse(QByteArrayView bytes)
{
    QList<Record> records;
    read(bytes, [&records](Record &&record) { records.append(std::move(record)); });
    return records;
}

QString formatRecord(const QStringList &fields)
{
    QString out;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += u',';
        const QString &field = fields[i];
        if (needsQuotes(field)) {
            out += u'"';
            out += QString(field).replace(u'"', QStringLiteral("\"\""));
            out += u'"';
        } else {
            out += field;
        }
    }
    out += QStringLiteral("\r\n");
    return out;
}

} // namespace Csv

#include "platform/formats/csv.h"

#include <QStringDecoder>

namespace Csv {

namespace {

bool needsQuotes(const QString &field)
{
    if (field.isEmpty())
        return false;
    if (field.front().isSpace() || field.back().isSpace())
        return true;
    for (const QChar c : field)
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    return false;
}

} // namespace

QList<Record> parse(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        // The line of the first bad byte, for the message.
        int line = 1;
        for (const QByteArrayView piece : bytes.toByteArray().split('\n')) {
            QStringDecoder check(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)check.decode(piece);
            if (check.hasError())
                break;
            ++line;
        }
        throw ParseError(line, QStringLiteral("line %1 is not UTF-8 text").arg(line));
    }

    QList<Record> records;
    Record record;
    QString field;
    int line = 1;
    bool quoted = false; // inside a quoted field
    bool wasQuoted = false; // the field was quoted and its closing quote has passed
    bool recordStarted = false;
    const auto endField = [&] {
        record.fields.append(field);
        field.clear();
        wasQuoted = false;
    };
    const auto endRecord = [&] {
        endField();
        // A blank line is no record.
        if (!(record.fields.size() == 1 && record.fields.first().isEmpty()))
            records.append(std::move(record));
        record = Record();
        recordStarted = false;
    };
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (!recordStarted) {
            record.line = line;
            recordStarted = true;
        }
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < size && text[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == u'\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == u',') {
            endField();
        } else if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') {
            // CRLF: the LF ends the record.
        } else if (c == u'\n' || c == u'\r') {
            endRecord();
            ++line;
        } else if (wasQuoted) {
            throw ParseError(record.line, QStringLiteral("line %1: text after a closing quote").arg(line));
        } else if (c == u'"' && field.isEmpty()) {
            quoted = true;
        } else {
            field += c;
        }
    }
    if (quoted)
        throw ParseError(
            record.line, QStringLiteral("a quote opened on line %1 is never closed").arg(record.line));
    if (recordStarted)
        endRecord();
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

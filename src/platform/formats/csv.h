// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Comma-separated values as RFC 4180 has them: fields in double quotes may hold commas, line
// breaks and doubled quotes; records end with CRLF or LF; a UTF-8 byte order mark at the start
// is dropped.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace Csv {

// The text is not well-formed CSV. `line` is the 1-based physical line where the record that
// broke starts.
class ParseError : public std::runtime_error
{
public:
    ParseError(int line, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_line(line)
        , m_message(message)
    { }
    int line() const { return m_line; }
    const QString &message() const { return m_message; }

private:
    int m_line;
    QString m_message;
};

struct Record {
    int line = 0; // the physical line it starts on, from 1
    QStringList fields;
};

// The most fields a record may have: no export has more than a few dozen columns.
constexpr qsizetype kMaxFields = 1000;

// Hands each record of the text to `take` as soon as it is read, in order, so that a caller keeps
// only what it needs of a large file and may stop early by throwing; blank lines (or lines of
// blanks alone) are skipped. Throws ParseError for an unclosed quote or text after a closing
// quote and a record of more than kMaxFields fields (after the records before it were taken),
// and for bytes that are not UTF-8 (before any record is taken).
void read(QByteArrayView bytes, const std::function<void(Record &&)> &take);

// Every record of the text, as read() hands them over.
QList<Record> parse(QByteArrayView bytes);

// One record: each field quoted when it holds a comma, a quote, a line break or leading or
// trailing blanks; ends with CRLF.
QString formatRecord(const QStringList &fields);

} // namespace Csv

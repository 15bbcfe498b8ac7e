// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The password-reset mail that the embedded accounts leave in their outbox folder, read as its
// recipient reads it.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace ResetMail {

// The text of the newest mail in the folder; empty when there is none.
inline QString latest(const QString &outboxDir)
{
    const QDir outbox(outboxDir);
    const QStringList mails = outbox.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name);
    if (mails.isEmpty())
        return {};
    QFile mail(outbox.filePath(mails.last()));
    return mail.open(QIODevice::ReadOnly) ? QString::fromUtf8(mail.readAll()) : QString();
}

// The one-time code on its own indented line of a mail's text; empty when there is none.
inline QString code(const QString &mail)
{
    static const QRegularExpression line(QStringLiteral("\r\n    ([A-Z0-9]+)\r\n"));
    return line.match(mail).captured(1);
}

} // namespace ResetMail

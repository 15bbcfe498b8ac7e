// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/auth/reset_outbox.h"

#include "platform/app_paths.h"
#include "platform/crypto/secure_random.h"

#include <QDir>
#include <QFile>
#include <QLocale>

namespace {

// Builds the password-reset mail and writes it to a message file in the outbox folder. write()
// prepares the folder, opens a QSaveFile and fills it with the text from message(), but leaves
// commit() to the caller; dropping the returned file without it leaves no mail behind. Dates are
// converted to UTC and written with English names whatever the user's locale, as mail headers
// require.
QString rfc5322Date(const QDateTime &when)
{
    return QLocale::c().toString(when.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
        + QStringLiteral(" +0000");
}

} // namespace

ResetOutbox::ResetOutbox(QString dir)
    : m_dir(std::move(dir))
{ }

Result<std::unique_ptr<QSaveFile>> ResetOutbox::write(
    const QString &to, const QString &code, const QDateTime &now, const QDateTime &expires) const
{
    if (auto problem = AppPaths::ensurePrivateDir(m_dir))
        return Error {ErrorCode::Failed, *problem};
    // The format adds a literal Z without converting, so `now` must already be UTC. Four random
    // bytes, as eight hex digits, keep apart mails made in the same millisecond.
    const QString file
        = QDir(m_dir).filePath(QStringLiteral("%1-%2.eml")
                                   .arg(now.toString(QStringLiteral("yyyyMMdd'T'hhmmsszzz'Z'")),
                                       QString::fromLatin1(SecureRandom::bytes(4).toHex())));
    auto mail = std::make_unique<QSaveFile>(file);
    if (!mail->open(QIODevice::WriteOnly))
        return Error {
            ErrorCode::Failed, QStringLiteral("cannot write the reset mail: ") + mail->errorString()};
    // Narrowed before the message is written, since it contains the code.
    mail->setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    mail->write(message(to, code, now, expires));
    return mail;
}

QByteArray ResetOutbox::message(
    const QString &to, const QString &code, const QDateTime &now, const QDateTime &expires)
{
    const QString messageId
        = QString::fromLatin1(SecureRandom::bytes(12).toHex()) + QStringLiteral("@quillbox.invalid");
    QString text;
    text += QStringLiteral("From: Quillbox <no-reply@quillbox.invalid>\r\n");
    text += QStringLiteral("To: <%1>\r\n").arg(to);
    text += QStringLiteral("Subject: Reset your Quillbox password\r\n");
    text += QStringLiteral("Date: %1\r\n").arg(rfc5322Date(now));
    text += QStringLiteral("Message-ID: <%1>\r\n").arg(messageId);
    text += QStringLiteral("MIME-Version: 1.0\r\n");
    text += QStringLiteral("Content-Type: text/plain; charset=utf-8\r\n");
    text += QStringLiteral("Content-Transfer-Encoding: 8bit\r\n");
    // This empty line ends the headers; what follows is the body.
    text += QStringLiteral("\r\n");
    text += QStringLiteral("Hello,\r\n\r\n");
    text += QStringLiteral("Someone asked to reset the password of the Quillbox account %1.\r\n").arg(to);
    text += QStringLiteral("To choose a new password, enter this code in Quillbox:\r\n\r\n");
    text += QStringLiteral("    %1\r\n\r\n").arg(code);
    text += QStringLiteral("The code works once and expires at %1.\r\n").arg(rfc5322Date(expires));
    text
        += QStringLiteral("If you did not ask for this, ignore this mail: your password stays as it is.\r\n");
    return text.toUtf8();
}

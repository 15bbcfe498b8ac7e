// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the embedded accounts deliver their password-reset mail: one owner-only .eml message
// per code in a private folder (<data dir>/outbox/), which the person opens with a mail reader.

#include "records/result.h"

#include <QDateTime>
#include <QSaveFile>
#include <QString>

#include <memory>

class ResetOutbox
{
public:
    explicit ResetOutbox(QString dir);

    const QString &dir() const { return m_dir; }

    // The message with the code for `to`, written but not yet in place: its commit() puts it
    // there, so that a code is stored and delivered together, or neither.
    Result<std::unique_ptr<QSaveFile>> write(
        const QString &to, const QString &code, const QDateTime &now, const QDateTime &expires) const;

    // The message itself (RFC 5322, UTF-8 text).
    static QByteArray message(
        const QString &to, const QString &code, const QDateTime &now, const QDateTime &expires);

private:
    QString m_dir;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clipboard.h"

#include "platform/crypto/cipher.h"
#include "platform/settings.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <climits>

namespace Clipboard {

// Puts text on the system clipboard and takes secrets off it again after a countdown, or when the
// application quits. copySecret() keeps only a digest of the text, and a one-second timer drives
// tick() down to clearIfStillOurs(). An empty digest means nothing of ours is on the clipboard;
// otherwise the digest is compared with the current content, so that something copied later is not
// wiped.
bool setText(const QString &text, bool secret)
{
    auto *data = new QMimeData;
    data->setText(text);
    if (secret) {
#if defined(Q_OS_WIN)
        // Kept out of clipboard history and cloud clipboard, and from monitoring processes.
        data->setData(QStringLiteral("ExcludeClipboardContentFromMonitorProcessing"), QByteArray(4, '\0'));
        data->setData(QStringLiteral("CanIncludeInClipboardHistory"), QByteArray(4, '\0'));
        data->setData(QStringLiteral("CanUploadToCloudClipboard"), QByteArray(4, '\0'));
#else
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
#endif
    }
    // The clipboard takes ownership of `data`. Reading the text back tells whether the platform
    // accepted it.
    QGuiApplication::clipboard()->setMimeData(data);
    return QGuiApplication::clipboard()->text() == text;
}

} // namespace Clipboard

SecretClipboard::SecretClipboard(QObject *parent)
    : SecretClipboard(Settings(), parent)
{ }

SecretClipboard::SecretClipboard(const Settings &settings, QObject *parent)
    : QObject(parent)
    , m_clearAfter(settings.integer(QStringLiteral("clipboard/clearAfterSeconds"), 0, INT_MAX)
                       .value_or(kDefaultClearAfter))
{
    m_second.setInterval(1000);
    connect(&m_second, &QTimer::timeout, this, &SecretClipboard::tick);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &SecretClipboard::clearIfStillOurs);
    // Something else copied meanwhile: nothing of ours is left to clear, and the countdown ends.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] {
            if (!m_digest.isEmpty()
                && Crypto::sha256(QGuiApplication::clipboard()->text().toUtf8()) != m_digest) {
                m_digest.clear();
                m_second.stop();
                setSecondsLeft(0);
            }
        });
}

void SecretClipboard::setClearAfter(int seconds)
{
    // Applies from the next copySecret(); a running countdown keeps its length. Zero, or a
    // negative value raised to it, means no timed clearing.
    m_clearAfter = std::max(0, seconds);
}

void SecretClipboard::copySecret(const QString &text)
{
    Clipboard::setText(text, true);
    // Set after the copy: the change signal may already have dropped the previous secret's digest
    // and stopped its timer, and both start afresh here.
    m_digest = Crypto::sha256(text.toUtf8());
    setSecondsLeft(m_clearAfter);
    if (m_clearAfter > 0)
        m_second.start();
    else
        m_second.stop();
}

void SecretClipboard::tick()
{
    if (m_secondsLeft <= 0)
        return;
    setSecondsLeft(m_secondsLeft - 1);
    if (m_secondsLeft == 0) {
        m_second.stop();
        clearIfStillOurs();
    }
}

void SecretClipboard::clearIfStillOurs()
{
    if (m_digest.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (Crypto::sha256(clipboard->text().toUtf8()) == m_digest)
        clipboard->clear();
    // clear() can re-enter through the dataChanged handler, which performs these same resets;
    // repeating them does no harm.
    m_digest.clear();
    m_second.stop();
    setSecondsLeft(0);
}

void SecretClipboard::setSecondsLeft(int seconds)
{
    if (seconds == m_secondsLeft)
        return;
    m_secondsLeft = seconds;
    Q_EMIT secondsLeftChanged();
}

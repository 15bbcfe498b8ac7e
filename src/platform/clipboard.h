// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The system clipboard. A secret (a copied password) is marked so that clipboard managers and
// history tools leave it out: the KDE/Klipper hint on Linux, the exclusion formats on Windows.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class Settings;

namespace Clipboard {

// Puts the text on the clipboard; whether the clipboard has taken it (it holds that text now).
bool setText(const QString &text, bool secret);

} // namespace Clipboard

// A copied password does not stay on the clipboard: it is cleared after a delay (the setting
// "clipboard/clearAfterSeconds", 30 by default, 0 for never) and when the app quits, but only while the
// clipboard still holds exactly that text, so that whatever the user copied since stays. Only a digest of the
// text is kept.
class SecretClipboard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY secondsLeftChanged)
public:
    static constexpr int kDefaultClearAfter = 30;

    // The app makes one, on the GUI thread, and hands it to the screens.
    explicit SecretClipboard(const Settings &settings, QObject *parent = nullptr);
    // With the default delay.
    explicit SecretClipboard(QObject *parent = nullptr);

    int clearAfter() const { return m_clearAfter; }
    void setClearAfter(int seconds);
    // Seconds until the copied password is cleared; 0 when none is waiting.
    int secondsLeft() const { return m_secondsLeft; }

    // Puts a password on the clipboard, marked secret, and starts its countdown.
    void copySecret(const QString &text);
    // One second of the countdown. The timer calls it; a test drives it as its clock.
    void tick();
    // Clears the clipboard at once if it still holds the copied password.
    void clearIfStillOurs();

Q_SIGNALS:
    void secondsLeftChanged();

private:
    void setSecondsLeft(int seconds);

    int m_clearAfter = kDefaultClearAfter;
    int m_secondsLeft = 0;
    QByteArray m_digest; // SHA-256 of what was copied; empty when nothing is ours
    QTimer m_second;
};

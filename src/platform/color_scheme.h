// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the system is set to a dark or a light appearance, kept current while running.

#include <QObject>

#include <functional>

class SystemColorScheme : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dark READ isDark NOTIFY darkChanged)
public:
    enum class Scheme { Unknown, Light, Dark };
    using Reader = std::function<Scheme()>;

    explicit SystemColorScheme(QObject *parent = nullptr);

    bool isDark() const { return m_dark; }

    // Replaces how the system's setting is read (tests simulate the system this way), and
    // reads it again at once.
    void setReader(Reader reader);

    // The platform's own answer: $QUILLBOX_COLOR_SCHEME ("light" or "dark") when set, else
    // the operating system's appearance setting, else a guess from the default palette.
    static Scheme readSystem();

Q_SIGNALS:
    void darkChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();

    Reader m_reader;
    bool m_dark = false;
};

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Keeps a window's size, position and maximised state between runs, in an INI file of its own.

#include <QObject>
#include <QPointer>
#include <QString>

class QQuickWindow;

class WindowState : public QObject
{
    Q_OBJECT
public:
    // Restores what `file` holds onto the window now (a size no smaller than the window's
    // minimum, a position on one of the screens), and writes the window's state back there
    // when it closes.
    WindowState(QQuickWindow *window, QString file, QObject *parent = nullptr);

    // Writes the window's state now.
    void save() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore();

    QPointer<QQuickWindow> m_window;
    QString m_file;
};

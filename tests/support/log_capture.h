// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records every Qt log message (the developer log included) while it exists, and still passes
// each one on to the previous handler.

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Puts its own handler in front of the installed one for the object's lifetime, and keeps each
// message as one line of text. Qt takes a plain function as handler, so handle() reaches the
// object through the static slot in instance(). That slot holds one capture, so the lifetimes of
// two must not overlap. The mutex guards the lines, as messages can come from other threads.
class LogCapture
{
public:
    LogCapture()
    {
        // Filled before the handler goes in, because handle() neither records nor passes on a
        // message while the slot is null.
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    bool contains(const QString &text) const
    {
        // Searches a copy, so logging threads are not held up. The text can also match the
        // category, since a message "x" in quillbox.dev is kept as "quillbox.dev: x".
        const QStringList all = lines();
        for (const QString &line : all)
            if (line.contains(text))
                return true;
        return false;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (LogCapture *self = instance()) {
            {
                // The lock ends before the previous handler runs, so that handler may call lines()
                // without blocking on this non-recursive mutex.
                QMutexLocker lock(&self->m_mutex);
                self->m_lines << QString::fromLatin1(context.category ? context.category : "default")
                        + QStringLiteral(": ") + message;
            }
            if (self->m_previous)
                self->m_previous(type, context, message);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

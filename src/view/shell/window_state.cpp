// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/window_state.h"

#include "platform/app_paths.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QSettings>

namespace {

const QString kGeometry = QStringLiteral("window/geometry");
const QString kMaximized = QStringLiteral("window/maximized");

// Whether most of the rectangle's title strip lies on one of the screens, so that the user can
// reach the window to move it (a monitor that was unplugged leaves it elsewhere).
bool reachable(const QRect &frame)
{
    const QRect strip(frame.topLeft(), QSize(frame.width(), 40));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect on = screen->availableGeometry().intersected(strip);
        if (on.width() >= std::min(frame.width(), 120) && on.height() >= 20)
            return true;
    }
    return false;
}

} // namespace

WindowState::WindowState(QQuickWindow *window, QString file, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_file(std::move(file))
{
    restore();
    if (window)
        window->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::aboutToQuit, this, &WindowState::save);
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close)
        save();
    return QObject::eventFilter(watched, event);
}

void WindowState::restore()
{
    if (!m_window || !QFileInfo::exists(m_file))
        return;
    const QSettings settings(m_file, QSettings::IniFormat);
    QRect geometry = settings.value(kGeometry).toRect();
    if (geometry.isValid()) {
        geometry.setSize(geometry.size().expandedTo(m_window->minimumSize()));
        if (reachable(geometry))
            m_window->setGeometry(geometry);
        else
            m_window->resize(geometry.size());
    }
    if (settings.value(kMaximized).toBool())
        m_window->showMaximized();
}

void WindowState::save() const
{
    if (!m_window)
        return;
    if (AppPaths::ensurePrivateDir(QFileInfo(m_file).path()))
        return; // nowhere to keep it: the next run opens at the default size
    QSettings settings(m_file, QSettings::IniFormat);
    const bool maximized = (m_window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    settings.setValue(kMaximized, maximized);
    // A maximised window keeps the size it had before, to come back to when it is restored.
    if (!maximized)
        settings.setValue(kGeometry, m_window->geometry());
    settings.sync();
}

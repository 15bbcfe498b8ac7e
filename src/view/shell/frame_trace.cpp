// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/shell/frame_trace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <memory>

// Logs the time from one process-wide clock to the first frame swapped after a mark. The clock
// starts at its first use, so without an early startClock() the first line would read about 0 ms.
// Each mark waits on its own one-shot connection to the window's frameSwapped signal.
Q_LOGGING_CATEGORY(lcFrames, "quillbox.frames", QtWarningMsg)

namespace {

QElapsedTimer &sinceStart()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer;
}

} // namespace

namespace FrameTrace {

void startClock()
{
    sinceStart();
}

void markNextFrame(const QString &what)
{
    if (!lcFrames().isInfoEnabled())
        return;
    QQuickWindow *window = nullptr;
    for (QWindow *candidate : QGuiApplication::topLevelWindows()) {
        window = qobject_cast<QQuickWindow *>(candidate);
        if (window)
            break;
    }
    if (!window)
        return;
    // frameSwapped comes from the render thread, when the frame has gone to the display.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [connection, what] {
            // The lambda shares the handle so that it can disconnect itself; once reset, the
            // handle tests false and a further call logs nothing.
            if (!*connection)
                return;
            QObject::disconnect(*connection);
            *connection = {};
            qCInfo(lcFrames).noquote()
                << QStringLiteral("frame: %1 after %2 ms").arg(what).arg(sinceStart().elapsed());
        },
        Qt::DirectConnection);
    // An idle window may draw nothing more, so a frame is requested.
    window->update();
}

} // namespace FrameTrace

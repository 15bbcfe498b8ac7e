// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Start-up timing for the people who tune Quillbox: when the category "quillbox.frames" is on
// (QT_LOGGING_RULES="quillbox.frames.info=true"), one line on standard error each time a marked
// screen first reaches the display. Off, a mark costs one check.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcFrames)

namespace FrameTrace {

// Starts the clock the lines count from; called first thing at start-up.
void startClock();
// Logs "frame: WHAT after N ms" when the next frame of the app's window has been shown.
void markNextFrame(const QString &what);

} // namespace FrameTrace

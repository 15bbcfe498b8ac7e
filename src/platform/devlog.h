// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The developer log: a diagnostics channel for the people who build and support Quillbox,
// never shown to the user. One line per call; never a password, token or key.
// Enabled by default in debug builds; in release builds turn it on with
//   QT_LOGGING_RULES="quillbox.dev.info=true"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDev)

namespace devlog {

// The application's only writes to standard output go through here: one line, flushed at once
// so that a parent process reading the pipe sees it immediately.
void writeStdoutLine(const QString &line);

} // namespace devlog

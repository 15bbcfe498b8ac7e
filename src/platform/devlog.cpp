// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/devlog.h"

#include <cstdio>

#ifdef NDEBUG
Q_LOGGING_CATEGORY(lcDev, "quillbox.dev", QtWarningMsg)
#else
Q_LOGGING_CATEGORY(lcDev, "quillbox.dev", QtInfoMsg)
#endif

namespace devlog {

void writeStdoutLine(const QString &line)
{
    // The line break joins the same buffer, so text and ending go out in one write, as UTF-8
    // whatever the locale.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace devlog

// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/process_hardening.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <sys/prctl.h>
#include <sys/resource.h>
#elif defined(Q_OS_UNIX)
#include <sys/resource.h>
#elif defined(Q_OS_WIN)
#include <werapi.h>
#include <windows.h>
#endif

namespace ProcessHardening {

// Applies the platform's own switches, best effort: results are not checked, so startup goes on
// where a call is refused.
void keepMemoryOutOfDumps()
{
#if defined(Q_OS_UNIX)
    const rlimit none {0, 0};
    setrlimit(RLIMIT_CORE, &none);
#endif
#if defined(Q_OS_LINUX)
    // Also covers cores piped to a handler program, to which the size limit does not apply.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#elif defined(Q_OS_WIN)
    WerSetFlags(WER_FAULT_REPORTING_FLAG_NOHEAP);
#endif
}

} // namespace ProcessHardening

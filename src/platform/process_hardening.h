// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the process does about its own memory, which holds the vault in the clear while it runs.

namespace ProcessHardening {

// A crash writes no core dump, and on Linux no other process of the user may read this one's
// memory (it is not dumpable, which also keeps debuggers from attaching); on Windows crash
// reports leave the heap out. Call first thing in main().
void keepMemoryOutOfDumps();

} // namespace ProcessHardening

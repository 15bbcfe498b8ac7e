// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The Firebase project the tests use on the emulators (QUILLBOX_EMULATOR_PROJECT names another).

#include <QString>
#include <QtGlobal>

namespace EmulatorProject {

inline QString id()
{
    const QString named = qEnvironmentVariable("QUILLBOX_EMULATOR_PROJECT");
    return named.isEmpty() ? QStringLiteral("demo-quillbox") : named;
}

} // namespace EmulatorProject

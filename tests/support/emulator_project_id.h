#pragma once

// The Firebase project of this test on the emulators: ctest gives each test one of its own
// (QUILLBOX_EMULATOR_PROJECT), so that tests running at once never meet there.

#include <QString>
#include <QtGlobal>

namespace EmulatorProject {

inline QString id()
{
    const QString named = qEnvironmentVariable("QUILLBOX_EMULATOR_PROJECT");
    return named.isEmpty() ? QStringLiteral("demo-quillbox") : named;
}

} // namespace EmulatorProject

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target shares: a Qt application for the code that needs one, the developer
// log silenced (it would drown the fuzzer's own output), and a check that stops the run on a
// broken invariant as a crash would.

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline void startQt()
{
    static int argc = 1;
    static char name[] = "quillbox-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillbox.*=false\nqt.*=false"));
}

inline void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "broken invariant: %s\n", what);
        std::abort();
    }
}

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

} // namespace fuzz

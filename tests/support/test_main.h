// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The test classes are built into one executable (one link instead of one per class), and each
// still runs as its own process: `quillbox-tests NAME [Qt Test arguments]`, NAME being the
// test's file name without ".cpp" (ctest runs each so). A test file ends with
// QUILLBOX_TEST_MAIN(TestClass) for the GUI application or QUILLBOX_TEST_GUILESS_MAIN(TestClass)
// for a core one, in place of Qt Test's QTEST_MAIN and QTEST_GUILESS_MAIN.

#include <QTest>

namespace TestMain {

using Run = int (*)(int argc, char *argv[]);

// Registers a test under the base name of its source file; for the macros below.
bool add(const char *sourceFile, Run run);

} // namespace TestMain

#define QUILLBOX_TEST_WRAPPER(TestObject, ...)                                                               \
    namespace {                                                                                              \
    int runTest(int argc, char *argv[])                                                                      \
    {                                                                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                   \
        __VA_ARGS__                                                                                          \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }                                                                                                        \
    const bool registered = TestMain::add(__FILE__, &runTest);                                               \
    }

#define QUILLBOX_TEST_MAIN(TestObject) QUILLBOX_TEST_WRAPPER(TestObject, QTEST_MAIN_SETUP())
#define QUILLBOX_TEST_GUILESS_MAIN(TestObject)                                                               \
    QUILLBOX_TEST_WRAPPER(TestObject, QTEST_QAPP_SETUP(QCoreApplication))

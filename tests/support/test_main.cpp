// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/test_main.h"

#include <QByteArray>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

// The app's QML modules are static plugins, linked in once for every scene test.
Q_IMPORT_QML_PLUGIN(QuillboxPlugin)
Q_IMPORT_QML_PLUGIN(Quillbox_ThemePlugin)

namespace TestMain {

namespace {

std::map<std::string, Run> &tests()
{
    static std::map<std::string, Run> all;
    return all;
}

} // namespace

bool add(const char *sourceFile, Run run)
{
    std::string name = sourceFile;
    name = name.substr(name.find_last_of("/\\") + 1);
    name = name.substr(0, name.rfind('.'));
    tests().emplace(name, run);
    return true;
}

} // namespace TestMain

int main(int argc, char *argv[])
{
    const auto &tests = TestMain::tests();
    const auto test = argc > 1 ? tests.find(argv[1]) : tests.end();
    if (test == tests.end()) {
        std::fprintf(stderr, "usage: %s TEST [Qt Test arguments]\ntests:", argv[0]);
        for (const auto &[name, run] : tests)
            std::fprintf(stderr, " %s", name.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // The tests read the English texts, whatever the machine's locale: a test that wants
    // another language asks for it (UiLanguage::install, or the environment of a program it runs).
    qputenv("QUILLBOX_LOCALE", "en");
    // The test sees its own name as the program, then its arguments.
    argv[1] = argv[0];
    return test->second(argc - 1, argv + 1);
}

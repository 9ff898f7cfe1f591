#include "tests/support/TestMain.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tsn::test {

namespace {

std::map<std::string, TestMainFunction> &registry()
{
    static std::map<std::string, TestMainFunction> tests;
    return tests;
}

} // namespace

bool registerTestMain(const char *sourceFile, TestMainFunction main)
{
    std::string base = sourceFile;
    if (const auto slash = base.find_last_of('/'); slash != std::string::npos)
        base.erase(0, slash + 1);
    if (const auto dot = base.rfind('.'); dot != std::string::npos)
        base.erase(dot);
    if (base.rfind("tst_", 0) == 0)
        base.erase(0, 4);
    // Two sources of one name in one program: the second would silently hide the first.
    if (!registry().emplace(base, main).second) {
        std::fprintf(stderr, "test %s registered twice (%s)\n", base.c_str(), sourceFile);
        std::abort();
    }
    return true;
}

// The name of the program as it was started: the file name of argv[0].
std::string programName(const char *argv0)
{
    std::string name = argv0;
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos)
        name.erase(0, slash + 1);
    return name;
}

// The registered test that `wanted`, <folder>_<name>, names: of the registered names
// that end it, the longest.
std::map<std::string, TestMainFunction>::const_iterator find(const std::string &wanted)
{
    const auto &tests = registry();
    auto chosen = tests.end();
    for (auto it = tests.begin(); it != tests.end(); ++it) {
        const std::string &base = it->first;
        const bool named = wanted == base
            || (wanted.size() > base.size() && wanted.compare(wanted.size() - base.size(), base.size(), base) == 0
                && wanted[wanted.size() - base.size() - 1] == '_');
        if (named && (chosen == tests.end() || base.size() > chosen->first.size()))
            chosen = it;
    }
    return chosen;
}

// The program's main() (TestMain.cpp). Each test of a program of several is started
// through a link of the program under the test's own name, so that the test sees the
// program, application name and folders it had with a program of its own; the program
// under its own name runs the test named by its first argument.
int runRegisteredTest(int argc, char **argv)
{
    const auto &tests = registry();
    if (auto chosen = find(programName(argv[0])); chosen != tests.end())
        return chosen->second(argc, argv);
    if (tests.size() == 1)
        return tests.begin()->second(argc, argv);
    if (argc > 1) {
        if (auto chosen = find(argv[1]); chosen != tests.end()) {
            std::vector<char *> arguments{argv[0]};
            arguments.insert(arguments.end(), argv + 2, argv + argc);
            arguments.push_back(nullptr);
            return chosen->second(argc - 1, arguments.data());
        }
    }
    std::fprintf(stderr, "usage: %s <test> [QtTest options]\ntests:\n", argv[0]);
    for (const auto &entry : tests)
        std::fprintf(stderr, "  <folder>_%s\n", entry.first.c_str());
    return 2;
}

} // namespace tsn::test

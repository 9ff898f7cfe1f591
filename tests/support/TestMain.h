// The tests of one folder are linked into one program; each keeps its own process and
// name. This header, part of the tests' precompiled header and so seen before any test
// source, turns QtTest's main macros into registrations under the test's name, and the
// program's main() (TestMain.cpp) runs the one test named on its command line.
#ifndef TSN_TESTS_SUPPORT_TESTMAIN_H
#define TSN_TESTS_SUPPORT_TESTMAIN_H

#include <QTest>

namespace tsn::test {

using TestMainFunction = int (*)(int argc, char **argv);

// Registers the test of `sourceFile`, tst_<name>.cpp, under <name>; the program runs it
// when started as <folder>_<name>, the test's name. Called from the registration macros
// below during static initialisation.
bool registerTestMain(const char *sourceFile, TestMainFunction main);

} // namespace tsn::test

#define TSN_TEST_CONCAT_(a, b) a##b
#define TSN_TEST_CONCAT(a, b) TSN_TEST_CONCAT_(a, b)

// Registers `function` (int (int argc, char **argv)) as the main() of this source's test.
#define TSN_REGISTER_TEST_MAIN(function)                                                 \
    namespace {                                                                          \
    [[maybe_unused]] const bool TSN_TEST_CONCAT(tsnTestRegistered, __COUNTER__) =        \
        ::tsn::test::registerTestMain(__FILE__, function);       \
    }

// QtTest's own main(), as a registered function.
#define TSN_QTEST_MAIN_FUNCTION(TestObject, ...)                                         \
    TSN_REGISTER_TEST_MAIN(([](int argc, char *argv[]) -> int {                          \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                          \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();               \
        __VA_ARGS__                                                                      \
        TestObject tc;                                                                   \
        QTEST_SET_MAIN_SOURCE_PATH                                                       \
        return QTest::qExec(&tc, argc, argv);                                            \
    }))

#undef QTEST_APPLESS_MAIN
#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject) TSN_QTEST_MAIN_FUNCTION(TestObject)
#define QTEST_MAIN(TestObject) TSN_QTEST_MAIN_FUNCTION(TestObject, QTEST_MAIN_SETUP())
#define QTEST_GUILESS_MAIN(TestObject)                                                   \
    TSN_QTEST_MAIN_FUNCTION(TestObject, QTEST_QAPP_SETUP(QCoreApplication))

#endif

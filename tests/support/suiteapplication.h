#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <cerrno>

namespace testenv {

// A fixture whose suite runs in a QApplication of its own, as a host program
// does: made before the suite's first test, deleted after its last.
template<typename Base = ::testing::Test>
class SuiteApplication : public Base
{
protected:
    static void SetUpTestSuite()
    {
        // argv[0] the test program's own name, as a host program's would be
        static int argc = 1;
        static char *argv[] = {program_invocation_name, nullptr};
        application = new QApplication(argc, argv);
    }

    static void TearDownTestSuite()
    {
        delete application;
        application = nullptr;
    }

    static inline QApplication *application = nullptr;
};

} // namespace testenv

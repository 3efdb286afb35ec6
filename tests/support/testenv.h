#pragma once

#include "randompassword.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

// What every test program needs from its surroundings, set up by the program
// itself (the object library kevra_test_env, linked into every test), so
// that a test runs the same by hand from the build folder as under ctest:
//
// - QT_QPA_PLATFORM=offscreen unless the caller chose a platform;
// - the Brazilian locale: LC_ALL and LANG set to pt_BR.UTF-8 (or to
//   $KEVRA_TEST_LOCALE when given);
// - KEVRA_SOURCE_DIR and KEVRA_BINARY_DIR, when not given, set to the source
//   and build folders the test was built from (child processes inherit
//   them).
//
// All of it happens before main(), before any Qt object exists.
namespace testenv {

// The project's source folder ($KEVRA_SOURCE_DIR).
QString sourceDir();
// The build folder ($KEVRA_BINARY_DIR).
QString binaryDir();
// Where tests leave their screenshots: $KEVRA_SCREENSHOT_DIR, else the
// folder "screens" of the build folder. Created when missing.
QString screenshotDir();

// Environment variables changed for one test and given back their values
// (or unset again) when it ends, also when an assertion ends it early.
class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment();

    void set(const char *name, const QByteArray &value);
    void unset(const char *name);

private:
    void save(const char *name);
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Writes content to the file at path, replacing it, with the permission
// bits mode; returns path. A failure to write fails the running test.
QString writeFileWithMode(const QString &path, const QByteArray &content, unsigned mode);

// Lets a reader blocked on opening the FIFO at path go on: a writer opens it
// and leaves at once (end of file).
void releaseFifoReader(const QString &path);

} // namespace testenv

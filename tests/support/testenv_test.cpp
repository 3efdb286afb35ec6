// A test program sets up its own surroundings: run by hand from any folder,
// with a bare environment, it finds what ctest used to give it.
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

TEST(TestEnvironment, EveryTestProgramPreparesItsOwnSurroundings)
{
    EXPECT_EQ(qEnvironmentVariable("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    EXPECT_EQ(qEnvironmentVariable("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    EXPECT_EQ(QLocale::system().name(), QStringLiteral("pt_BR"));

    // The folders the program was built from, also for child processes.
    EXPECT_TRUE(QFileInfo::exists(testenv::sourceDir() + QStringLiteral("/tests/support/testenv.h")));
    EXPECT_TRUE(QFileInfo::exists(testenv::binaryDir() + QStringLiteral("/CMakeCache.txt")));
    EXPECT_EQ(qEnvironmentVariable("KEVRA_SOURCE_DIR"), testenv::sourceDir());
    EXPECT_EQ(qEnvironmentVariable("KEVRA_BINARY_DIR"), testenv::binaryDir());
}

TEST(TestEnvironment, ScreenshotsGoUnderTheBuildFolderOrTheNamedOne)
{
    const QByteArray saved = qgetenv("KEVRA_SCREENSHOT_DIR");
    qunsetenv("KEVRA_SCREENSHOT_DIR");
    EXPECT_EQ(testenv::screenshotDir(), testenv::binaryDir() + QStringLiteral("/screens"));
    EXPECT_TRUE(QFileInfo(testenv::screenshotDir()).isDir());

    const QString named = testenv::binaryDir() + QStringLiteral("/screens/named");
    qputenv("KEVRA_SCREENSHOT_DIR", QFile::encodeName(named));
    EXPECT_EQ(testenv::screenshotDir(), named);
    EXPECT_TRUE(QFileInfo(named).isDir());
    QDir(named).removeRecursively();
    if (saved.isEmpty())
        qunsetenv("KEVRA_SCREENSHOT_DIR");
    else
        qputenv("KEVRA_SCREENSHOT_DIR", saved);
}

} // namespace

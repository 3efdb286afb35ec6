#include "recordinglauncher.h"

#include "xlsx/error.h"
#include "xlsx/launcher.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class LauncherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = dir.filePath(QStringLiteral("-planilha com espaço.xlsx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QTemporaryDir dir;
    QString file;
    testxlsx::RecordingLauncher launcher;
};

TEST_F(LauncherTest, SpreadsheetProgramIsCalcWithThePathAsOneArgument)
{
    struct Case
    {
        QSet<QString> installed;
        QStringList expected;
    };
    const QList<Case> cases = {
        {{QStringLiteral("localc"), QStringLiteral("libreoffice")}, {QStringLiteral("/usr/bin/localc")}},
        {{QStringLiteral("libreoffice"), QStringLiteral("soffice")},
         {QStringLiteral("/usr/bin/libreoffice"), QStringLiteral("--calc")}},
        {{QStringLiteral("soffice")}, {QStringLiteral("/usr/bin/soffice"), QStringLiteral("--calc")}},
    };
    for (const Case &c : cases) {
        launcher.installed = c.installed;
        launcher.starts.clear();
        xlsx::openInSpreadsheetProgram(file, launcher);
        ASSERT_EQ(launcher.starts.size(), 1);
        EXPECT_EQ(launcher.starts[0], c.expected + QStringList {file});
    }
}

TEST_F(LauncherTest, RelativeNamesBecomeAbsoluteSoTheyNeverReadAsOptions)
{
    launcher.installed = {QStringLiteral("xdg-open")};
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    xlsx::openWithDesktop(QStringLiteral("-planilha com espaço.xlsx"), launcher);
    QDir::setCurrent(previous);
    ASSERT_EQ(launcher.starts.size(), 1);
    EXPECT_EQ(launcher.starts[0], (QStringList {QStringLiteral("/usr/bin/xdg-open"), file}));
}

TEST_F(LauncherTest, EachAttemptFailsOnItsOwn)
{
    // Nothing installed.
    EXPECT_THROW(xlsx::openInSpreadsheetProgram(file, launcher), xlsx::Error);
    EXPECT_THROW(xlsx::openWithDesktop(file, launcher), xlsx::Error);
    EXPECT_TRUE(launcher.starts.isEmpty());

    // Installed, but it does not start.
    launcher.installed = {QStringLiteral("localc"), QStringLiteral("xdg-open")};
    launcher.startSucceeds = false;
    EXPECT_THROW(xlsx::openInSpreadsheetProgram(file, launcher), xlsx::Error);
    EXPECT_THROW(xlsx::openWithDesktop(file, launcher), xlsx::Error);
    EXPECT_EQ(launcher.starts.size(), 2);

    // A missing file starts nothing.
    launcher.startSucceeds = true;
    launcher.starts.clear();
    EXPECT_THROW(xlsx::openInSpreadsheetProgram(dir.filePath(QStringLiteral("nada.xlsx")), launcher), xlsx::Error);
    EXPECT_THROW(xlsx::openWithDesktop(dir.path(), launcher), xlsx::Error);
    EXPECT_TRUE(launcher.starts.isEmpty());
}

} // namespace

// kevra-host run, in process: the host program's command with a QApplication
// of its own, the module loaded from the build, the user's actions scripted.
#include "LoadedModule.h"
#include "hostprogram.h"
#include "suiteapplication.h"

#include "command.h"
#include "hostdatabase.h"

#include "db/gateway.h"
#include "ui/useractions.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kUser = QStringLiteral("ESTOQUE");
const QString kPassword = QStringLiteral("senha de teste");
const QString kRolePassword = QStringLiteral("9ZQ4HX7M2KT6WB1NV8RC3PJ5LD0FY");

class HostRunTest : public testenv::SuiteApplication<>
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("host.db"));
        host::createHostDatabase(path, {{kUser, kPassword}, kRolePassword, db::HashCost::Minimal});
        settings = testenv::writeHostSettings(dir.filePath(QStringLiteral("kevra.ini")), kUser, kPassword, kRolePassword);
        script.onProblem([](const ui::UserScript::Problem &problem) { ADD_FAILURE() << problem.describe().toStdString(); });
    }

    int run(QStringList extra)
    {
        const host::Command *command = host::CommandRegistry::instance().find(QStringLiteral("run"));
        EXPECT_NE(command, nullptr);
        QStringList arguments {path, QStringLiteral("--settings"), settings, QStringLiteral("--module"),
                               LoadedModule::libraryPath()};
        return command->run(arguments + extra);
    }

    // Marked rows left in the session table.
    int sessionRows() const
    {
        db::Session session(QStringLiteral("Verificacao"));
        db::Handle handle = session.openHandle(path, host::loginParams({kUser, kPassword}));
        const db::ResultSet result =
            db::execute(handle, QStringLiteral("select count(*) from kevra.kevra_session where name like '*BDE*%'"));
        session.closeHandle(handle);
        return result.rows.at(0).at(0).toInt();
    }

    QTemporaryDir dir;
    QString path;
    QString settings;
    ui::UserScript script;
};

TEST_F(HostRunTest, ModalRunShowsTheFormInTheHostsApplication)
{
    script.allow(QStringLiteral("F_RSumarioInventarioFisico"));
    ModalWatcher watcher; // closes the modal form as the user would

    EXPECT_EQ(run({QStringLiteral("--language"), QStringLiteral("2"), QStringLiteral("--company"), QStringLiteral("1")}), 0);

    EXPECT_EQ(watcher.names(), QStringList {QStringLiteral("F_RSumarioInventarioFisico")});
    EXPECT_EQ(sessionRows(), 0) << "the module consumed the host's rows";
    EXPECT_EQ(QCoreApplication::instance(), application) << "the module used the host's QApplication";
    EXPECT_EQ(windows(QStringLiteral("F_Erro")), 0) << "everything of the module went with it";
}

TEST_F(HostRunTest, ModelessRunWaitsUntilTheFormIsClosed)
{
    script.when(QStringLiteral("F_RSumarioInventarioFisico"), [](ui::UserActions &form) { form.click(QStringLiteral("B_Sair")); });

    EXPECT_EQ(run({QStringLiteral("--modeless")}), 0);

    EXPECT_EQ(script.shownCount(QStringLiteral("F_RSumarioInventarioFisico")), 1);
    EXPECT_EQ(windows(QStringLiteral("F_RSumarioInventarioFisico")), 0) << "ended with the module's application";
}

TEST_F(HostRunTest, WrongLoginIsReportedAndNothingIsLoaded)
{
    EXPECT_THROW(run({QStringLiteral("--user"), kUser, QStringLiteral("--password"), QStringLiteral("errada")}),
                 core::Exception);
    EXPECT_THROW(run({QStringLiteral("--language"), QStringLiteral("dois")}), host::UsageError);
}

} // namespace

// kevra-host run, in process, on a host database whose previous-balance
// function fails the online accounting for one inventory: previewing that
// inventory shows the inconsistency list, and the rows are gone afterwards.
#include "LoadedModule.h"
#include "hostprogram.h"
#include "suiteapplication.h"

#include "command.h"
#include "demodata.h"
#include "hostdatabase.h"
#include "sqlitefile.h"

#include "db/gateway.h"
#include "ui/useractions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kUser = QStringLiteral("ESTOQUE");
const QString kPassword = QStringLiteral("senha do estoque 31");
const QString kRolePassword = QStringLiteral("ERRO4HX7M2KT6WB1NV8RC3PJ5LD0F");
const int kInventarioComFalha = 2;

class ErroHostRunTest : public testenv::SuiteApplication<>
{
protected:
    void SetUp() override
    {
        path = dir.filePath(QStringLiteral("host.db"));
        host::createHostDatabase(path, {{kUser, kPassword}, kRolePassword, db::HashCost::Minimal});
        {
            host::SqliteFile file(path);
            host::loadDemoData(file);
            // The balance of one inventory fails the online accounting.
            file.exec(QStringLiteral(
                          "UPDATE GW_ROUTINE SET BODY = 'SELECT * FROM (' || BODY || ') WHERE CASE WHEN"
                          " :p_id_inventario = %1 THEN gw_raise(20100, ''CTB_ONLINE - Saldo do inventário sem"
                          " contabilização.'') ELSE 1 END = 1' WHERE NAME = 'KEVRA_PCP.PKG_INVENTARIO.PPL_SALDO_ANTERIOR'")
                          .arg(kInventarioComFalha));
        }
        settings = testenv::writeHostSettings(dir.filePath(QStringLiteral("kevra.ini")), kUser, kPassword, kRolePassword);
        // A modal form of the module hides when its loop returns, after the
        // steps that closed it: "still open" right after them is expected.
        script.onProblem([](const ui::UserScript::Problem &problem) {
            if (problem.kind != ui::UserScript::Problem::Kind::OpenAfterScript)
                ADD_FAILURE() << problem.describe().toStdString();
        });

        // What the online accounting found for the user.
        execute(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia("
                               "1, SYSDATE, 101, 'Inventário', '2', 'Conta de estoque sem centro de custo.'); END;"));
        execute(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia("
                               "1, SYSDATE, 102, 'Inventário', '2', 'Histórico padrão inexistente.'); END;"));
    }

    int run()
    {
        const host::Command *command = host::CommandRegistry::instance().find(QStringLiteral("run"));
        EXPECT_NE(command, nullptr);
        if (!command)
            return -1;
        return command->run({path, QStringLiteral("--settings"), settings, QStringLiteral("--module"),
                             LoadedModule::libraryPath()});
    }

    db::ResultSet execute(const QString &sql)
    {
        db::Session session(QStringLiteral("Contabilidade"));
        db::Handle handle = session.openHandle(path, host::loginParams({kUser, kPassword}));
        db::ResultSet result;
        try {
            result = db::execute(handle, sql);
        } catch (...) {
            session.closeHandle(handle);
            throw;
        }
        session.closeHandle(handle);
        return result;
    }

    int count(const QString &table)
    {
        return execute(QStringLiteral("select count(*) from ") + table).rows.at(0).at(0).toInt();
    }

    QTemporaryDir dir;
    QString path;
    QString settings;
    ui::UserScript script;
};

TEST_F(ErroHostRunTest, PreviewOfTheFailingInventoryListsTheInconsistenciesAndClearsThem)
{
    ASSERT_EQ(count(QStringLiteral("kevra_fis.inconsistencia_pendente")), 2);

    int rows = -1;
    QStringList descriptions;
    script.when(QStringLiteral("F_RSumarioInventarioFisico"), [](ui::UserActions &form) {
        form.focus(QStringLiteral("edtInventario"));
        form.type(QString::number(kInventarioComFalha));
        form.click(QStringLiteral("B_Visualiza"));
        form.click(QStringLiteral("B_Sair"));
    });
    script.when(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [&](ui::UserActions &list) {
        auto *grid = list.window()->findChild<QAbstractItemView *>(QStringLiteral("cxGrid1"));
        ASSERT_NE(grid, nullptr);
        rows = grid->model()->rowCount();
        for (int r = 0; r < rows; ++r)
            descriptions << grid->model()->index(r, 5).data().toString();
        list.click(QStringLiteral("B_Sair"));
    });

    EXPECT_EQ(run(), 0);

    EXPECT_EQ(script.shownCount(QStringLiteral("F_RSumarioInventarioFisico")), 1);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 1);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Preview")), 0);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(descriptions.contains(QStringLiteral("Histórico padrão inexistente.")));
    EXPECT_EQ(count(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(count(QStringLiteral("kevra_fis.inconsistencia_pendente")), 0);
}

} // namespace

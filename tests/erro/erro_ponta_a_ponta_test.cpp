// From a failing statement of the module to the inconsistency list: a host
// database whose previous-balance function fails the online accounting for
// one inventory, the host's session adopted by the module's data module, and
// F_Erro as the application's exception handler.
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "uitest.h"

#include "core/errors.h"
#include "db/catalog.h"
#include "db/query.h"
#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"
#include "ui/datagrid.h"
#include "ui/edit.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

const QString kSenhaLogin = QStringLiteral("Operador-Senha-77");
const QString kSenhaPapel = QStringLiteral("PAPELKEVRA0123456789ABCDEFGHI");
const double kInventarioComFalha = 2;

class PontaAPontaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        uitest::application();
        uitest::resetRecorders();
        qunsetenv("KEVRA_MODULE_SETTINGS");
        m_caminho = m_pasta.filePath(QStringLiteral("host.db"));

        host::HostDatabaseSetup setup;
        setup.login = {QStringLiteral("OPERADOR"), kSenhaLogin};
        setup.rolePassword = kSenhaPapel;
        setup.cost = db::HashCost::Minimal;
        host::createHostDatabase(m_caminho, setup);
        {
            host::SqliteFile arquivo(m_caminho);
            host::loadDemoData(arquivo);
            // The balance of one inventory fails the online accounting.
            arquivo.exec(QStringLiteral(
                             "UPDATE GW_ROUTINE SET BODY = 'SELECT * FROM (' || BODY || ') WHERE CASE WHEN :p_id_inventario = %1"
                             " THEN gw_raise(20100, ''CTB_ONLINE - Lançamentos do inventário sem contabilização.'') ELSE 1 END = 1'"
                             " WHERE NAME = 'KEVRA_PCP.PKG_INVENTARIO.PPL_SALDO_ANTERIOR'")
                             .arg(kInventarioComFalha));
        }
        m_handle = host::openHostSession(db::Session::defaultSession(), m_caminho,
                                         {QStringLiteral("OPERADOR"), kSenhaLogin}, kSenhaPapel, 1);
        // The host's connection parameters for the module, on the connection
        // it hands over (the session table is private to each connection).
        host::writeSessionParameters(m_handle, {QStringLiteral("SERVER NAME=") + m_caminho, QStringLiteral("USER NAME=OPERADOR"),
                                                QStringLiteral("PASSWORD=") + kSenhaLogin, QStringLiteral("LANGUAGE=Portuguese"),
                                                QStringLiteral("DEFAULT COMPANY=1")});

        // What DBSync does: the handler, then the adoption of the session.
        uitest::application().createForm(F_Erro);
        uitest::application().setOnException(F_Erro, &TF_Erro::Translate);
        DataModule_Library = new TDataModule_Library(nullptr);
        DataModule_Library->AdotaSessaoHost(m_handle);
    }

    void TearDown() override
    {
        uitest::resetRecorders();
        delete std::exchange(DataModule_Library, nullptr);
        if (TF_Erro *erro = std::exchange(F_Erro, nullptr))
            erro->free();
        uitest::processEvents();
        db::Session::defaultSession().closeHandle(m_handle);
    }

    // What the accounting found, as the host records it for the user.
    void registraInconsistencia(double chave, const QString &descricao)
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.registra_inconsistencia("
                                       "1, SYSDATE, :chave, 'Inventário', :documento, :descricao); END;"));
        query.paramByName(QStringLiteral("chave")).setAsFloat(chave);
        query.paramByName(QStringLiteral("documento")).setAsString(QString::number(kInventarioComFalha));
        query.paramByName(QStringLiteral("descricao")).setAsString(descricao);
        query.execSQL();
    }

    int contagem(const QString &tabela)
    {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("select count(*) total from ") + tabela);
        query.open();
        return query.field(0).asInteger();
    }

    // The previous balance of the report, opened from an event of the
    // module's window: its failure goes to the application's handler.
    bool abreSaldoAnterior(double inventario)
    {
        return ui::guard(nullptr, [&] {
            db::TQuery query;
            query.setDatabaseName(QStringLiteral("Data_Base"));
            query.sql().add(QStringLiteral("select ppl.id_inventario,"));
            query.sql().add(QStringLiteral("       ppl.id_inventario_produto,"));
            query.sql().add(QStringLiteral("       ppl.codigo_produto,"));
            query.sql().add(QStringLiteral("       ppl.peso_estoque quantidade,"));
            query.sql().add(QStringLiteral("       ppl.quantidade_estoque quantidade2"));
            query.sql().add(QStringLiteral(
                "  from table(kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(:id_inventario,0)) ppl /*PRG #8266*/"));
            query.paramByName(QStringLiteral("id_inventario")).setAsFloat(inventario);
            query.open();
        });
    }

    QTemporaryDir m_pasta;
    QString m_caminho;
    db::Handle m_handle = nullptr;
};

} // namespace

TEST_F(PontaAPontaTest, AccountingFailureOfOneInventoryShowsTheListAndClearsIt)
{
    registraInconsistencia(101, QStringLiteral("Conta de estoque sem centro de custo."));
    registraInconsistencia(102, QStringLiteral("Histórico padrão inexistente."));

    uitest::ModalScript script;
    int linhas = -1;
    QStringList descricoes;
    QString empresa;
    script.when(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [&](uitest::FormDriver &lista) {
        auto *form = static_cast<TF_ProcessarContabilizacaoInconsistencia *>(lista.form());
        linhas = form->cxGrid1->model()->rowCount();
        for (int r = 0; r < linhas; ++r)
            descricoes << form->cxGrid1->model()->index(r, 5).data().toString();
        empresa = form->sEmpresaContabil;
        lista.press(Qt::Key_Escape);
    });

    // Another inventory opens as usual.
    EXPECT_TRUE(abreSaldoAnterior(1));
    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 0);

    EXPECT_FALSE(abreSaldoAnterior(kInventarioComFalha));

    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 1);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
    EXPECT_EQ(linhas, 2);
    EXPECT_TRUE(descricoes.contains(QStringLiteral("Histórico padrão inexistente.")));
    EXPECT_FALSE(empresa.isEmpty());
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 0);
    EXPECT_TRUE(uitest::messages().shown().empty());
    uitest::processEvents();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // The module goes on: the same inventory again, with nothing pending,
    // still fails but lists nothing.
    EXPECT_FALSE(abreSaldoAnterior(kInventarioComFalha));
    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 1);
    EXPECT_TRUE(uitest::messages().shown().empty());
}

TEST_F(PontaAPontaTest, OrdinaryFailureShowsTheHostTextWithoutTheLoginPassword)
{
    uitest::ModalScript script;
    QString copiado;
    script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
        dialogo.click(QStringLiteral("Copiarinformaestcnicas1"));
        copiado = uitest::clipboard().text();
        dialogo.press(Qt::Key_Return);
    });
    // The adopted connection carries the host's password.
    ASSERT_EQ(DataModule_Library->Database1->paramValue(QStringLiteral("PASSWORD")), kSenhaLogin);

    ui::guard(nullptr, [] {
        throw core::Exception(QStringLiteral("ORA-01017: invalid username/password; logon denied (") + kSenhaLogin + QLatin1Char(')'));
    });

    ASSERT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1);
    EXPECT_EQ(F_Erro->Memo1->toPlainText(), QStringLiteral("Usuário ou senha inválidos."));
    EXPECT_FALSE(copiado.contains(kSenhaLogin));
    EXPECT_TRUE(copiado.contains(QStringLiteral("logon denied (********)")));
}

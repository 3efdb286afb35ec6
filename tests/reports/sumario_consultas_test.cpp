// How many statements one print of the summary sends, on a host database
// file and on the PostgreSQL server: with label details the box lists of
// every product group come from a fixed number of statements, however many
// groups the inventory has, and they read the same picture of the data as
// the summary while a scanner writes reads meanwhile.

#include "host_fixture.h"

#include "U_RSumarioInventarioFisico.h"
#include "U_RSumarioInventarioFisico_Caixas.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/pgconnection.h"
#include "host/sqlitefile.h"

#include "db/database.h"
#include "db/query.h"
#include "db/session.h"
#include "hostprogram.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "report/pagesource.h"
#include "report/viewer.h"
#include "testenv.h"
#include "ui/application.h"
#include "ui/edit.h"
#include "ui/useractions.h"
#include "uitest.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace sumario_test {
// sumario_fixture.cpp: drives the form as a user would.
void printToPdf(TF_RSumarioInventarioFisico *form, const QString &inventario, bool detalhes, const QString &pdfFile);
} // namespace sumario_test

using namespace hosttest;

namespace {

// The inventory's header when the number is typed, the summary and its
// empty box list before the run; with details, the box statements too.
// The runs of box lists are fewer on a server.
constexpr quint64 kSemDetalhes = 3;
constexpr quint64 consultasCaixas(Target target)
{
    return target == Target::PostgreSql ? sumario::CaixasDoInventario::kConsultasServidor
                                        : sumario::CaixasDoInventario::kConsultas;
}
constexpr quint64 comDetalhes(Target target)
{
    return kSemDetalhes + consultasCaixas(target);
}

// A host database of the target adopted as "Data_Base" in the default
// session, where the form's queries look for it.
class Banco
{
public:
    explicit Banco(Target target, int produtos = 0, int leituras = 0)
        : m_fixture(createFixtureDatabase(produtos == 0, target))
    {
        if (produtos > 0) {
            if (target == Target::PostgreSql) {
                host::PgConnection server(m_fixture->path);
                host::generateSyntheticInventory(server, produtos, leituras);
            } else {
                host::SqliteFile file(m_fixture->path);
                host::generateSyntheticInventory(file, produtos, leituras);
            }
        }
        db::Session &session = db::Session::defaultSession();
        m_handle = host::openHostSession(session, m_fixture->path, m_fixture->login, m_fixture->rolePassword, 1);
        m_database = std::make_unique<db::TDatabase>(nullptr, session);
        m_database->setDatabaseName(QStringLiteral("Data_Base"));
        m_database->setHandle(m_handle);
    }
    ~Banco()
    {
        m_database->setHandle(nullptr);
        m_database.reset();
        db::Session::defaultSession().closeHandle(m_handle);
    }
    const FixtureDatabase &fixture() const { return *m_fixture; }

private:
    std::unique_ptr<FixtureDatabase> m_fixture;
    db::Handle m_handle = nullptr;
    std::unique_ptr<db::TDatabase> m_database;
};

struct Impressao
{
    quint64 comandos = 0; // statements sent by the print
    int linhas = 0;       // summary lines
    QString texto;        // the PDF's text
};

class SumarioConsultas : public ::testing::TestWithParam<Target>
{
protected:
    static void SetUpTestSuite()
    {
        uitest::application();
        ui::Application::instance()->createForm(F_PesquisaGlobal5);
    }
    static void TearDownTestSuite()
    {
        delete F_PesquisaGlobal5;
        F_PesquisaGlobal5 = nullptr;
    }
    void SetUp() override
    {
        if (!targetAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        uitest::resetRecorders();
        ASSERT_TRUE(m_pasta.isValid());
    }
    void TearDown() override
    {
        uitest::processEvents();
        EXPECT_TRUE(uitest::exceptions().isEmpty()) << uitest::exceptions().join(u'\n').toStdString();
    }

    // Prints the inventory with a form of its own; duringRun runs once the
    // summary has been read, before the first page, and afterEachBoxRun
    // after each statement that reads a run of box lists.
    Impressao imprime(int inventario, bool detalhes, const std::function<void()> &duringRun = {},
                      const std::function<void()> &afterEachBoxRun = {})
    {
        auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
        QMetaObject::Connection conexao;
        QMetaObject::Connection conexaoCaixas;
        if (duringRun)
            conexao = QObject::connect(form->Q_Relatorio, &db::TQuery::opened, duringRun);
        if (afterEachBoxRun)
            conexaoCaixas = QObject::connect(form->findChild<db::TQuery *>(QStringLiteral("Q_CaixasProdutos")), &db::TQuery::opened, afterEachBoxRun);
        const QString pdf = m_pasta.filePath(QStringLiteral("sumario_%1.pdf").arg(++m_impressoes));
        const quint64 antes = db::TQuery::statementsRun();
        sumario_test::printToPdf(form, QString::number(inventario), detalhes, pdf);
        Impressao impressao;
        impressao.comandos = db::TQuery::statementsRun() - antes;
        impressao.linhas = form->Q_Relatorio->recordCount();
        QObject::disconnect(conexao);
        QObject::disconnect(conexaoCaixas);
        form->free();
        uitest::processEvents();
        impressao.texto = testenv::pdfLayoutText(pdf);
        return impressao;
    }

    QTemporaryDir m_pasta;
    int m_impressoes = 0;
};

TEST_P(SumarioConsultas, StatementsPerPrintDoNotGrowWithTheProductGroups)
{
    Impressao pequeno;
    Impressao grande;
    {
        const Banco banco(GetParam(), 40, 800);
        pequeno = imprime(1, true);
        EXPECT_EQ(imprime(1, false).comandos, kSemDetalhes);
    }
    {
        const Banco banco(GetParam(), 200, 4000);
        grande = imprime(1, true);
    }
    // Many more product groups than statements, and as many statements for
    // five times the products.
    EXPECT_GT(grande.linhas, 5 * pequeno.linhas / 2);
    EXPECT_GT(grande.linhas, int(5 * comDetalhes(GetParam())));
    EXPECT_EQ(pequeno.comandos, comDetalhes(GetParam()));
    EXPECT_EQ(grande.comandos, comDetalhes(GetParam()));
    EXPECT_TRUE(grande.texto.contains(QStringLiteral("Página:")));
}

// The first read of the fixture: box 1 (number 5001) of PICANHA, an 'M' read
// that counts; its copy is a new read that counts too.
const char kCopiaLeitura[] = "INSERT INTO %1INVENTARIO_CONTAGEM (ID_INVENTARIO_CONTAGEM, ID_INVENTARIO_PRODUTO,"
                             " ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO)"
                             " SELECT (SELECT max(ID_INVENTARIO_CONTAGEM) + 1 FROM %1INVENTARIO_CONTAGEM),"
                             " ID_INVENTARIO_PRODUTO, ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO"
                             " FROM %1INVENTARIO_CONTAGEM WHERE ID_INVENTARIO_CONTAGEM = 1";

TEST_P(SumarioConsultas, BoxListsAgreeWithTheSummaryWhileAScannerWrites)
{
    const Banco banco(GetParam());
    const QString caminho = banco.fixture().path;
    // Each copy is its own transaction on a connection of its own.
    const auto escreve = [&] {
        if (GetParam() == Target::PostgreSql)
            host::PgConnection(caminho).exec(QString::fromLatin1(kCopiaLeitura).arg(QStringLiteral("kevra_pcp.")));
        else
            host::SqliteFile(caminho).exec(QString::fromLatin1(kCopiaLeitura).arg(QStringLiteral("KEVRA_PCP__")));
    };
    const QString caixa = QStringLiteral("5001");

    const Impressao antes = imprime(10, true);
    // Box 5001 is read twice, and its product's list follows two groups (the
    // product's own line and a line of another product read under it).
    EXPECT_EQ(antes.texto.count(caixa), 4) << antes.texto.toStdString();

    // Written after the summary was read, before any box list: the lists
    // keep to the summary's picture.
    int escritas = 0;
    const Impressao durante = imprime(10, true, [&] {
        escreve();
        ++escritas;
    });
    EXPECT_EQ(escritas, 1);
    EXPECT_LE(durante.comandos, comDetalhes(GetParam()));
    EXPECT_EQ(durante.texto.toStdString(), antes.texto.toStdString());

    // Written between the statements that read the runs of box lists (each
    // run is read when a page first needs it): every list still keeps to
    // the summary's picture.
    const Impressao comUma = imprime(10, true);
    EXPECT_EQ(comUma.texto.count(caixa), 6) << comUma.texto.toStdString();
    int entreCaixas = 0;
    const Impressao entre = imprime(10, true, {}, [&] {
        escreve();
        ++entreCaixas;
    });
    EXPECT_GT(entreCaixas, 1);
    EXPECT_EQ(entre.texto.toStdString(), comUma.texto.toStdString());

    // The next print sees the new reads in the summary and in the lists.
    const Impressao depois = imprime(10, true);
    EXPECT_EQ(depois.texto.count(caixa), 6 + 2 * entreCaixas) << depois.texto.toStdString();
    EXPECT_NE(depois.texto, antes.texto);
}

// The preview's first page reads only the runs of box lists its groups
// belong to; paging to the end reads the rest, no statement more than a
// print, all in the picture the preview holds while it is open.
TEST_P(SumarioConsultas, PreviewFirstPageReadsOnlyTheBoxRunsItShows)
{
    const Banco banco(GetParam(), 200, 4000);
    auto *form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
    uitest::FormDriver driver(form);
    driver.showModeless();
    driver.focus(QStringLiteral("edtInventario"));
    form->edtInventario->setText(QString());
    driver.type(QStringLiteral("1"));
    if (!form->cbCaixas->isChecked())
        driver.click(QStringLiteral("cbCaixas"));

    quint64 primeiraPagina = 0;
    quint64 todas = 0;
    int paginas = 0;
    ui::UserScript script;
    script.onProblem([](const ui::UserScript::Problem &problem) { ADD_FAILURE() << problem.describe().toStdString(); });
    const quint64 antes = db::TQuery::statementsRun();
    script.when(QStringLiteral("TF_Preview"), [&](ui::UserActions &preview) {
        auto *viewer = preview.window()->findChild<report::Viewer *>();
        ASSERT_TRUE(viewer && viewer->pageSource());
        ASSERT_NE(viewer->pageSource()->page(0), nullptr);
        primeiraPagina = db::TQuery::statementsRun() - antes;
        EXPECT_TRUE(db::inReadSnapshot(form->Q_Relatorio->database()->handle()));
        paginas = viewer->pageSource()->pageCount();
        todas = db::TQuery::statementsRun() - antes;
        preview.click(QStringLiteral("B_Sair"));
    });
    driver.click(QStringLiteral("B_Visualiza"));
    ui::Application::instance()->processMessages();
    EXPECT_EQ(script.shownCount(QStringLiteral("TF_Preview")), 1);
    form->free();
    uitest::processEvents();

    // The summary and its empty box list (the inventory's header was read
    // when the number was typed), then the runs the page needs.
    constexpr quint64 kResumo = kSemDetalhes - 1;
    EXPECT_GT(primeiraPagina, kResumo);
    // A few runs: the first page's groups are spread over no more than
    // half of them.
    EXPECT_LE(primeiraPagina, kResumo + consultasCaixas(GetParam()) / 2);
    EXPECT_GT(paginas, 10);
    EXPECT_EQ(todas, comDetalhes(GetParam()) - 1);
}

INSTANTIATE_TEST_SUITE_P(BothServers, SumarioConsultas, ::testing::ValuesIn(kTargets), targetName);

} // namespace

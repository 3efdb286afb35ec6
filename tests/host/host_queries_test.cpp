// The report's statements against the fixture plant of host_fixture.cpp,
// with the figures worked out by hand there.

#include "host_fixture.h"
#include "module_statements.h"

#include "core/convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

using namespace hosttest;

namespace {

// The same statements and figures on a host database file and on a host
// database of the PostgreSQL server; each target's plant is made once, by
// the first test that needs it.
class ReportQueries : public ::testing::TestWithParam<Target>
{
protected:
    static void TearDownTestSuite()
    {
        for (Prepared &p : s_prepared) {
            p.connection.reset();
            p.database.reset();
        }
    }

    void SetUp() override
    {
        if (!targetAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        Prepared &p = s_prepared[size_t(GetParam())];
        if (!p.database && p.failure.empty()) {
            try {
                p.database = createFixtureDatabase(true, GetParam());
                p.connection = std::make_unique<Connection>(*p.database);
            } catch (const std::exception &e) {
                p.failure = e.what();
            }
        }
        ASSERT_TRUE(p.failure.empty()) << p.failure;
        m_prepared = &p;
    }

    Connection &connection() { return *m_prepared->connection; }
    // The login's name as USER gives it.
    QString user() const { return m_prepared->database->login.userName.toUpper(); }

private:
    struct Prepared
    {
        std::unique_ptr<FixtureDatabase> database;
        std::unique_ptr<Connection> connection;
        std::string failure;
    };
    static std::array<Prepared, 2> s_prepared;
    Prepared *m_prepared = nullptr;
};

std::array<ReportQueries::Prepared, 2> ReportQueries::s_prepared;

// One summary line; nullopt for an empty cell.
struct Line
{
    double idInventarioProduto;
    QString codigo;
    QString descricao;
    std::optional<double> saldoKg, saldoUn, contagemKg, contagemUn, divergenciaKg, divergenciaUn;
};

std::optional<double> cell(db::TQuery &q, const char *name)
{
    const db::TField &f = q.fieldByName(QString::fromLatin1(name));
    if (f.isNull())
        return std::nullopt;
    return f.asFloat();
}

// The lines of the open summary, in the order the server gave them.
std::vector<Line> lines(db::TQuery &q)
{
    std::vector<Line> result;
    for (q.first(); !q.eof(); q.next()) {
        result.push_back(Line {q.fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat(),
                               q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString(),
                               q.fieldByName(QStringLiteral("DESCRICAO")).asString(),
                               cell(q, "SALDO_ANTERIOR_KG"), cell(q, "SALDO_ANTERIOR_UN"), cell(q, "CONTAGEM_KG"),
                               cell(q, "CONTAGEM_UN"), cell(q, "DIVERGENCIA_KG"), cell(q, "DIVERGENCIA_UN")});
    }
    return result;
}

void expectSameFigure(const std::optional<double> &actual, const std::optional<double> &expected, const char *what)
{
    ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
    if (expected) {
        EXPECT_NEAR(*actual, *expected, 1e-9) << what;
    }
}

void expectLines(const std::vector<Line> &actual, const std::vector<Line> &expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (const Line &e : expected) {
        SCOPED_TRACE(e.descricao.toStdString() + " / " + std::to_string(int(e.idInventarioProduto)));
        auto found = std::find_if(actual.begin(), actual.end(), [&](const Line &a) {
            return a.idInventarioProduto == e.idInventarioProduto && a.codigo == e.codigo;
        });
        ASSERT_NE(found, actual.end());
        EXPECT_EQ(found->descricao, e.descricao);
        expectSameFigure(found->saldoKg, e.saldoKg, "SALDO_ANTERIOR_KG");
        expectSameFigure(found->saldoUn, e.saldoUn, "SALDO_ANTERIOR_UN");
        expectSameFigure(found->contagemKg, e.contagemKg, "CONTAGEM_KG");
        expectSameFigure(found->contagemUn, e.contagemUn, "CONTAGEM_UN");
        expectSameFigure(found->divergenciaKg, e.divergenciaKg, "DIVERGENCIA_KG");
        expectSameFigure(found->divergenciaUn, e.divergenciaUn, "DIVERGENCIA_UN");
    }
    // Ordered by description (ties in any order).
    for (size_t i = 1; i < actual.size(); ++i)
        EXPECT_LE(actual[i - 1].descricao, actual[i].descricao);
}

const QString kPicanha = QStringLiteral("PICANHA BOVINA RESFRIADA");
const QString kAlcatra = QStringLiteral("ALCATRA BOVINA RESFRIADA");
const QString kFigado = QStringLiteral("FÍGADO BOVINO CONGELADO");
const QString kMaminha = QStringLiteral("MAMINHA BOVINA RESFRIADA");
const QString kCostela = QStringLiteral("COSTELA SUINA CONGELADA");

} // namespace

TEST_P(ReportQueries, SummaryWithBaseDateAppliesTheReadingRule)
{
    auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 10);
    // PICANHA: in stock b1 b2 b5 b6 b9 = 95 kg; read b1 twice, b2 (23:59:58),
    // b5 ('A' one second after the base date) = 83 kg; b3 (23:59:59), b4
    // ('A' at the base date) and b9 (code X) do not count.
    // ALCATRA b11 read under PICANHA: a line of its own under ip 101.
    // b12 belongs to no product of the master: not in the summary.
    // FÍGADO: two boxes without weight: empty kilograms.
    expectLines(lines(*q), {
                               {101, QStringLiteral("101"), kPicanha, 95.0, 5, 83.0, 4, -12.0, -1},
                               {101, QStringLiteral("102"), kAlcatra, 0, 0, 24.5, 1, 24.5, 1},
                               {102, QStringLiteral("102"), kAlcatra, 49.5, 2, 25.0, 1, -24.5, -1},
                               {103, QStringLiteral("104"), kFigado, std::nullopt, 2, 0, 0, std::nullopt, -2},
                               {104, QStringLiteral("105"), kMaminha, 0, 0, 0, 0, 0, 0},
                           });
}

TEST_P(ReportQueries, SummaryHeaderColumns)
{
    auto q = connection().open(qRelatorio(), QStringLiteral("id_inventario"), 10);
    ASSERT_FALSE(q->isEmpty());
    const QStringList expectedColumns {
        "USUARIO", "ID_INVENTARIO", "DATA", "DATA_INICIO_CONTAGEM", "DATA_FIM_CONTAGEM", "DESCRICAO_SITUACAO",
        "ALMOXARIFADO", "ID_INVENTARIO_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO", "SALDO_ANTERIOR_KG",
        "SALDO_ANTERIOR_UN", "CONTAGEM_KG", "CONTAGEM_UN", "DIVERGENCIA_KG", "DIVERGENCIA_UN",
        "DATA_SALDO_ANTERIOR", "DATA_BASE_ESTOQUE"};
    EXPECT_EQ(q->fieldNames(), expectedColumns);
    EXPECT_EQ(q->fieldByName("USUARIO").asString(), user());
    EXPECT_EQ(q->fieldByName("ID_INVENTARIO").asFloat(), 10);
    EXPECT_EQ(q->fieldByName("DATA").dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q->fieldByName("DATA").asDateTime(), core::encodeDate(2026, 3, 10));
    EXPECT_EQ(q->fieldByName("DATA_INICIO_CONTAGEM").asDateTime(), core::encodeDateTime(2026, 3, 11, 7, 0, 0));
    EXPECT_EQ(q->fieldByName("DATA_FIM_CONTAGEM").asDateTime(), core::encodeDateTime(2026, 3, 11, 16, 0, 0));
    EXPECT_EQ(q->fieldByName("DESCRICAO_SITUACAO").asString(), QStringLiteral("Finalizado"));
    EXPECT_EQ(q->fieldByName("ALMOXARIFADO").asString(), QStringLiteral("1 - CÂMARA 01"));
    EXPECT_EQ(q->fieldByName("SALDO_ANTERIOR_KG").dataType(), db::FieldType::Float);
    EXPECT_EQ(q->fieldByName("DESCRICAO").dataType(), db::FieldType::String);
    // The base date's day plus 0.99998 day: 23:59:58 at the one-second
    // resolution of dates.
    EXPECT_NEAR(q->fieldByName("DATA_SALDO_ANTERIOR").asDateTime(), core::encodeDateTime(2026, 3, 10, 23, 59, 58), 1e-9);
    EXPECT_EQ(q->fieldByName("DATA_SALDO_ANTERIOR").displayText(), QStringLiteral("10/03/2026 23:59:58"));
    EXPECT_EQ(q->fieldByName("DATA_BASE_ESTOQUE").asDateTime(), core::encodeDateTime(2026, 3, 10, 14, 0, 0));
}

TEST_P(ReportQueries, SummaryWithoutBaseDateCutsAtTheDayBeforeTheCountsEnd)
{
    auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 11);
    // b20 (20/04 23:59:59) counts, b21 (21/04 00:00) does not, b22 'A' never
    // counts without base date; balance b20 + b22 (left after the cut-off).
    expectLines(lines(*q), {{111, QStringLiteral("103"), kCostela, 59.0, 2, 30.0, 1, -29.0, -1}});
    q->first();
    EXPECT_EQ(q->fieldByName("DESCRICAO_SITUACAO").asString(), QStringLiteral("Iniciado"));
    EXPECT_TRUE(q->fieldByName("DATA_BASE_ESTOQUE").isNull());
    EXPECT_EQ(q->fieldByName("DATA_SALDO_ANTERIOR").asDateTime(), core::encodeDateTime(2026, 4, 21, 15, 0, 0));
}

TEST_P(ReportQueries, SummaryOfOtherInventories)
{
    {
        SCOPED_TRACE("situation 3: no situation text");
        auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 12);
        expectLines(lines(*q), {{121, QStringLiteral("102"), kAlcatra, 0, 0, 0, 0, 0, 0}});
        q->first();
        EXPECT_TRUE(q->fieldByName("DESCRICAO_SITUACAO").isNull());
        EXPECT_EQ(q->fieldByName("ALMOXARIFADO").asString(), QStringLiteral("3 - EXPEDIÇÃO"));
    }
    {
        SCOPED_TRACE("warehouse missing: no lines at all");
        auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 13);
        EXPECT_TRUE(q->isEmpty());
    }
    {
        SCOPED_TRACE("neither base date nor count end: balance at the server clock, no 'M' read counts");
        auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 14);
        expectLines(lines(*q), {{141, QStringLiteral("101"), kPicanha, 16.0, 1, 0, 0, -16.0, -1}});
        q->first();
        EXPECT_EQ(q->fieldByName("DESCRICAO_SITUACAO").asString(), QStringLiteral("Pendente"));
        EXPECT_NEAR(q->fieldByName("DATA_SALDO_ANTERIOR").asDateTime(), fixtureServerClock(), 1.0 / 24);
    }
    {
        SCOPED_TRACE("no such inventory");
        auto q = connection().open(qRelatorio(), QStringLiteral("ID_INVENTARIO"), 999);
        EXPECT_TRUE(q->isEmpty());
    }
}

TEST_P(ReportQueries, BoxesReadPerInventoryProduct)
{
    using Box = std::pair<double, double>;
    const struct
    {
        double idInventarioProduto;
        std::vector<Box> boxes;
    } cases[] = {
        // b1 twice, b2 at the cut-off, b5 'A', and the ALCATRA box b11.
        {101, {{5001, 20.5}, {5001, 20.5}, {5002, 19.25}, {5005, 22.75}, {5011, 24.5}}},
        // b12's product is missing from the master: listed all the same.
        {102, {{5010, 25.0}, {5012, 30.0}}},
        {103, {}},
        {111, {{5020, 30.0}}},
        {131, {{5030, 26.0}}},
        {141, {}},
        {-1, {}},
    };
    auto q = connection().query(qCaixas());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.idInventarioProduto);
        q->close();
        q->paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(c.idInventarioProduto);
        q->open();
        EXPECT_EQ(q->fieldNames(), (QStringList {"NUMERO_CAIXA", "PESO"}));
        std::vector<Box> boxes;
        for (q->first(); !q->eof(); q->next())
            boxes.emplace_back(q->fieldByName("NUMERO_CAIXA").asFloat(), q->fieldByName("PESO").asFloat());
        std::sort(boxes.begin(), boxes.end());
        EXPECT_EQ(boxes, c.boxes);
    }
}

TEST_P(ReportQueries, InventoryHeader)
{
    const struct
    {
        double id;
        bool found;
        const char *almoxarifado;
        const char *data;
        const char *situacao; // nullptr: null
    } cases[] = {
        {10, true, "1 - CÂMARA 01", "10/03/2026", "Finalizado"},
        {11, true, "2 - CÂMARA 02", "20/04/2026 08:30:00", "Iniciado"},
        {12, true, "3 - EXPEDIÇÃO", "01/02/2026", nullptr},
        {14, true, "2 - CÂMARA 02", "01/05/2026", "Pendente"},
        {13, false, "", "", nullptr}, // warehouse missing
        {0, false, "", "", nullptr},
    };
    auto q = connection().query(qInventario());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        q->close();
        q->paramByName(QStringLiteral("id_inventario")).setAsFloat(c.id);
        q->open();
        ASSERT_EQ(q->recordCount(), c.found ? 1 : 0);
        if (!c.found)
            continue;
        EXPECT_EQ(q->fieldByName("almoxarifado").asString(), QString::fromUtf8(c.almoxarifado));
        EXPECT_EQ(q->fieldByName("data").displayText(), QString::fromUtf8(c.data));
        if (c.situacao)
            EXPECT_EQ(q->fieldByName("descricao_situacao").asString(), QString::fromUtf8(c.situacao));
        else
            EXPECT_TRUE(q->fieldByName("descricao_situacao").isNull());
        // i.* brings every column of the inventory row.
        EXPECT_NE(q->findField("DATA_BASE_ESTOQUE"), nullptr);
        EXPECT_EQ(q->fieldByName("ID_INVENTARIO").asFloat(), c.id);
    }
}

TEST_P(ReportQueries, InventoryLookupListsNewestFirst)
{
    auto q = connection().query({lookupInventario()});
    q->open();
    EXPECT_EQ(q->fieldNames(), (QStringList {"Data", QStringLiteral("Código Inventário"), QStringLiteral("Código Almoxarifado")}));
    std::vector<double> ids;
    for (q->first(); !q->eof(); q->next())
        ids.push_back(q->fieldByName(QStringLiteral("Código Inventário")).asFloat());
    EXPECT_EQ(ids, (std::vector<double> {14, 11, 10, 12, 13}));
    q->first();
    EXPECT_EQ(q->field(0).dataType(), db::FieldType::DateTime);
    EXPECT_EQ(q->field(2).asFloat(), 2);
}

TEST_P(ReportQueries, PreviousBalanceFunction)
{
    auto q = connection().query({QStringLiteral("select * from table(kevra_pcp.pkg_inventario.PPL_SALDO_ANTERIOR(:id, :ip)) ppl"),
                                 QStringLiteral(" order by ppl.id_inventario_produto")});
    q->paramByName("id").setAsFloat(10);
    q->paramByName("ip").setAsFloat(0);
    q->open();
    EXPECT_EQ(q->fieldNames(), (QStringList {"ID_INVENTARIO", "ID_INVENTARIO_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO",
                                             "PESO_ESTOQUE", "QUANTIDADE_ESTOQUE"}));
    ASSERT_EQ(q->recordCount(), 4);
    q->first();
    EXPECT_EQ(q->fieldByName("ID_INVENTARIO").asFloat(), 10);
    EXPECT_EQ(q->fieldByName("CODIGO_PRODUTO").asString(), QStringLiteral("101"));
    EXPECT_EQ(q->fieldByName("DESCRICAO_PRODUTO").asString(), kPicanha);
    EXPECT_EQ(q->fieldByName("PESO_ESTOQUE").asFloat(), 95.0);
    EXPECT_EQ(q->fieldByName("QUANTIDADE_ESTOQUE").asFloat(), 5);

    // The second argument narrows it to one inventory product.
    q->close();
    q->paramByName("ip").setAsFloat(102);
    q->open();
    ASSERT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->fieldByName("PESO_ESTOQUE").asFloat(), 49.5);
    EXPECT_EQ(q->fieldByName("QUANTIDADE_ESTOQUE").asFloat(), 2);
}

INSTANTIATE_TEST_SUITE_P(BothServers, ReportQueries, ::testing::ValuesIn(kTargets), targetName);

// The demo plant and the synthetic inventories.

#include "host_fixture.h"
#include "module_statements.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"

#include "core/errors.h"
#include "db/gateway.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <map>

using namespace hosttest;

namespace {

struct LoadedDatabase
{
    QTemporaryDir dir;
    QString path;
    host::Login login {QStringLiteral("ESTOQUE"), randomPassword(12)};
    db::Session session {QStringLiteral("Demo")};
    db::Handle handle = nullptr;

    template<typename Load>
    explicit LoadedDatabase(Load load)
    {
        path = dir.filePath(QStringLiteral("host.db"));
        host::createHostDatabase(path, host::HostDatabaseSetup {login, randomPassword(), db::HashCost::Minimal});
        {
            host::SqliteFile file(path);
            load(file);
        }
        handle = session.openHandle(path, host::loginParams(login));
    }
    ~LoadedDatabase() { session.closeHandle(handle); }

    db::ResultSet run(const QString &sql, const std::vector<db::BindValue> &binds = {})
    {
        return db::execute(handle, sql, binds);
    }
    double number(const QString &sql) { return run(sql).rows.at(0).at(0).toDouble(); }
};

} // namespace

TEST(DemoData, IsABelievablePlant)
{
    LoadedDatabase demo([](host::SqliteFile &file) { host::loadDemoData(file); });
    EXPECT_EQ(demo.number("select count(*) from kevra_ven.produto"), 36);
    EXPECT_EQ(demo.number("select count(*) from kevra_mat.almoxarifado"), 6);
    const db::ResultSet situations = demo.run(
        "select situacao, count(*) n from kevra_pcp.inventario group by situacao order by situacao");
    std::vector<std::pair<double, double>> bySituation;
    for (const auto &row : situations.rows)
        bySituation.emplace_back(row[0].toDouble(), row[1].toDouble());
    EXPECT_EQ(bySituation, (std::vector<std::pair<double, double>> {{0, 1}, {1, 1}, {2, 3}, {3, 1}}));
    EXPECT_EQ(demo.number("select count(*) from kevra_pcp.inventario where data_base_estoque is null"), 1);
    EXPECT_GT(demo.number("select count(*) from kevra_pcp.inventario_contagem where leitura = 'A'"), 0);
    EXPECT_GT(demo.number("select count(*) from kevra_pcp.inventario_contagem where leitura = 'M'"), 100);
    EXPECT_EQ(demo.number("select count(*) from kevra_ven.produto where descricao = 'PICANHA BOVINA RESFRIADA'"), 1);
    EXPECT_EQ(demo.number("select count(*) from kevra_ven.produto where descricao = 'COSTELA SUINA CONGELADA'"), 1);

    // Inventory 1: one line per product, plus the alcatra box read under
    // picanha (same inventory product, two lines).
    const db::ResultSet summary = demo.run(qRelatorio().join("\r\n"), {{"id_inventario", 1.0}});
    ASSERT_EQ(summary.rows.size(), 15u);
    std::map<double, int> linesPerProduct;
    for (const auto &row : summary.rows)
        ++linesPerProduct[row[7].toDouble()];
    EXPECT_EQ(std::count_if(linesPerProduct.begin(), linesPerProduct.end(), [](auto &p) { return p.second == 2; }), 1);

    // Inventory 4 (pending): the mocotó boxes carry no weight.
    const db::ResultSet pending = demo.run(qRelatorio().join("\r\n"), {{"id_inventario", 4.0}});
    ASSERT_EQ(pending.rows.size(), 6u);
    int emptyWeights = 0;
    for (const auto &row : pending.rows) {
        EXPECT_EQ(row[13].toDouble(), 0) << "no reads yet";
        emptyWeights += row[10].isValid() ? 0 : 1;
    }
    EXPECT_EQ(emptyWeights, 1);
}

TEST(DemoData, IsTheSameOnEveryRun)
{
    const QString fingerprint = QStringLiteral(
        "select count(*), sum(peso), sum(data_etiqueta), sum(nvl(data_movimentacao_saida, 0)), sum(numero_caixa)"
        " from kevra_pcp.lote_entrada");
    LoadedDatabase first([](host::SqliteFile &file) { host::loadDemoData(file); });
    LoadedDatabase second([](host::SqliteFile &file) { host::loadDemoData(file); });
    EXPECT_EQ(first.run(fingerprint).rows, second.run(fingerprint).rows);
    const QString reads = QStringLiteral("select count(*), sum(id_lote_entrada), sum(data_leitura) from kevra_pcp.inventario_contagem");
    EXPECT_EQ(first.run(reads).rows, second.run(reads).rows);
}

TEST(SyntheticData, HasTheRequestedProductsAndReads)
{
    host::SyntheticInventory made;
    LoadedDatabase synthetic([&](host::SqliteFile &file) { made = host::generateSyntheticInventory(file, 10, 200); });
    EXPECT_EQ(made.products, 10);
    EXPECT_EQ(made.reads, 200);
    EXPECT_EQ(made.boxes, 210); // every twentieth read leaves a box nobody found
    EXPECT_EQ(synthetic.number("select count(*) from kevra_pcp.inventario_produto"), 10);
    EXPECT_EQ(synthetic.number("select count(*) from kevra_pcp.inventario_contagem"), 200);
    EXPECT_EQ(synthetic.number("select count(*) from kevra_pcp.lote_entrada"), 210);

    const db::ResultSet summary = synthetic.run(qRelatorio().join("\r\n"), {{"id_inventario", double(made.inventario)}});
    ASSERT_GE(summary.rows.size(), 10u);
    double balance = 0, counted = 0;
    for (const auto &row : summary.rows) {
        balance += row[11].toDouble();
        counted += row[13].toDouble();
    }
    // Every box but those labelled after the cut-off is in stock; reads
    // after the cut-off do not count.
    EXPECT_GT(counted, 150);
    EXPECT_LE(counted, 200);
    EXPECT_GT(balance, counted);
    host::SqliteFile file(synthetic.path);
    EXPECT_THROW(host::generateSyntheticInventory(file, 0, 10), core::Exception);
}

// Times the report's summary statement and its per-product box statement on
// a synthetic inventory, through the query component and the gateway,
// against the same work written by hand in SQLite SQL on the same file.
//
//   host_report_bench [PRODUCTS READS]     (default 2000 200000)
//
// Prints both times and the gateway's overhead; the goal is at most 10%.

#include "cputime.h"
#include "module_statements.h"
#include "randompassword.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/sqlitefile.h"

#include "core/convert.h"
#include "db/database.h"
#include "db/query.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

using testenv::processCpuMs;
using testenv::randomPassword;

// Best of several runs, in milliseconds of processor time (the machine may
// be shared, which makes elapsed time noisy) and of elapsed time.
struct Timing
{
    double cpu = 1e300;
    double wall = 1e300;
};

Timing bestOf(int runs, const std::function<void()> &work)
{
    Timing best;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        best.cpu = std::min(best.cpu, processCpuMs() - cpuStart);
        best.wall = std::min(best.wall, elapsed.count());
    }
    return best;
}

// The summary as one would write it for SQLite: the previous balance of
// every inventory product, the reads that count, both added up per product.
const char *const kSummary = R"sql(
SELECT :usuario AS USUARIO, z.ID_INVENTARIO, i.DATA, i.DATA_INICIO_CONTAGEM, i.DATA_FIM_CONTAGEM,
       CASE i.SITUACAO WHEN 0 THEN 'Pendente' WHEN 1 THEN 'Iniciado' WHEN 2 THEN 'Finalizado' END AS DESCRICAO_SITUACAO,
       coalesce(i.CODIGO_ALMOXARIFADO, '') || ' - ' || coalesce(a.NOME, '') AS ALMOXARIFADO,
       z.ID_INVENTARIO_PRODUTO, z.CODIGO_PRODUTO, z.DESCRICAO,
       sum(z.SALDO_KG) AS SALDO_ANTERIOR_KG, sum(z.SALDO_UN) AS SALDO_ANTERIOR_UN,
       sum(z.CONTAGEM_KG) AS CONTAGEM_KG, sum(z.CONTAGEM_UN) AS CONTAGEM_UN,
       sum(z.CONTAGEM_KG) - sum(z.SALDO_KG) AS DIVERGENCIA_KG, sum(z.CONTAGEM_UN) - sum(z.SALDO_UN) AS DIVERGENCIA_UN,
       CASE WHEN i.DATA_BASE_ESTOQUE IS NULL THEN coalesce(i.DATA_FIM_CONTAGEM, :agora)
            ELSE CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998 END AS DATA_SALDO_ANTERIOR,
       i.DATA_BASE_ESTOQUE
  FROM (SELECT s.ID_INVENTARIO, s.ID_INVENTARIO_PRODUTO, s.CODIGO_PRODUTO, s.DESCRICAO,
               sum(s.PESO) AS SALDO_KG, sum(s.CAIXAS) AS SALDO_UN, 0 AS CONTAGEM_KG, 0 AS CONTAGEM_UN
          FROM (SELECT ip.ID_INVENTARIO, ip.ID_INVENTARIO_PRODUTO, p.CODIGO_PRODUTO, p.DESCRICAO,
                       CASE WHEN count(l.ID_LOTE_ENTRADA) = 0 THEN 0 ELSE sum(l.PESO) END AS PESO,
                       count(l.ID_LOTE_ENTRADA) AS CAIXAS
                  FROM (SELECT ID_INVENTARIO, CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE AS BASE,
                               CASE WHEN DATA_BASE_ESTOQUE IS NOT NULL THEN CAST(DATA_BASE_ESTOQUE AS INTEGER) + 0.99998
                                    WHEN DATA_FIM_CONTAGEM IS NOT NULL THEN CAST(DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1
                                    ELSE :agora END AS CORTE
                          FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO = :id) c
                  JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO = c.ID_INVENTARIO
                  LEFT JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
                  LEFT JOIN KEVRA_PCP__LOTE_ENTRADA l
                    ON l.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO AND l.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO
                   AND l.DATA_ETIQUETA <= c.CORTE
                   AND (l.DATA_MOVIMENTACAO_SAIDA IS NULL OR l.DATA_MOVIMENTACAO_SAIDA > coalesce(c.BASE, c.CORTE))
                 GROUP BY ip.ID_INVENTARIO, ip.ID_INVENTARIO_PRODUTO, p.CODIGO_PRODUTO, p.DESCRICAO) s
         GROUP BY s.ID_INVENTARIO, s.ID_INVENTARIO_PRODUTO, s.CODIGO_PRODUTO, s.DESCRICAO
        UNION ALL
        SELECT ip.ID_INVENTARIO, ip.ID_INVENTARIO_PRODUTO, p.CODIGO_PRODUTO, p.DESCRICAO, 0, 0, sum(l.PESO), count(*)
          FROM KEVRA_PCP__INVENTARIO_PRODUTO ip
          JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = ip.ID_INVENTARIO
          JOIN KEVRA_PCP__INVENTARIO_CONTAGEM ic ON ic.ID_INVENTARIO_PRODUTO = ip.ID_INVENTARIO_PRODUTO
          JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
          JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO
         WHERE ip.ID_INVENTARIO = :id
           AND ((ic.LEITURA = 'M' AND l.DATA_ETIQUETA <= coalesce(CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998,
                                                                  CAST(i.DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1))
                OR (ic.LEITURA = 'A' AND l.DATA_MOVIMENTACAO_SAIDA > i.DATA_BASE_ESTOQUE))
         GROUP BY ip.ID_INVENTARIO, ip.ID_INVENTARIO_PRODUTO, p.CODIGO_PRODUTO, p.DESCRICAO) z
  JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = z.ID_INVENTARIO
  JOIN KEVRA_MAT__ALMOXARIFADO a ON a.CODIGO_ALMOXARIFADO = i.CODIGO_ALMOXARIFADO
 GROUP BY z.ID_INVENTARIO, z.ID_INVENTARIO_PRODUTO, z.CODIGO_PRODUTO, z.DESCRICAO, i.DATA, i.DATA_INICIO_CONTAGEM,
          i.DATA_FIM_CONTAGEM, i.SITUACAO, i.CODIGO_ALMOXARIFADO, a.NOME, i.DATA_BASE_ESTOQUE
 ORDER BY z.DESCRICAO)sql";

const char *const kBoxes = R"sql(
SELECT l.NUMERO_CAIXA, l.PESO
  FROM KEVRA_PCP__INVENTARIO_CONTAGEM ic
  JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = ic.ID_INVENTARIO_PRODUTO
  JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = ip.ID_INVENTARIO
  JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
 WHERE ic.ID_INVENTARIO_PRODUTO = :ip
   AND ((ic.LEITURA = 'M' AND l.DATA_ETIQUETA <= coalesce(CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998,
                                                          CAST(i.DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1))
        OR (ic.LEITURA = 'A' AND l.DATA_MOVIMENTACAO_SAIDA > i.DATA_BASE_ESTOQUE)))sql";

// Every cell fetched into a value, as the query component keeps them.
size_t fetchAll(host::SqliteFile::Statement &statement)
{
    std::vector<std::vector<QVariant>> rows;
    while (statement.step()) {
        std::vector<QVariant> row;
        row.reserve(size_t(statement.columnCount()));
        for (int c = 0; c < statement.columnCount(); ++c)
            row.push_back(statement.column(c));
        rows.push_back(std::move(row));
    }
    statement.reset();
    return rows.size();
}

// The overhead is judged on processor time; elapsed time is shown too.
bool printComparison(const char *what, const Timing &gateway, const Timing &raw)
{
    const double overhead = (gateway.cpu - raw.cpu) / raw.cpu * 100.0;
    const bool ok = overhead <= 10.0;
    std::printf("%-30s gateway %8.1f ms (%8.1f decorridos)   SQLite direto %8.1f ms (%8.1f decorridos)   "
                "sobrecarga %+6.1f%% %s\n",
                what, gateway.cpu, gateway.wall, raw.cpu, raw.wall, overhead, ok ? "(meta <= 10%: ok)" : "(meta <= 10%: ACIMA)");
    return ok;
}

Timing operator+(const Timing &a, const Timing &b)
{
    return Timing {a.cpu + b.cpu, a.wall + b.wall};
}

} // namespace

int main(int argc, char **argv)
{
    int products = 2000;
    int reads = 200000;
    if (argc == 3) {
        products = core::strToInt(QString::fromLocal8Bit(argv[1]));
        reads = core::strToInt(QString::fromLocal8Bit(argv[2]));
    } else if (argc != 1) {
        std::fprintf(stderr, "Uso: %s [PRODUTOS LEITURAS]\n", argv[0]);
        return 2;
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    const host::Login login {QStringLiteral("BENCH"), randomPassword()};
    host::createHostDatabase(path, host::HostDatabaseSetup {login, randomPassword(), db::HashCost::Minimal});
    host::SyntheticInventory inventory;
    {
        host::SqliteFile file(path);
        inventory = host::generateSyntheticInventory(file, products, reads);
        file.exec(QStringLiteral("ANALYZE"));
    }
    std::printf("Inventário sintético: %d produtos, %d leituras, %lld caixas\n", inventory.products, inventory.reads,
                inventory.boxes);

    // Through the gateway, as the report form does it.
    db::Session session(QStringLiteral("Bench"));
    db::TDatabase database(nullptr, session);
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.setParams(QStringList {QStringLiteral("SERVER NAME=") + path} + host::loginParams(login));
    database.open();

    db::TQuery relatorio(nullptr, session);
    relatorio.setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString &line : hosttest::qRelatorio())
        relatorio.sql().add(line);
    db::TQuery caixas(nullptr, session);
    caixas.setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString &line : hosttest::qCaixas())
        caixas.sql().add(line);

    int gatewayLines = 0;
    const Timing gatewaySummary = bestOf(5, [&] {
        relatorio.close();
        relatorio.paramByName(QStringLiteral("ID_INVENTARIO")).setAsFloat(inventory.inventario);
        relatorio.open();
        gatewayLines = relatorio.recordCount();
    });
    std::vector<double> inventoryProducts;
    for (relatorio.first(); !relatorio.eof(); relatorio.next())
        inventoryProducts.push_back(relatorio.fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat());
    std::sort(inventoryProducts.begin(), inventoryProducts.end());
    inventoryProducts.erase(std::unique(inventoryProducts.begin(), inventoryProducts.end()), inventoryProducts.end());

    long long gatewayBoxes = 0;
    const Timing gatewayBoxList = bestOf(3, [&] {
        gatewayBoxes = 0;
        for (double id : inventoryProducts) {
            caixas.close();
            caixas.paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(id);
            caixas.open();
            gatewayBoxes += caixas.recordCount();
        }
    });

    // The same work on the file directly.
    host::SqliteFile file(path);
    host::SqliteFile::Statement summary(file, QString::fromUtf8(kSummary));
    host::SqliteFile::Statement boxes(file, QString::fromUtf8(kBoxes));
    size_t rawLines = 0;
    const Timing rawSummary = bestOf(5, [&] {
        summary.bind(1, login.userName).bind(2, core::now()).bind(3, double(inventory.inventario));
        rawLines = fetchAll(summary);
    });
    long long rawBoxes = 0;
    const Timing rawBoxList = bestOf(3, [&] {
        rawBoxes = 0;
        for (double id : inventoryProducts) {
            boxes.bind(1, id);
            rawBoxes += (long long)fetchAll(boxes);
        }
    });

    if (size_t(gatewayLines) != rawLines || gatewayBoxes != rawBoxes) {
        std::fprintf(stderr, "Resultados diferentes: linhas %d x %zu, caixas %lld x %lld\n", gatewayLines, rawLines,
                     gatewayBoxes, rawBoxes);
        return 1;
    }
    std::printf("Sumário: %d linhas; caixas lidas listadas: %lld em %zu produtos do inventário\n", gatewayLines,
                gatewayBoxes, inventoryProducts.size());
    std::printf("Tempo de processador, melhor de 5 (sumário) e de 3 (caixas):\n");
    printComparison("Q_Relatorio (sumário)", gatewaySummary, rawSummary);
    printComparison("Q_Caixas (2.000 produtos)", gatewayBoxList, rawBoxList);
    printComparison("Total", gatewaySummary + gatewayBoxList, rawSummary + rawBoxList);
    return 0;
}

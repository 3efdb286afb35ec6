// The physical inventory summary with label details, printed to a PDF through
// the report form as a user does (number typed, details ticked, "&Imprime",
// "Print to File (PDF)" in the print dialog), against what the database
// must do for it, all in one run:
//
//   - the lower bound: the summary and every box list written by hand in
//     SQLite's own SQL, on a connection of their own;
//   - the form's own statements through the gateway (the summary, then one
//     box statement per product group, as the report asks for them);
//   - the first page of the preview ("&Visualiza") against the summary
//     statement alone;
//   - the printed job (wall and CPU time) against the lower bound, and
//     against the summary and one box statement per product group by hand
//     (what the footer event once ran; the report now reads the groups'
//     boxes with a few statements, each run of products when a footer
//     first needs it, so the job may run below that); pages
//     are generated on the calling thread while the PDF writer's worker
//     builds, compresses and writes the pages before them, so on an idle
//     machine with two cores the wall time falls below the CPU time;
//   - peak memory of printing at a small and at the full size, each in a
//     process of its own (the program runs itself with --memoria), and of a
//     preview holding every page (--visualizacao).
//
//   sumario_bench [PRODUTOS LEITURAS]              (default 2000 200000)
//   sumario_bench --memoria PRODUTOS LEITURAS [PDF] (one print, its peak memory;
//                                                    keeps the PDF when named)
//   sumario_bench --consultas PRODUTOS LEITURAS    (statements only, for callgrind)
//   sumario_bench --visualizacao PRODUTOS LEITURAS (every page of the preview,
//                                                    kept as the preview keeps
//                                                    them; its peak memory)
//   sumario_bench --servidor URI [PRODUTOS LEITURAS]
//   sumario_bench --limite ARQUIVO                 (the lower bound alone, on a
//                                                    host database file made by
//                                                    kevra-host init-db --synthetic;
//                                                    prints "LIMITE wall cpu" in ms)
//
// With --servidor the host database is made on the PostgreSQL server of the
// URI (its user creates a database kevra_bench_<pid> there, and drops it at
// the end; the password comes from PGPASSFILE), and the run compares the
// form's summary and box statements through the gateway with the same
// statements written by hand in PostgreSQL's SQL, prepared once on a libpq
// connection of their own [goal: within 10%], then prints the report with
// label details.
//
// Instruction counts of both statements through the gateway and by hand
// (each runs in a function of its own; compare the inclusive counts):
//
//   valgrind --tool=callgrind --callgrind-out-file=sumario.cg
//            build/bin/sumario_bench --consultas 200 20000
//   callgrind_annotate --inclusive=yes sumario.cg | grep -E 'resumo|caixas'
//
// gatewayResumo / manualResumo: the summary; gatewayCaixas / manualCaixas:
// the box statement once per inventory product, in the same order. The
// gateway's overhead is gateway / manual - 1. To tell the work SQLite does
// for the statement text from the gateway's own fetching and storing, add
// --separate-callers=6 to valgrind and compare the sqlite3_step lines called
// from runStatement and from readAll with the totals above.

#include "U_Preview.h"
#include "U_RSumarioInventarioFisico.h"
#include "cputime.h"
#include "randompassword.h"

#include "host/demodata.h"
#include "host/hostdatabase.h"
#include "host/pgconnection.h"
#include "host/sqlitefile.h"

#include "core/convert.h"
#include "db/database.h"
#include "db/gateway.h"
#include "db/query.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "report/pagesource.h"
#include "report/viewer.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/edit.h"
#include "ui/useractions.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

using testenv::processCpuMs;
using testenv::randomPassword;

// The peak resident memory of this program (VmHWM: unlike ru_maxrss, it does
// not carry over the parent's peak into a child started by fork and exec).
double peakMemoryMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
        }
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Processor time (the machine may be shared) and elapsed time, in ms.
struct Timing
{
    double cpu = 0;
    double wall = 0;
};

Timing measure(const std::function<void()> &work)
{
    const double cpuStart = processCpuMs();
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return Timing {processCpuMs() - cpuStart, elapsed.count()};
}

// The better of some runs.
Timing best(int runs, const std::function<void()> &work)
{
    Timing result {1e300, 1e300};
    for (int run = 0; run < runs; ++run) {
        const Timing t = measure(work);
        result.cpu = std::min(result.cpu, t.cpu);
        result.wall = std::min(result.wall, t.wall);
    }
    return result;
}

// The cut-off of the previous balance and of the chamber reads, and the
// read conditions, as the summary and the box statements state them.
const char *const kInventarioCorte = R"sql(
  c AS (SELECT ID_INVENTARIO, CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE AS BASE,
               CASE WHEN DATA_BASE_ESTOQUE IS NOT NULL THEN CAST(DATA_BASE_ESTOQUE AS INTEGER) + 0.99998
                    WHEN DATA_FIM_CONTAGEM IS NOT NULL THEN CAST(DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1
                    ELSE julianday('now') - 2415018.5 END AS CORTE,
               coalesce(CAST(DATA_BASE_ESTOQUE AS INTEGER) + 0.99998,
                        CAST(DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1) AS CORTE_LEITURA
          FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO = ?1))sql";

// The reading rule of a read (ic) of a box (l) in an inventory (i): a chamber
// read counts a box labelled up to the cut-off, a read after the base date a
// box that left after it.
const char *const kLeituraContada = R"sql(((ic.LEITURA = 'M' AND l.DATA_ETIQUETA <= coalesce(CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998,
                                                          CAST(i.DATA_FIM_CONTAGEM AS INTEGER) + 0.99999 - 1))
     OR (ic.LEITURA = 'A' AND l.DATA_MOVIMENTACAO_SAIDA > i.DATA_BASE_ESTOQUE)))sql";

// The previous balance of each inventory product, as the host's routine
// works it out.
const char *const kAnterior = R"sql(
  anterior AS (SELECT ip.ID_INVENTARIO_PRODUTO AS ID,
                      CASE WHEN count(l.ID_LOTE_ENTRADA) = 0 THEN 0 ELSE sum(l.PESO) END AS KG,
                      count(l.ID_LOTE_ENTRADA) AS UN
                 FROM c JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO = c.ID_INVENTARIO
                 LEFT JOIN KEVRA_PCP__LOTE_ENTRADA l
                   ON l.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO AND l.CODIGO_ALMOXARIFADO = c.CODIGO_ALMOXARIFADO
                  AND l.DATA_ETIQUETA <= c.CORTE
                  AND (l.DATA_MOVIMENTACAO_SAIDA IS NULL OR l.DATA_MOVIMENTACAO_SAIDA > coalesce(c.BASE, c.CORTE))
                GROUP BY ip.ID_INVENTARIO_PRODUTO))sql";

QString manualResumoSql()
{
    return QStringLiteral("WITH") + QString::fromUtf8(kInventarioCorte) + QStringLiteral(",") + QString::fromUtf8(kAnterior) + QStringLiteral(R"sql(,
  contagem AS (SELECT ic.ID_INVENTARIO_PRODUTO AS ID, l.SEQUENCIAL_PRODUTO AS SEQ, sum(l.PESO) AS KG, count(*) AS UN
                 FROM c JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO = c.ID_INVENTARIO
                 JOIN KEVRA_PCP__INVENTARIO_CONTAGEM ic ON ic.ID_INVENTARIO_PRODUTO = ip.ID_INVENTARIO_PRODUTO
                 JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
                WHERE (ic.LEITURA = 'M' AND l.DATA_ETIQUETA <= c.CORTE_LEITURA)
                   OR (ic.LEITURA = 'A' AND l.DATA_MOVIMENTACAO_SAIDA > c.BASE)
                GROUP BY ic.ID_INVENTARIO_PRODUTO, l.SEQUENCIAL_PRODUTO),
  linhas AS (SELECT a.ID, p.CODIGO_PRODUTO AS COD, p.DESCRICAO AS DES, a.KG AS AKG, a.UN AS AUN, 0 AS CKG, 0 AS CUN
               FROM anterior a
               JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = a.ID
               LEFT JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
             UNION ALL
             SELECT n.ID, p.CODIGO_PRODUTO, p.DESCRICAO, 0, 0, n.KG, n.UN
               FROM contagem n JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = n.SEQ)
SELECT ID, COD, DES, sum(AKG), sum(AUN), sum(CKG), sum(CUN), sum(CKG) - sum(AKG), sum(CUN) - sum(AUN)
  FROM linhas GROUP BY ID, COD, DES
 ORDER BY DES)sql");
}

// The form's summary statement written by hand: the same joins, groups and
// columns (the counted reads joined to the product master before they are
// added up, the inventory and its warehouse joined to the lines), in
// SQLite's own SQL. The gateway's overhead is measured against this one;
// manualResumoSql above is the least the report needs.
QString manualResumoFormaSql()
{
    return QStringLiteral("WITH") + QString::fromUtf8(kInventarioCorte) + QStringLiteral(",") + QString::fromUtf8(kAnterior) + QStringLiteral(R"sql(
SELECT ?2 AS USUARIO, z.ID_INVENTARIO, i.DATA, i.DATA_INICIO_CONTAGEM, i.DATA_FIM_CONTAGEM,
       CASE i.SITUACAO WHEN 0 THEN 'Pendente' WHEN 1 THEN 'Iniciado' WHEN 2 THEN 'Finalizado' END AS DESCRICAO_SITUACAO,
       i.CODIGO_ALMOXARIFADO || ' - ' || al.NOME AS ALMOXARIFADO,
       z.ID, z.COD, z.DES, sum(z.AKG), sum(z.AUN), sum(z.CKG), sum(z.CUN), sum(z.CKG) - sum(z.AKG), sum(z.CUN) - sum(z.AUN),
       coalesce(CAST(i.DATA_BASE_ESTOQUE AS INTEGER) + 0.99998, i.DATA_FIM_CONTAGEM - 1, julianday('now') - 2415018.5),
       i.DATA_BASE_ESTOQUE
  FROM (SELECT ip.ID_INVENTARIO AS ID_INVENTARIO, a.ID, p.CODIGO_PRODUTO AS COD, p.DESCRICAO AS DES,
               a.KG AS AKG, a.UN AS AUN, 0 AS CKG, 0 AS CUN
          FROM anterior a
          JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = a.ID
          LEFT JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = ip.SEQUENCIAL_PRODUTO
        UNION ALL
        SELECT ip.ID_INVENTARIO, ic.ID_INVENTARIO_PRODUTO, p.CODIGO_PRODUTO, p.DESCRICAO, 0, 0, sum(l.PESO), count(*)
          FROM KEVRA_PCP__INVENTARIO_CONTAGEM ic
          JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
          JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = ic.ID_INVENTARIO_PRODUTO
          JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = ip.ID_INVENTARIO
          JOIN KEVRA_VEN__PRODUTO p ON p.SEQUENCIAL_PRODUTO = l.SEQUENCIAL_PRODUTO
         WHERE ip.ID_INVENTARIO = ?1
           AND )sql") +
           QString::fromUtf8(kLeituraContada) + QStringLiteral(R"sql(
         GROUP BY ic.ID_INVENTARIO_PRODUTO, p.SEQUENCIAL_PRODUTO) z
  JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = z.ID_INVENTARIO
  JOIN KEVRA_MAT__ALMOXARIFADO al ON al.CODIGO_ALMOXARIFADO = i.CODIGO_ALMOXARIFADO
 GROUP BY z.ID, z.COD, z.DES
 ORDER BY z.DES)sql");
}

// Every box list of the inventory in one pass.
QString manualTodasCaixasSql()
{
    return QStringLiteral("WITH") + QString::fromUtf8(kInventarioCorte) + QStringLiteral(R"sql(
SELECT ic.ID_INVENTARIO_PRODUTO, l.NUMERO_CAIXA, l.PESO
  FROM c JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO = c.ID_INVENTARIO
  JOIN KEVRA_PCP__INVENTARIO_CONTAGEM ic ON ic.ID_INVENTARIO_PRODUTO = ip.ID_INVENTARIO_PRODUTO
  JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
 WHERE (ic.LEITURA = 'M' AND l.DATA_ETIQUETA <= c.CORTE_LEITURA)
    OR (ic.LEITURA = 'A' AND l.DATA_MOVIMENTACAO_SAIDA > c.BASE))sql");
}

// The box list of one inventory product (?1), as the form's statement.
QString manualCaixasSql()
{
    return QStringLiteral(R"sql(SELECT l.NUMERO_CAIXA, l.PESO
  FROM KEVRA_PCP__INVENTARIO_CONTAGEM ic
  JOIN KEVRA_PCP__LOTE_ENTRADA l ON l.ID_LOTE_ENTRADA = ic.ID_LOTE_ENTRADA
  JOIN KEVRA_PCP__INVENTARIO_PRODUTO ip ON ip.ID_INVENTARIO_PRODUTO = ic.ID_INVENTARIO_PRODUTO
  JOIN KEVRA_PCP__INVENTARIO i ON i.ID_INVENTARIO = ip.ID_INVENTARIO
 WHERE ic.ID_INVENTARIO_PRODUTO = ?1
   AND )sql") +
           QString::fromUtf8(kLeituraContada);
}

// Steps through every row, reading every column as the gateway does.
int readAll(host::SqliteFile::Statement &statement)
{
    int rows = 0;
    const int columns = statement.columnCount();
    while (statement.step()) {
        for (int i = 0; i < columns; ++i)
            (void)statement.column(i);
        ++rows;
    }
    statement.reset();
    return rows;
}

struct LowerBound
{
    int lines = 0;
    int boxes = 0;
};

LowerBound manualLowerBound(host::SqliteFile &file, int inventario)
{
    LowerBound result;
    host::SqliteFile::Statement resumo(file, manualResumoSql());
    resumo.bind(1, inventario);
    result.lines = readAll(resumo);
    host::SqliteFile::Statement caixas(file, manualTodasCaixasSql());
    caixas.bind(1, inventario);
    result.boxes = readAll(caixas);
    return result;
}

// The summary through the gateway; returns the inventory products of its
// product groups, in the order the report meets them.
__attribute__((noinline)) std::vector<double> gatewayResumo(db::TQuery &relatorio, int inventario,
                                                            int *lines = nullptr)
{
    std::vector<double> groups;
    relatorio.close();
    relatorio.paramByName(QStringLiteral("ID_INVENTARIO")).setAsFloat(inventario);
    relatorio.open();
    if (lines)
        *lines = relatorio.recordCount();
    double previous = -1;
    for (relatorio.first(); !relatorio.eof(); relatorio.next()) {
        const double produto = relatorio.fieldByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).asFloat();
        if (produto != previous)
            groups.push_back(produto);
        previous = produto;
    }
    relatorio.close();
    return groups;
}

__attribute__((noinline)) int gatewayCaixas(db::TQuery &caixas, const std::vector<double> &groups)
{
    int boxes = 0;
    for (double produto : groups) {
        caixas.close();
        caixas.paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(produto);
        caixas.open();
        boxes += caixas.recordCount();
    }
    caixas.close();
    return boxes;
}

__attribute__((noinline)) int manualResumo(host::SqliteFile &file, int inventario)
{
    host::SqliteFile::Statement resumo(file, manualResumoFormaSql());
    resumo.bind(1, inventario);
    resumo.bind(2, QStringLiteral("BENCH"));
    return readAll(resumo);
}

__attribute__((noinline)) int manualCaixas(host::SqliteFile &file, const std::vector<double> &groups)
{
    host::SqliteFile::Statement caixas(file, manualCaixasSql());
    int boxes = 0;
    for (double produto : groups) {
        caixas.bind(1, produto);
        boxes += readAll(caixas);
    }
    return boxes;
}

// The reading rule of the form's statements in PostgreSQL's SQL: the cut-off
// of the chamber reads (trunc(base) + 0.99998, or trunc(end) + 0.99999 - 1,
// at whole seconds) and the reads after the base date.
const char *const kPgLeitura = R"sql(((ic.leitura = 'M' AND l.data_etiqueta <= coalesce(date_trunc('day', i.data_base_estoque) + interval '23:59:58',
                                                      date_trunc('day', i.data_fim_contagem) - interval '1 second'))
        OR (ic.leitura = 'A' AND l.data_movimentacao_saida > i.data_base_estoque)))sql";

// Q_Relatorio as one would write it for PostgreSQL: the same inline views,
// table function, joins, groups and order.
QString pgResumoSql()
{
    return QStringLiteral(R"sql(SELECT upper(session_user::text) AS usuario, z.id_inventario, i.data, i.data_inicio_contagem, i.data_fim_contagem,
       CASE i.situacao WHEN 0 THEN 'Pendente' WHEN 1 THEN 'Iniciado' WHEN 2 THEN 'Finalizado' END AS descricao_situacao,
       i.codigo_almoxarifado || ' - ' || a.nome AS almoxarifado,
       z.id_inventario_produto, z.codigo_produto, z.descricao,
       sum(z.quantidade_anterior) AS saldo_anterior_kg, sum(z.quantidade2_anterior) AS saldo_anterior_un,
       sum(z.quantidade_contagem) AS contagem_kg, sum(z.quantidade2_contagem) AS contagem_un,
       sum(z.quantidade_contagem) - sum(z.quantidade_anterior) AS divergencia_kg,
       sum(z.quantidade2_contagem) - sum(z.quantidade2_anterior) AS divergencia_un,
       CASE WHEN i.data_base_estoque IS NULL THEN coalesce(i.data_fim_contagem, localtimestamp(0))
            ELSE date_trunc('day', i.data_base_estoque) + interval '23:59:58' END AS data_saldo_anterior,
       i.data_base_estoque
  FROM (SELECT t.id_inventario, t.id_inventario_produto, t.codigo_produto, t.descricao,
               sum(t.quantidade) AS quantidade_anterior, sum(t.quantidade2) AS quantidade2_anterior,
               0 AS quantidade_contagem, 0 AS quantidade2_contagem
          FROM (SELECT ppl.id_inventario, ppl.id_inventario_produto, ppl.codigo_produto, ppl.descricao_produto AS descricao,
                       ppl.peso_estoque AS quantidade, ppl.quantidade_estoque AS quantidade2
                  FROM kevra_pcp.pkg_inventario__ppl_saldo_anterior($1, 0) ppl) t
         GROUP BY t.id_inventario, t.id_inventario_produto, t.codigo_produto, t.descricao
        UNION ALL
        SELECT ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao, 0, 0, sum(l.peso), count(*)
          FROM kevra_pcp.lote_entrada l, kevra_pcp.inventario_contagem ic, kevra_pcp.inventario_produto ip,
               kevra_pcp.inventario i, kevra_ven.produto p
         WHERE l.id_lote_entrada = ic.id_lote_entrada
           AND ic.id_inventario_produto = ip.id_inventario_produto
           AND i.id_inventario = ip.id_inventario
           AND p.sequencial_produto = l.sequencial_produto
           AND ip.id_inventario = $1
           AND )sql") +
           QString::fromUtf8(kPgLeitura) + QStringLiteral(R"sql(
         GROUP BY ip.id_inventario, ip.id_inventario_produto, p.codigo_produto, p.descricao) z,
       kevra_pcp.inventario i, kevra_mat.almoxarifado a
 WHERE z.id_inventario = i.id_inventario
   AND i.codigo_almoxarifado = a.codigo_almoxarifado
 GROUP BY z.id_inventario, z.id_inventario_produto, z.codigo_produto, z.descricao, i.data, i.data_inicio_contagem,
          i.data_fim_contagem, i.situacao, i.codigo_almoxarifado, a.nome, i.data_base_estoque
 ORDER BY z.descricao)sql");
}

// Q_Caixas as one would write it for PostgreSQL.
QString pgCaixasSql()
{
    return QStringLiteral(R"sql(SELECT l.numero_caixa, l.peso
  FROM kevra_pcp.lote_entrada l, kevra_pcp.inventario_contagem ic, kevra_pcp.inventario_produto ip, kevra_pcp.inventario i
 WHERE l.id_lote_entrada = ic.id_lote_entrada
   AND ic.id_inventario_produto = ip.id_inventario_produto
   AND ip.id_inventario = i.id_inventario
   AND )sql") +
           QString::fromUtf8(kPgLeitura) + QStringLiteral(R"sql(
   AND ic.id_inventario_produto = $1)sql");
}

__attribute__((noinline)) int pgResumo(host::PgConnection &server, int inventario)
{
    return server.fetchAllPrepared(QStringLiteral("resumo"), pgResumoSql(), {QString::number(inventario)});
}

__attribute__((noinline)) int pgCaixa(host::PgConnection &server, const QString &sql, double produto)
{
    return server.fetchAllPrepared(QStringLiteral("caixas"), sql, {QString::number(produto, 'g', 17)});
}

__attribute__((noinline)) int gatewayCaixa(db::TQuery &caixas, double produto)
{
    caixas.close();
    caixas.paramByName(QStringLiteral("ID_INVENTARIO_PRODUTO")).setAsFloat(produto);
    caixas.open();
    const int boxes = caixas.recordCount();
    caixas.close();
    return boxes;
}

// The box statement of every product group through the gateway and by
// hand, the two in turn for each group (which goes first changes with
// every round), so that both meet the same load of the machine and the
// same state of the server's caches; per group the best of the rounds,
// summed.
struct BoxComparison
{
    Timing gateway;
    Timing manual;
    int gatewayBoxes = 0;
    int manualBoxes = 0;
};

BoxComparison compareBoxes(db::TQuery &caixas, host::PgConnection &server, const std::vector<double> &groups, int rounds)
{
    const QString sql = pgCaixasSql();
    std::vector<Timing> gateway(groups.size(), Timing {1e300, 1e300});
    std::vector<Timing> manual(groups.size(), Timing {1e300, 1e300});
    BoxComparison result;
    const auto keepBest = [](Timing &kept, const Timing &t) {
        kept.cpu = std::min(kept.cpu, t.cpu);
        kept.wall = std::min(kept.wall, t.wall);
    };
    for (int round = 0; round < rounds; ++round) {
        result.gatewayBoxes = result.manualBoxes = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto viaGateway = [&] { keepBest(gateway[g], measure([&] { result.gatewayBoxes += gatewayCaixa(caixas, groups[g]); })); };
            const auto byHand = [&] { keepBest(manual[g], measure([&] { result.manualBoxes += pgCaixa(server, sql, groups[g]); })); };
            if ((round + int(g)) % 2 == 0) {
                viaGateway();
                byHand();
            } else {
                byHand();
                viaGateway();
            }
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        result.gateway.wall += gateway[g].wall;
        result.gateway.cpu += gateway[g].cpu;
        result.manual.wall += manual[g].wall;
        result.manual.cpu += manual[g].cpu;
    }
    return result;
}

int pdfPageCount(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    if (!info.waitForFinished(60000))
        return -1;
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(info.readAllStandardOutput()));
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A host database with a synthetic inventory and an open session on it.
struct Bench
{
    QTemporaryDir dir;
    QString path;   // the file, or the URI of the bench's database on the server
    QString server; // the server's URI given with --servidor
    QString serverDatabase;
    host::SyntheticInventory inventory;
    db::Handle handle = nullptr;
    db::TDatabase database;
    TF_RSumarioInventarioFisico *form = nullptr;
    int failures = 0;

    Bench(int products, int reads, const QString &serverUri = QString())
        : server(serverUri)
    {
        const host::Login login {QStringLiteral("BENCH"), randomPassword(16)};
        const QString rolePassword = randomPassword(29);
        if (!server.isEmpty()) {
            serverDatabase = QStringLiteral("kevra_bench_%1").arg(::getpid());
            host::PgConnection(server).exec(
                QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(serverDatabase));
            QUrl url(server);
            url.setPath(QLatin1Char('/') + serverDatabase);
            path = url.toString(QUrl::FullyEncoded);
            host::createHostDatabase(path, host::HostDatabaseSetup {login, rolePassword, db::HashCost::Minimal});
            host::PgConnection connection(path);
            inventory = host::generateSyntheticInventory(connection, products, reads);
            connection.exec(QStringLiteral("ANALYZE"));
        } else {
            path = dir.filePath(QStringLiteral("bench.db"));
            host::createHostDatabase(path, host::HostDatabaseSetup {login, rolePassword, db::HashCost::Minimal});
            host::SqliteFile file(path);
            inventory = host::generateSyntheticInventory(file, products, reads);
            file.exec(QStringLiteral("ANALYZE"));
        }
        handle = host::openHostSession(db::Session::defaultSession(), path, login, rolePassword, 1);
        database.setDatabaseName(QStringLiteral("Data_Base"));
        database.setHandle(handle);
        form = ui::create<TF_RSumarioInventarioFisico>(nullptr);
        form->show();
    }

    ~Bench()
    {
        form->free();
        ui::Application::instance()->processMessages();
        database.closeDataSets();
        database.setHandle(nullptr);
        db::Session::defaultSession().closeHandle(handle);
        if (!serverDatabase.isEmpty()) {
            try {
                host::PgConnection(server).exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(serverDatabase));
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
            }
        }
    }

    void typeInventory()
    {
        form->edtInventario->setFocus();
        form->edtInventario->setText(QString::number(inventory.inventario));
        form->cbCaixas->setChecked(true);
    }

    void watch(ui::UserScript &script)
    {
        script.onProblem([this](const ui::UserScript::Problem &problem) {
            ++failures;
            std::fprintf(stderr, "%s\n", problem.describe().toLocal8Bit().constData());
        });
    }

    // "&Imprime" to a PDF; returns the time of the whole job.
    Timing print(const QString &pdf)
    {
        typeInventory();
        ui::UserScript script;
        watch(script);
        script.when(QStringLiteral("QPrintDialog"), [&](ui::UserActions &dialog) { dialog.printToPdf(pdf); });
        script.allow(QStringLiteral("QProgressDialog")); // the cancel dialog while printing
        const Timing printed = measure([&] {
            ui::UserActions(form).click(QStringLiteral("B_Imprime"));
            ui::Application::instance()->processMessages();
        });
        if (script.shownCount(QStringLiteral("QPrintDialog")) != 1)
            ++failures;
        return printed;
    }

    // "&Visualiza" until the preview holds its first page.
    Timing firstPreviewPage()
    {
        typeInventory();
        ui::UserScript script;
        watch(script);
        Timing shown;
        const double cpuStart = processCpuMs();
        const auto start = std::chrono::steady_clock::now();
        script.when(QStringLiteral("TF_Preview"), [&](ui::UserActions &preview) {
            auto *viewer = preview.window()->findChild<report::Viewer *>();
            if (!viewer || !viewer->pageSource() || !viewer->pageSource()->page(0)) {
                ++failures;
            } else {
                const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
                shown = Timing {processCpuMs() - cpuStart, elapsed.count()};
            }
            preview.click(QStringLiteral("B_Sair"));
        });
        ui::UserActions(form).click(QStringLiteral("B_Visualiza"));
        ui::Application::instance()->processMessages();
        if (script.shownCount(QStringLiteral("TF_Preview")) != 1)
            ++failures;
        return shown;
    }

    // "&Visualiza", then every page generated and kept as the preview keeps
    // them; returns the number of pages.
    int previewAllPages()
    {
        typeInventory();
        ui::UserScript script;
        watch(script);
        int pages = 0;
        script.when(QStringLiteral("TF_Preview"), [&](ui::UserActions &preview) {
            auto *viewer = preview.window()->findChild<report::Viewer *>();
            if (!viewer || !viewer->pageSource())
                ++failures;
            else
                pages = viewer->pageSource()->pageCount();
            preview.click(QStringLiteral("B_Sair"));
        });
        ui::UserActions(form).click(QStringLiteral("B_Visualiza"));
        ui::Application::instance()->processMessages();
        if (script.shownCount(QStringLiteral("TF_Preview")) != 1)
            ++failures;
        return pages;
    }
};

// Prints once and reports the pages and the peak memory on a line of its own.
int memoryRun(int products, int reads, const QString &keep)
{
    Bench bench(products, reads);
    const double before = peakMemoryMb();
    const QString pdf = bench.dir.filePath(QStringLiteral("sumario.pdf"));
    bench.print(pdf);
    std::printf("PICO %.1f %.1f %d\n", before, peakMemoryMb(), pdfPageCount(pdf));
    if (!keep.isEmpty() && !QFile::copy(pdf, keep))
        ++bench.failures;
    return bench.failures;
}

// Previews every page once and reports the peak memory like memoryRun.
int previewMemoryRun(int products, int reads)
{
    Bench bench(products, reads);
    const double before = peakMemoryMb();
    const int pages = bench.previewAllPages();
    std::printf("PICO %.1f %.1f %d\n", before, peakMemoryMb(), pages);
    return bench.failures + (pages > 0 ? 0 : 1);
}

struct Peak
{
    double beforePrint = 0;
    double total = 0;
    int pages = 0;
};

Peak memoryInChild(int products, int reads, const char *mode = "--memoria")
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(mode), QString::number(products), QString::number(reads)});
    Peak peak;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return peak;
    const auto match = QRegularExpression(QStringLiteral("PICO ([0-9.]+) ([0-9.]+) (-?\\d+)"))
                           .match(QString::fromUtf8(child.readAllStandardOutput()));
    if (match.hasMatch())
        peak = Peak {match.captured(1).toDouble(), match.captured(2).toDouble(), match.captured(3).toInt()};
    return peak;
}

// The statements alone, through the gateway and by hand.
int statementsRun(int products, int reads)
{
    Bench bench(products, reads);
    // What SQLite is asked through the gateway.
    for (db::TQuery *query : {bench.form->Q_Relatorio, bench.form->Q_Caixas})
        std::printf("-- %s traduzida:\n%s\n\n", qPrintable(query->objectName()),
                    db::translate(bench.handle, query->sql().text()).toUtf8().constData());
    host::SqliteFile file(bench.path);
    int gatewayLines = 0;
    const std::vector<double> groups = gatewayResumo(*bench.form->Q_Relatorio, bench.inventory.inventario, &gatewayLines);
    const int gatewayBoxes = gatewayCaixas(*bench.form->Q_Caixas, groups);
    const int lines = manualResumo(file, bench.inventory.inventario);
    const int manualBoxes = manualCaixas(file, groups);
    std::printf("Resumo: %d linhas pela interface, %d à mão (%zu grupos); caixas: %d pela interface, %d à mão\n",
                gatewayLines, lines, groups.size(), gatewayBoxes, manualBoxes);
    return bench.failures + (gatewayBoxes == manualBoxes && gatewayLines == lines ? 0 : 1);
}

int fullRun(int products, int reads)
{
    Bench bench(products, reads);
    std::printf("Inventário sintético %d: %d produtos, %d leituras, %lld caixas\n", bench.inventory.inventario,
                bench.inventory.products, bench.inventory.reads, bench.inventory.boxes);

    // The lower bound, on a connection of its own.
    LowerBound bound;
    Timing lower;
    {
        host::SqliteFile file(bench.path);
        lower = best(3, [&] { bound = manualLowerBound(file, bench.inventory.inventario); });
    }

    // The form's statements through the gateway.
    std::vector<double> groups;
    int boxesListed = 0;
    int lines = 0;
    const Timing summary = best(3, [&] { groups = gatewayResumo(*bench.form->Q_Relatorio, bench.inventory.inventario, &lines); });
    const Timing boxes = best(2, [&] { boxesListed = gatewayCaixas(*bench.form->Q_Caixas, groups); });

    // The same two statements by hand, run as the gateway runs them (the
    // summary once, one box statement per product group).
    Timing manualSummary;
    Timing manualBoxList;
    {
        host::SqliteFile file(bench.path);
        manualSummary = best(3, [&] { manualResumo(file, bench.inventory.inventario); });
        manualBoxList = best(2, [&] { manualCaixas(file, groups); });
    }

    const Timing preview = bench.firstPreviewPage();

    const QString pdf = bench.dir.filePath(QStringLiteral("sumario.pdf"));
    const Timing printed = bench.print(pdf);
    const int pages = pdfPageCount(pdf);
    if (pages <= 0)
        ++bench.failures;

    std::printf("Resumo: %d linhas em %zu grupos de produto; listas de caixas: %d caixas (à mão: %d linhas, %d caixas)\n",
                lines, groups.size(), boxesListed, bound.lines, bound.boxes);
    std::printf("Limite inferior, SQL à mão (resumo + todas as caixas): %9.1f ms decorridos (%9.1f ms CPU)\n",
                lower.wall, lower.cpu);
    std::printf("Instrução do resumo pela interface:                    %9.1f ms decorridos (%9.1f ms CPU)\n",
                summary.wall, summary.cpu);
    std::printf("%zu instruções de caixas pela interface:              %9.1f ms decorridos (%9.1f ms CPU)\n",
                groups.size(), boxes.wall, boxes.cpu);
    std::printf("Instrução do resumo à mão:                             %9.1f ms decorridos (%9.1f ms CPU)\n",
                manualSummary.wall, manualSummary.cpu);
    std::printf("%zu instruções de caixas à mão:                       %9.1f ms decorridos (%9.1f ms CPU)\n",
                groups.size(), manualBoxList.wall, manualBoxList.cpu);
    std::printf("Razão interface / à mão: resumo %.2f, caixas %.2f (decorrido); %.2f, %.2f (CPU)   "
                "[meta: <= 1.05 em instruções, ver callgrind]\n",
                summary.wall / manualSummary.wall, boxes.wall / manualBoxList.wall, summary.cpu / manualSummary.cpu,
                boxes.cpu / manualBoxList.cpu);
    std::printf("Primeira página da visualização:                       %9.1f ms decorridos (%9.1f ms CPU)\n",
                preview.wall, preview.cpu);
    std::printf("Relatório com detalhes em PDF (%d páginas, %.1f MB):  %9.1f ms decorridos (%9.1f ms CPU)\n", pages,
                double(QFileInfo(pdf).size()) / 1e6, printed.wall, printed.cpu);
    std::printf("Razão relatório / limite inferior: %.2f (decorrido), %.2f (CPU)   [meta: <= 3]\n",
                printed.wall / lower.wall, printed.cpu / lower.cpu);
    std::printf("Razão relatório / interface (resumo + caixas): %.2f (decorrido), %.2f (CPU)\n",
                printed.wall / (summary.wall + boxes.wall), printed.cpu / (summary.cpu + boxes.cpu));
    std::printf("Razão relatório / SQL à mão como o relatório o pede (resumo + uma instrução de caixas por grupo): "
                "%.2f (decorrido), %.2f (CPU)\n",
                printed.wall / (manualSummary.wall + manualBoxList.wall),
                printed.cpu / (manualSummary.cpu + manualBoxList.cpu));
    std::printf("Razão primeira página / instrução do resumo: %.2f (decorrido), %.2f (CPU)   [meta: <= 1.3]\n",
                preview.wall / summary.wall, preview.cpu / summary.cpu);
    std::printf("Memória máxima deste processo: %.1f MB\n", peakMemoryMb());

    // Peak memory of printing alone, at an eighth of the size and at the size.
    const Peak small = memoryInChild(std::max(1, products / 8), std::max(1, reads / 8));
    const Peak full = memoryInChild(products, reads);
    if (small.pages <= 0 || full.pages <= 0)
        ++bench.failures;
    std::printf("Memória máxima ao imprimir: %.1f MB com %d páginas (%.1f MB antes), %.1f MB com %d páginas "
                "(%.1f MB antes); razão %.2f   [meta: <= 1.25]\n",
                small.total, small.pages, small.beforePrint, full.total, full.pages, full.beforePrint,
                full.total / small.total);
    const Peak kept = memoryInChild(products, reads, "--visualizacao");
    if (kept.pages <= 0)
        ++bench.failures;
    std::printf("Memória máxima da visualização com todas as %d páginas: %.1f MB (%.1f MB antes)   [meta: < 150]\n",
                kept.pages, kept.total, kept.beforePrint);
    return bench.failures;
}

// On a PostgreSQL server: the form's statements through the gateway against
// the same statements written by hand, then the printed job.
int serverRun(const QString &uri, int products, int reads)
{
    Bench bench(products, reads, uri);
    std::printf("PostgreSQL (%s): inventário sintético %d, %d produtos, %d leituras, %lld caixas\n",
                qPrintable(bench.serverDatabase), bench.inventory.inventario, bench.inventory.products,
                bench.inventory.reads, bench.inventory.boxes);
    host::PgConnection byHand(bench.path);

    std::vector<double> groups;
    int lines = 0;
    int manualLines = 0;
    int boxesListed = 0;
    int manualBoxes = 0;
    // Alternated, so that both meet the same state of the server's caches.
    Timing summary {1e300, 1e300}, manualSummary {1e300, 1e300}, boxes {1e300, 1e300}, manualBoxList {1e300, 1e300};
    auto keepBest = [](Timing &kept, const Timing &t) {
        kept.cpu = std::min(kept.cpu, t.cpu);
        kept.wall = std::min(kept.wall, t.wall);
    };
    for (int run = 0; run < 5; ++run) {
        keepBest(summary, measure([&] { groups = gatewayResumo(*bench.form->Q_Relatorio, bench.inventory.inventario, &lines); }));
        keepBest(manualSummary, measure([&] { manualLines = pgResumo(byHand, bench.inventory.inventario); }));
    }
    const BoxComparison compared = compareBoxes(*bench.form->Q_Caixas, byHand, groups, 5);
    boxes = compared.gateway;
    manualBoxList = compared.manual;
    boxesListed = compared.gatewayBoxes;
    manualBoxes = compared.manualBoxes;
    if (lines != manualLines || boxesListed != manualBoxes)
        ++bench.failures;

    const QString pdf = bench.dir.filePath(QStringLiteral("sumario.pdf"));
    const Timing printed = bench.print(pdf);
    const int pages = pdfPageCount(pdf);
    if (pages <= 0)
        ++bench.failures;

    std::printf("Resumo: %d linhas pela interface, %d à mão; caixas: %d pela interface, %d à mão (%zu grupos)\n", lines,
                manualLines, boxesListed, manualBoxes, groups.size());
    std::printf("Instrução do resumo pela interface:      %9.1f ms decorridos\n", summary.wall);
    std::printf("A mesma escrita à mão para PostgreSQL:   %9.1f ms decorridos\n", manualSummary.wall);
    std::printf("%zu instruções de caixas pela interface: %9.1f ms decorridos (%9.1f ms CPU deste processo)\n", groups.size(),
                boxes.wall, boxes.cpu);
    std::printf("As mesmas escritas à mão:                 %9.1f ms decorridos (%9.1f ms CPU deste processo)\n", manualBoxList.wall,
                manualBoxList.cpu);
    std::printf("(caixas: uma instrução de cada lado por vez, a melhor de 5 rodadas por grupo, somadas)\n");
    std::printf("Relatório com detalhes em PDF (%d páginas, %.1f MB): %9.1f ms decorridos (%9.1f ms CPU)\n", pages,
                double(QFileInfo(pdf).size()) / 1e6, printed.wall, printed.cpu);
    std::printf("Razão interface / à mão: resumo %.2f, caixas %.2f (decorrido)   [meta: <= 1.10]\n",
                summary.wall / manualSummary.wall, boxes.wall / manualBoxList.wall);
    std::printf("Razão relatório / (resumo + caixas à mão): %.2f (decorrido)\n",
                printed.wall / (manualSummary.wall + manualBoxList.wall));
    return bench.failures;
}

} // namespace

// The lower bound on an existing file (inventory 1), best of three, for
// benches that time the whole kevra-host print against it.
int lowerBoundRun(const QString &path)
{
    host::SqliteFile file(path);
    LowerBound bound;
    const Timing lower = best(3, [&] { bound = manualLowerBound(file, 1); });
    std::printf("LIMITE %.1f %.1f %d %d\n", lower.wall, lower.cpu, bound.lines, bound.boxes);
    return bound.lines > 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--limite") == 0)
        return lowerBoundRun(QString::fromLocal8Bit(argv[2]));
    int products = 2000;
    int reads = 200000;
    enum class Mode { Full,
                      Memory,
                      PreviewMemory,
                      Statements,
                      Server } mode = Mode::Full;
    int first = 1;
    QString server;
    if (argc > 2 && std::strcmp(argv[1], "--servidor") == 0) {
        mode = Mode::Server;
        server = QString::fromLocal8Bit(argv[2]);
        first = 3;
    } else if (argc > 1 && std::strcmp(argv[1], "--memoria") == 0) {
        mode = Mode::Memory;
        first = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--visualizacao") == 0) {
        mode = Mode::PreviewMemory;
        first = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--consultas") == 0) {
        mode = Mode::Statements;
        first = 2;
    }
    QString keep;
    if (mode == Mode::Memory && argc == first + 3)
        keep = QString::fromLocal8Bit(argv[--argc]);
    if (argc == first + 2) {
        products = core::strToInt(QString::fromLocal8Bit(argv[first]));
        reads = core::strToInt(QString::fromLocal8Bit(argv[first + 1]));
    } else if (argc != first) {
        std::fprintf(stderr, "Uso: %s [--memoria | --visualizacao | --consultas | --servidor URI] [PRODUTOS LEITURAS] [PDF]\n", argv[0]);
        return 2;
    }

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ui::GuardedApplication qtApp(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ui::Application app;
    int failures = 0;
    app.OnException = [&failures](QObject *, const std::exception &e) {
        ++failures;
        std::fprintf(stderr, "Falha: %s\n", ui::exceptionMessage(e).toLocal8Bit().constData());
    };
    app.createForm(F_PesquisaGlobal5);

    switch (mode) {
    case Mode::Full:
        failures += fullRun(products, reads);
        break;
    case Mode::Memory:
        failures += memoryRun(products, reads, keep);
        break;
    case Mode::PreviewMemory:
        failures += previewMemoryRun(products, reads);
        break;
    case Mode::Statements:
        failures += statementsRun(products, reads);
        break;
    case Mode::Server:
        try {
            failures += serverRun(server, products, reads);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "Falha: %s\n", e.what());
            ++failures;
        }
        break;
    }

    delete F_PesquisaGlobal5;
    F_PesquisaGlobal5 = nullptr;
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}

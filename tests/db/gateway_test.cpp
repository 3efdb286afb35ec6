// The Oracle dialect on each server: each construct against a small database.

#include "db_fixture.h"

#include "core/datetime.h"
#include "db/errors.h"

#include <QFileInfo>

#include <cmath>

namespace {

// One statement and the first row it must give. The row is compared with the text of firstRow(),
// so NULL is written as <null>, a date as yyyy-MM-dd hh:mm:ss and a number without needless
// decimals. Further rows of the result are not looked at.
struct Case
{
    const char *what;
    const char *sql;
    std::vector<db::BindValue> binds;
    const char *row;             // first row, columns joined with '|'
    const char *pgRow = nullptr; // where PostgreSQL legitimately differs
};

// The subclass gives these tests a suite name of their own, so the servers listed below apply to
// them and not to other tests built on ServerFixture.
class GatewayCases : public ServerFixture
{
};

// Each TEST_P of this file runs once per server, under names such as
// Servers/GatewayCases.OneCallRunsOneStatement/SQLite.
INSTANTIATE_TEST_SUITE_P(Servers, GatewayCases, ::testing::Values(Server::SQLite, Server::PostgreSQL), serverName);

// Runs a table of Oracle statements and compares the first row of each with a text. A new
// construct needs just a new line in the table, with pgRow filled in only where PostgreSQL's
// answer has to be another one.
TEST_P(GatewayCases, OracleConstructsGiveOracleResults)
{
    // The dates come from the fixture's three inventory rows. The base date of row 10 is
    // 2023-03-14 18:00: TRUNC makes it midnight, and 0.99998 of a day is 86398.27 seconds, hence
    // 23:59:58. Row 12 has none, so its count's end counts: 2023-04-05 at midnight plus 0.99999
    // minus 1 gives 23:59:59 on the day before. UNION ALL and MINUS work from left to right: 1, 1,
    // 2 without 2 leaves one distinct row, where taking MINUS first would leave two.
    const Case cases[] = {
        {"dual and arithmetic", "select 1 + 2 from dual", {}, "3"},
        {"division is not integer division", "select 7 / 2 a, ((1 + (2 * 3))) / 2 b from dual", {}, "3.5|3.5"},
        {"USER", "SELECT USER USUARIO FROM DUAL", {}, "TESTE"},
        {"DECODE matches NULL with NULL", "select decode(null, null, 'nulo', 'outro') x, decode(1, 2, 'a') y from dual", {}, "nulo|<null>"},
        {"DECODE of a column", "select decode(i.situacao,0,'Pendente',1,'Iniciado',2,'Finalizado') s from kevra_pcp.inventario i where i.id_inventario = 10", {}, "Pendente"},
        {"DECODE without match", "select DECODE(I.SITUACAO, 0, 'Pendente', 1, 'Iniciado') from KEVRA_PCP.INVENTARIO I where id_inventario = 11", {}, "<null>"},
        {"NVL of dates", "select nvl(i.data_base_estoque, i.data) d, nvl(null, 5) n from kevra_pcp.inventario i where id_inventario = 11", {}, "2023-03-25 06:00:00|5"},
        {"TRUNC of a date", "select trunc(data) d from kevra_pcp.inventario where id_inventario = 11", {}, "2023-03-25 00:00:00"},
        {"TRUNC of numbers", "select trunc(2.7) a, trunc(-2.7) b, trunc(2.567, 2) c from dual", {}, "2|-2|2.56"},
        {"date plus and minus days", "select data + 0.5 d, data - 1 e, data_fim_contagem - data f from kevra_pcp.inventario where id_inventario = 10", {}, "2023-03-15 12:00:00|2023-03-14 00:00:00|1.5"},
        {"date comparison", "select count(*) n from kevra_pcp.inventario where data > data_base_estoque", {}, "1"},
        {"date compared with a text", "select count(*) from kevra_pcp.inventario where data = '15/03/2023'", {}, "1"},
        {"|| treats NULL as empty", "select 'a' || null || 'b' x, null || null y, codigo_almoxarifado || ' - ' || nome z from kevra_mat.almoxarifado where codigo_almoxarifado = 2", {}, "ab|<null>|2 - "},
        {"|| of computed numbers", "select 2.5 * 2 || 'kg' from dual", {}, "5kg"},
        {"Upper and Lower convert accents", "select Upper(nome) u, Lower(nome) l from kevra_mat.almoxarifado where codigo_almoxarifado = 1", {}, "CÂMARA FRIA|câmara fria"},
        {"substr", "select substr('Inventário', 3, 4) s, substr('abc', 0, 2) t, substr('abc', 5) u from dual", {}, "vent|ab|<null>"},
        {"LIKE is case-sensitive", "select count(*) from kevra.kevra_session where name like '*BDE*%'", {}, "3"},
        // ROWID is opaque: SQLite's row number, PostgreSQL's row position
        {"ROWID", "select rowid, nome from kevra_mat.almoxarifado a where codigo_almoxarifado = 1", {}, "1|Câmara Fria", "(0,1)|Câmara Fria"},
        {"schema-qualified names in any case", "select NOME from Kevra_Mat.Almoxarifado where Codigo_Almoxarifado = 1", {}, "Câmara Fria"},
        {"package function with arguments", "select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual", {{"1", QStringLiteral("ORA-00001: chave")}}, "Erro: chave"},
        {"package function without parentheses", "select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual", {}, "<null>"},
        {"table function", "select ppl.id_inventario, ppl.peso from table(kevra_pcp.pkg_inventario.SALDO(:id, 0)) ppl order by 1", {{"ID", 11.0}}, "11|2.5"},
        {"derived table keeps names", "select z.d, z.\"Código\" from (select data d, id_inventario \"Código\" from kevra_pcp.inventario where id_inventario = 10) z", {}, "2023-03-15 00:00:00|10"},
        {"literals and comments hide binds", "select ':x' a, '--' b, 'it''s' c /* :y */ from dual -- :z\n", {}, ":x|--|it's"},
        {"ORDER BY puts NULL last", "select id_inventario from kevra_pcp.inventario order by data_base_estoque", {}, "10"},
        {"ORDER BY DESC puts NULL first", "select data_base_estoque from kevra_pcp.inventario order by data_base_estoque desc", {}, "<null>"},
        {"marked statement of a lookup", "SELECT * FROM (\r\nSelect /*PRG #8266*/ DATA \"Data\",ID_INVENTARIO \"Código Inventário\"   from Kevra_Pcp.Inventario I  order by DATA desc\r\n)\r\n/* Clausula WHERE */\r\nWHERE Upper(\"Data\") LIKE '15/03%'\r\n/* Clausula ORDER BY */\r\nORDER BY \"Código Inventário\"\r\n", {}, "2023-03-15 00:00:00|10"},
        {"base date of the balance", "select DECODE(I.DATA_BASE_ESTOQUE,NULL,DECODE(I.DATA_FIM_CONTAGEM,NULL,SYSDATE,I.DATA_FIM_CONTAGEM), DECODE(I.DATA_BASE_ESTOQUE,NULL,I.DATA_FIM_CONTAGEM - 1,trunc(i.data_base_estoque)+ 0.99998)) x from kevra_pcp.inventario i where id_inventario = 10", {}, "2023-03-14 23:59:58"},
        {"cut-off without base date", "select nvl(trunc(i.data_base_estoque)+ 0.99998,(trunc(i.data_fim_contagem) + 0.99999)-1) c from kevra_pcp.inventario i where id_inventario = 12", {}, "2023-04-04 23:59:59"},
        {"UNION ALL and MINUS", "select count(*) from (select 1 a from dual union all select 1 from dual union all select 2 from dual minus select 2 from dual)", {}, "1"},
        {"IN, BETWEEN, IS NULL, EXISTS, CASE", "select count(*) from kevra_pcp.inventario i where i.id_inventario in (10, 11, 99) and i.situacao between 0 and 3 and i.data_base_estoque is null and exists (select 1 from kevra_mat.almoxarifado a where a.codigo_almoxarifado = i.codigo_almoxarifado) and case when i.situacao = 3 then 1 else 0 end = 1", {}, "1"},
        {"GROUP BY with HAVING and JOIN", "select a.nome, count(*) n from kevra_pcp.inventario i join kevra_mat.almoxarifado a on a.codigo_almoxarifado = i.codigo_almoxarifado group by a.nome having count(*) > 1", {}, "Câmara Fria|2"},
        {"TO_CHAR and TO_DATE", "select to_char(data, 'DD/MM/YYYY HH24:MI') a, to_date('01/02/2024', 'DD/MM/YYYY') b from kevra_pcp.inventario where id_inventario = 11", {}, "25/03/2023 06:00|2024-02-01 00:00:00"},
        {"empty text is NULL", "select nvl('', 'vazio') from dual", {}, "vazio"},
        {"SUBSTR from the end and with computed positions", "select substr('Inventário', -3) a, substr('abc', 2 - 1, 1 + 1) b from dual", {}, "rio|ab"},
        {"GREATEST and LEAST are NULL with a NULL", "select greatest(1, null) a, least(2, 1) b, greatest('b', 'a') c from dual", {}, "<null>|1|b"},
        {"INITCAP, TRIM, LTRIM, NVL2, CONCAT", "select initcap('câmara fria') a, trim('  x  ') b, ltrim('xxy', 'x') c, nvl2(null, 1, 2) d, concat('a', null) e from dual", {}, "Câmara Fria|x|y|2|a"},
        {"NULL binds whose type nothing tells", "select :1 a, :2 + 1 b, nvl(:3, 'x') c from dual where :4 is null", {{"1", QVariant()}, {"2", QVariant()}, {"3", QVariant()}, {"4", QVariant()}}, "<null>|<null>|x"},
        {"date arithmetic in days and fractions", "select trunc(data) + 1.25 a, trunc(data_fim_contagem) - trunc(data) b, data - 0.5 c from kevra_pcp.inventario where id_inventario = 10", {}, "2023-03-16 06:00:00|1|2023-03-14 12:00:00"},
    };
    for (const Case &c : cases) {
        // The cases share the checks below, so a failure's line number does not tell which one
        // failed; the trace does.
        SCOPED_TRACE(c.what);
        try {
            // A null pgRow means that both servers give the same row.
            const char *row = m_server == Server::PostgreSQL && c.pgRow ? c.pgRow : c.row;
            // USER gives the fixture's login (on a server, one per test process).
            const QString expected = QString::fromUtf8(row).replace(QLatin1String("TESTE"), loginName());
            // Binds are passed for the cases that have them and are an empty list for the others.
            EXPECT_EQ(firstRow(QString::fromUtf8(c.sql), c.binds).join(QLatin1Char('|')), expected);
        } catch (const std::exception &e) {
            // An exception counts as a failure of this case alone and the loop goes on. The
            // translated statement is printed with it, since the server's complaint is about that
            // text and not about the Oracle one.
            ADD_FAILURE() << e.what() << "\n"
                          << db::translate(m_handle, QString::fromUtf8(c.sql)).toStdString();
        }
    }
}

// Checks what a program sees of a result before it reads a value: the column names and the field
// types. Both lists are compared whole, so a missing, extra or misplaced column fails as well.
TEST_P(GatewayCases, ResultColumnsCarryOracleNamesAndTypes)
{
    struct Expect
    {
        const char *sql;
        QStringList names;
        std::vector<db::FieldType> types;
    };
    using T = db::FieldType;
    // A plain name comes back in capitals and a quoted one as written. An expression without an
    // alias is named by its own text in capitals without blanks, so "data_fim_contagem - data"
    // becomes DATA_FIM_CONTAGEM-DATA. The type must survive TRUNC, NVL, DECODE, MAX and a derived
    // table, while one date minus another is a number. The query with 1 = 0 returns no row, so its
    // types cannot be read off values.
    const Expect expects[] = {
        {"SELECT SYSDATE \"Data\" FROM DUAL", {"Data"}, {T::DateTime}},
        {"select nome, codigo_almoxarifado cod, 'x' \"Mixed Case\" from kevra_mat.almoxarifado", {"NOME", "COD", "Mixed Case"}, {T::String, T::Float, T::String}},
        {"select i.*, 1 extra from kevra_pcp.inventario i where 1 = 0",
         {"ID_INVENTARIO", "DATA", "DATA_BASE_ESTOQUE", "DATA_FIM_CONTAGEM", "SITUACAO", "CODIGO_ALMOXARIFADO", "DATA_INICIO_CONTAGEM", "EXTRA"},
         {T::Float, T::DateTime, T::DateTime, T::DateTime, T::Float, T::Float, T::DateTime, T::Float}},
        {"select * from (select trunc(data) a, data + 1 b, nvl(data_base_estoque, data) c, decode(situacao, 0, data) d, max(data) e from kevra_pcp.inventario group by data, situacao, data_base_estoque) t",
         {"A", "B", "C", "D", "E"},
         {T::DateTime, T::DateTime, T::DateTime, T::DateTime, T::DateTime}},
        {"select data_fim_contagem - data, count(*), sum(situacao) from kevra_pcp.inventario group by data_fim_contagem, data",
         {"DATA_FIM_CONTAGEM-DATA", "COUNT(*)", "SUM(SITUACAO)"},
         {T::Float, T::Float, T::Float}},
        {"select ppl.* from table(kevra_pcp.pkg_inventario.saldo(1, 0)) ppl", {"ID_INVENTARIO", "DATA_SALDO", "PESO"}, {T::Float, T::DateTime, T::Float}},
        {"select rowid from kevra_mat.almoxarifado", {"ROWID"}, {T::String}},
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.sql);
        // There is no catch here, so a statement that throws ends this test and the entries after
        // it are not tried.
        const db::ResultSet result = db::execute(m_handle, QString::fromUtf8(e.sql));
        QStringList names;
        std::vector<db::FieldType> types;
        for (const auto &c : result.columns) {
            names << c.name;
            types.push_back(c.type);
        }
        EXPECT_EQ(names, e.names);
        EXPECT_EQ(types, e.types);
    }
}

// Sends statements that must fail and compares the message with Oracle's wording. Many carry the
// word "segredo" as a literal, which stands for user data that must not turn up in an error text.
TEST_P(GatewayCases, ErrorsReadLikeOracleAndHideTheStatement)
{
    struct Expect
    {
        const char *sql;
        const char *message;
        const char *pgMessage = nullptr; // the constraint's name on PostgreSQL
    };
    // The names in the messages follow Oracle's rule: an unquoted one is shown in capitals, as
    // "COLUNA_X", and a quoted one as it was typed, as "nome". The two texts of the last entry
    // differ because SQLite reports the table and column of the key and PostgreSQL the name of its
    // constraint.
    const Expect expects[] = {
        {"select 'segredo' from nao_existe", "ORA-00942: table or view does not exist"},
        {"select coluna_x, 'segredo' from kevra_mat.almoxarifado", "ORA-00904: \"COLUNA_X\": invalid identifier"},
        {"select \"nome\" from kevra_mat.almoxarifado", "ORA-00904: \"nome\": invalid identifier"},
        {"select a.nada from kevra_mat.almoxarifado a", "ORA-00904: \"A\".\"NADA\": invalid identifier"},
        {"selec 'segredo' from dual", "ORA-00900: invalid SQL statement"},
        {"select 'segredo' from dual d x y", "ORA-00933: SQL command not properly ended"},
        {"select 'segredo from dual", "ORA-01756: quoted string not properly terminated"},
        {"select 1 'segredo' from dual", "ORA-00923: FROM keyword not found where expected"},
        {"select * from (select 1 from dual", "ORA-00907: missing right parenthesis"},
        {"select kevra.pkg_nada.f(1) from dual", "ORA-00904: \"KEVRA\".\"PKG_NADA\".\"F\": invalid identifier"},
        {"select kevra.pkg_erro.mensagem_erro('FALHA segredo') from dual", "ORA-20001: Mensagem indisponível"},
        {"select codigo_almoxarifado from kevra_pcp.inventario i, kevra_mat.almoxarifado a", "ORA-00918: column ambiguously defined"},
        {"select to_date('segredo', 'DD/MM/YYYY') from dual", "ORA-01861: literal does not match format string"},
        {"insert into kevra_mat.almoxarifado (codigo_almoxarifado, nome) values (1, 'segredo')", "ORA-00001: unique constraint (KEVRA_MAT__ALMOXARIFADO.CODIGO_ALMOXARIFADO) violated",
         "ORA-00001: unique constraint (KEVRA_MAT.ALMOXARIFADO_PKEY) violated"},
    };
    for (const Expect &e : expects) {
        SCOPED_TRACE(e.sql);
        try {
            // None of the statements has a bind x. Its value is the same marked word, so a bind's
            // value showing up in a message would be noticed too.
            db::execute(m_handle, QString::fromUtf8(e.sql), {{QStringLiteral("x"), QStringLiteral("segredo")}});
            ADD_FAILURE() << "no error";
        } catch (const db::DatabaseError &error) {
            EXPECT_EQ(error.message(), QString::fromUtf8(m_server == Server::PostgreSQL && e.pgMessage ? e.pgMessage : e.message));
            // Fails when the marked word is in the message but not in the expected one. The first
            // four characters, "ORA-", are left out of the search.
            EXPECT_FALSE(error.message().mid(4).contains(QLatin1String("segredo")) && !QByteArray(e.message).contains("segredo"));
            // The code is also available as a number, so callers need not take it out of the text.
            EXPECT_GT(error.oraCode(), 0);
        }
    }
}

TEST_P(GatewayCases, SysdateFollowsTheServerClockInWholeSeconds)
{
    // A quarter of a day on top of three days makes both the date and the time of day move.
    setClockOffset(3.25);
    const db::ResultSet result = db::execute(m_handle, QStringLiteral("SELECT SYSDATE \"Data\", SYSDATE - 1 ontem FROM DUAL"));
    const double server = result.rows.at(0).at(0).toDouble();
    // Values are in days, so 5.0 / 86400 allows five seconds between the server's reading of its
    // clock and the one taken here.
    EXPECT_NEAR(server, core::now() + 3.25, 5.0 / 86400);
    const double seconds = server * 86400;
    // Oracle's SYSDATE has no fractions of a second. The product is not exactly whole: near day
    // 45000 neighbouring doubles lie about 6e-7 seconds apart, far below the tolerance of a
    // thousandth.
    EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
    // Both columns must come from one reading of the clock; two readings could fall on either side
    // of a second and not be exactly a day apart.
    EXPECT_DOUBLE_EQ(result.rows.at(0).at(1).toDouble(), server - 1);
}

TEST_P(GatewayCases, ParameterNamesIgnoreLiteralsCommentsAndRepeats)
{
    // The names come in the order of their first use and in that spelling, so :Id followed by :ID
    // gives just "Id". The line break ends the -- comment, which is why :d is skipped and :Id
    // after it counts. Digits and underscores belong to a name.
    EXPECT_EQ(db::parameterNames(QStringLiteral("select ':a', \":b\" /* :c */ from t -- :d\nwhere x = :Id and y = :ID or z = :1 and w = :id_2")),
              (QStringList {QStringLiteral("Id"), QStringLiteral("1"), QStringLiteral("id_2")}));
    // the same name twice receives one value
    EXPECT_EQ(firstRow(QStringLiteral("select :v + :V from dual"), {{QStringLiteral("v"), 2.0}}).join(QLatin1Char('|')), QStringLiteral("4"));
}

TEST_P(GatewayCases, AnonymousBlocksCallProceduresAndRunDml)
{
    // A procedure without arguments is called without parentheses, as PL/SQL allows.
    db::execute(m_handle, QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
    // The bind is named EMPRESA and the block says :empresa, so names must match in any case. The
    // procedure keeps the 7 in the session, where the function called next finds it although that
    // is a separate call.
    db::execute(m_handle, QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"), {{QStringLiteral("EMPRESA"), 7.0}});
    EXPECT_EQ(firstRow(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual")).join(QString()), QStringLiteral("7"));

    // one statement: a failure undoes the block's earlier steps
    try {
        // The DELETE, written without FROM, comes first and would empty the table. The call after
        // it fails on the negative number, so the count of 1 below shows that the delete was taken
        // back.
        db::execute(m_handle, QStringLiteral("BEGIN  DELETE KEVRA_FIS.EMPRESA;  KEVRA.PKG_KEVRA.SET_EMPRESA(-1);END;"));
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-20001: Empresa inválida"));
    }
    EXPECT_EQ(firstRow(QStringLiteral("select count(*) from kevra_fis.empresa")).join(QString()), QStringLiteral("1"));

    // The same DELETE in a block that succeeds must stay in force. Without this check, a block
    // that never deleted anything would pass the test above.
    db::execute(m_handle, QStringLiteral("BEGIN  KEVRA.SET_NLS_PARAMETERS;  DELETE KEVRA_FIS.EMPRESA;END;"));
    EXPECT_EQ(firstRow(QStringLiteral("select count(*) from kevra_fis.empresa")).join(QString()), QStringLiteral("0"));

    try {
        db::execute(m_handle, QStringLiteral("BEGIN\n  KEVRA.NAO_EXISTE;\nEND;"));
        ADD_FAILURE() << "no error";
    } catch (const db::DatabaseError &e) {
        // An unknown procedure is an error of the block as a whole, 6550, with the PLS message
        // inside it. Only that part of the text is compared.
        EXPECT_EQ(e.oraCode(), 6550);
        EXPECT_TRUE(e.message().contains(QLatin1String("PLS-00201: identifier 'KEVRA.NAO_EXISTE' must be declared")));
    }
}

TEST_P(GatewayCases, DmlWithSchemaNamesAndBinds)
{
    // The empty text for :v must be stored as NULL, as Oracle does; the check on c_value below
    // reads it back by the value 9, which no other row has.
    const db::ResultSet inserted = db::execute(m_handle, QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:n, :v, 9)"),
                                               {{QStringLiteral("n"), QStringLiteral("*BDE*X")}, {QStringLiteral("v"), QString()}});
    EXPECT_EQ(inserted.rowsAffected, 1);
    EXPECT_EQ(firstRow(QStringLiteral("select c_value from kevra.kevra_session where n_value = 9")).join(QString()), QStringLiteral("<null>"));
    // LIKE tells capitals apart: it matches the three *BDE* rows of the fixture and the one just
    // inserted, four in all, but not *bde*OUTRO. That row is the one left after the delete.
    const db::ResultSet updated = db::execute(m_handle, QStringLiteral("update kevra.kevra_session s set c_value = 'y' || s.n_value where s.name like '*BDE*%'"));
    EXPECT_EQ(updated.rowsAffected, 4);
    const db::ResultSet deleted = db::execute(m_handle, QStringLiteral("delete from kevra.kevra_session where name like '*BDE*%'"));
    EXPECT_EQ(deleted.rowsAffected, 4);
    EXPECT_EQ(firstRow(QStringLiteral("select name from kevra.kevra_session")).join(QString()), QStringLiteral("*bde*OUTRO"));
}

// Looks at the SQL text that the translation gives for SQLite rather than at results. The same
// rows could come from slower SQL, which a comparison of values would not show.
TEST_P(GatewayCases, FunctionsAreInlinedNotCalledPerRow)
{
    if (m_server != Server::SQLite)
        GTEST_SKIP() << "PostgreSQL runs the routines itself";
    // NVL, TRUNC of a date, DECODE and || stand in one statement with a table function, so that a
    // single translation covers them together.
    const QString sqlite = db::translate(m_handle, QStringLiteral(
                                                       "select nvl(trunc(i.data_base_estoque)+ 0.99998, 1), decode(i.situacao, 0, 'P'), i.codigo_almoxarifado || ' - ' || a.nome "
                                                       "from table(kevra_pcp.pkg_inventario.saldo(:id, 0)) ppl, kevra_pcp.inventario i, kevra_mat.almoxarifado a "
                                                       "where ppl.id_inventario = i.id_inventario and a.codigo_almoxarifado = i.codigo_almoxarifado"));
    EXPECT_TRUE(sqlite.contains(QLatin1String("ifnull(")));
    EXPECT_TRUE(sqlite.contains(QLatin1String("CASE WHEN")));
    EXPECT_TRUE(sqlite.contains(QLatin1String("floor(")));
    // Names beginning with gw_ are the gateway's own functions, which SQLite would have to call
    // for each row. These constructs have to be written with what SQLite has built in.
    EXPECT_FALSE(sqlite.contains(QLatin1String("gw_")));
    // The routine's body stands in the statement itself, with its parameter replaced:
    // "ID_INVENTARIO >= :id" becomes ">= (?1)", the first bind of the outer statement. SQLite can
    // then plan it like a query on the table.
    EXPECT_TRUE(sqlite.contains(QLatin1String("KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO >= (?1)")));
}

TEST_P(GatewayCases, GroupingByAKeyGivesTheSameGroups)
{
    // kevra_mat.grupo: CODIGO is unique and never null, so grouping by it
    // decides NOME too; two groups share a NOME; one item has no group.
    const struct
    {
        const char *what;
        const char *sql;
        const char *rows; // rows joined with ';', columns with '|'
    } cases[] = {
        {"key and a column it decides", "select g.codigo, g.nome, count(*), sum(i.peso) from kevra_mat.item i, kevra_mat.grupo g where g.id = i.grupo group by g.nome, g.codigo order by 1",
         "A|x|2|3;B|x|1|5;C|<null>|1|1"},
        {"no key: equal names are one group", "select g.nome, count(*) from kevra_mat.item i, kevra_mat.grupo g where g.id = i.grupo group by g.nome order by 1",
         "x|3;<null>|1"},
        {"outer join: the items without a group are one group", "select g.codigo, g.nome, count(*) from kevra_mat.item i left join kevra_mat.grupo g on g.id = i.grupo group by g.codigo, g.nome order by 1",
         "A|x|2;B|x|1;C|<null>|1;<null>|<null>|1"},
        {"primary key with columns of another table", "select i.grupo, g.nome, sum(i.peso) from kevra_mat.item i, kevra_mat.grupo g where g.id = i.grupo group by i.grupo, g.id, g.nome order by 1",
         "1|x|3;2|x|5;3|<null>|1"},
        {"key equal to a grouped column", "select i.grupo, g.codigo, g.nome, count(*) from kevra_mat.item i, kevra_mat.grupo g where g.id = i.grupo group by i.grupo, g.codigo, g.nome order by 1",
         "1|A|x|2;2|B|x|1;3|C|<null>|1"},
        {"outer join whose condition fails on some rows of a group", "select i.grupo, g.nome, count(*) from kevra_mat.item i left join kevra_mat.grupo g on g.id = i.grupo and i.peso < 2 group by i.grupo, g.nome order by 1, 2",
         "1|x|1;1|<null>|1;2|<null>|1;3|<null>|1;9|<null>|1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sql);
        const db::ResultSet result = db::execute(m_handle, QString::fromUtf8(c.sql));
        QStringList rows;
        for (size_t r = 0; r < result.rows.size(); ++r) {
            QStringList cells;
            for (size_t col = 0; col < result.columns.size(); ++col)
                cells << cellText(result, r, col);
            rows << cells.join(QLatin1Char('|'));
        }
        // The order is compared as well, so each statement sorts by enough columns to fix it, with
        // NULL last as in Oracle.
        EXPECT_EQ(rows.join(QLatin1Char(';')), QString::fromUtf8(c.rows));
    }

    // On a file the groups are sorted by the row's number, not by texts.
    if (m_server != Server::SQLite)
        return;
    // The checks from here on pick their statements by position, 0, 4 and 5, so a case added
    // before one of these moves the numbers.
    const QString sqlite = db::translate(m_handle, QString::fromUtf8(cases[0].sql));
    // Grouping by the primary key replaces CODIGO and NOME. That gives the same groups because
    // CODIGO is unique and never NULL, so one code stands for exactly one row of the table.
    EXPECT_TRUE(sqlite.contains(QLatin1String("GROUP BY \"G\".\"ID\" ORDER BY"))) << sqlite.toStdString();
    // The group's key equals the item's group: the group's columns add nothing.
    const QString equal = db::translate(m_handle, QString::fromUtf8(cases[4].sql));
    EXPECT_TRUE(equal.contains(QLatin1String("GROUP BY \"I\".\"GRUPO\" ORDER BY"))) << equal.toStdString();
    // Not through an outer join's condition.
    const QString outer = db::translate(m_handle, QString::fromUtf8(cases[5].sql));
    // NOME has to stay in the list: two items of group 1 have the same GRUPO but different names
    // after the outer join, and grouping by GRUPO alone would merge them into one row.
    EXPECT_TRUE(outer.contains(QLatin1String("GROUP BY \"I\".\"GRUPO\", \"G\".\"NOME\" ORDER BY"))) << outer.toStdString();
}

TEST_P(GatewayCases, AColumnEqualToABindIsTheRightSideOfAJoinEquality)
{
    // On a file, an equality of two columns where one of them is also equal
    // to a bind has that column on the right (where SQLite reads it as the
    // bind's value); elsewhere it stays as written. Same rows either way.
    const struct
    {
        const char *what;
        const char *sql;
        const char *equality; // as the file's translation writes it
        const char *rows;
    } cases[] = {
        {"bound column on the left", "select g.codigo, i.peso from kevra_mat.item i, kevra_mat.grupo g where i.grupo = g.id and i.grupo = :g order by 2",
         "(\"G\".\"ID\" = \"I\".\"GRUPO\")", "A|1;A|2"},
        {"bound column on the right", "select g.codigo, i.peso from kevra_mat.item i, kevra_mat.grupo g where g.id = i.grupo and :g = g.id order by 2",
         "(\"I\".\"GRUPO\" = \"G\".\"ID\")", "A|1;A|2"},
        {"both columns bound", "select g.codigo, i.peso from kevra_mat.item i, kevra_mat.grupo g where i.grupo = g.id and i.grupo = :g and g.id = :g order by 2",
         "(\"I\".\"GRUPO\" = \"G\".\"ID\")", "A|1;A|2"},
        {"equality inside OR", "select g.codigo, i.peso from kevra_mat.item i, kevra_mat.grupo g where (i.grupo = g.id or i.peso = 7) and i.grupo = :g order by 2",
         "(\"I\".\"GRUPO\" = \"G\".\"ID\")", "A|1;A|2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.sql);
        const db::ResultSet result = db::execute(m_handle, QString::fromUtf8(c.sql), {{QStringLiteral("g"), 1.0}});
        QStringList rows;
        for (size_t r = 0; r < result.rows.size(); ++r)
            rows << cellText(result, r, 0) + QLatin1Char('|') + cellText(result, r, 1);
        EXPECT_EQ(rows.join(QLatin1Char(';')), QString::fromUtf8(c.rows));
        if (m_server == Server::SQLite) {
            const QString sqlite = db::translate(m_handle, QString::fromUtf8(c.sql));
            // The text is compared literally, with quotes, capitals and the outer parentheses, so
            // a change in how the translation prints an equality breaks this check too.
            EXPECT_TRUE(sqlite.contains(QString::fromUtf8(c.equality))) << sqlite.toStdString();
        }
    }
}

// A statement nested n levels deep, in each of the ways the parser recurses.
QString nested(const char *shape, int n)
{
    const QString kind = QString::fromLatin1(shape);
    auto repeat = [n](const char *text) { return QString::fromLatin1(text).repeated(n); };
    if (kind == QLatin1String("parentheses"))
        return QStringLiteral("SELECT ") + repeat("(") + QStringLiteral("1") + repeat(")") + QStringLiteral(" FROM DUAL");
    // The blank after each minus is needed: two of them side by side would start a comment.
    if (kind == QLatin1String("unary minus"))
        return QStringLiteral("SELECT ") + repeat("- ") + QStringLiteral("1 FROM DUAL");
    if (kind == QLatin1String("NOT"))
        return QStringLiteral("SELECT 1 FROM DUAL WHERE ") + repeat("NOT ") + QStringLiteral("1 = 1");
    // Each level is a whole SELECT in parentheses: for 2 this gives SELECT (SELECT (SELECT 1 FROM
    // DUAL) FROM DUAL) FROM DUAL.
    if (kind == QLatin1String("scalar subqueries"))
        return QStringLiteral("SELECT ") + repeat("(SELECT ") + QStringLiteral("1") + repeat(" FROM DUAL)") + QStringLiteral(" FROM DUAL");
    if (kind == QLatin1String("derived tables"))
        return QStringLiteral("SELECT * FROM ") + repeat("(SELECT * FROM ") + QStringLiteral("DUAL") + repeat(")");
    if (kind == QLatin1String("function calls"))
        return QStringLiteral("SELECT ") + repeat("ABS(") + QStringLiteral("1") + repeat(")") + QStringLiteral(" FROM DUAL");
    if (kind == QLatin1String("CASE"))
        return QStringLiteral("SELECT ") + repeat("CASE WHEN 1 = 1 THEN ") + QStringLiteral("1") + repeat(" END") + QStringLiteral(" FROM DUAL");
    // The outermost pair of parentheses is the list itself, so n pairs leave n - 1 around the
    // number.
    if (kind == QLatin1String("IN lists"))
        return QStringLiteral("SELECT 1 FROM DUAL WHERE 1 IN ") + repeat("(") + QStringLiteral("1") + repeat(")");
    if (kind == QLatin1String("UPDATE"))
        return QStringLiteral("UPDATE KEVRA_FIS.EMPRESA SET CODIGO_EMPRESA = ") + repeat("(") + QStringLiteral("1") + repeat(")");
    // " + 1" has four characters, so the cut drops one of the n copies and n counts the terms: for
    // 50 it is the leading 1 and 49 additions.
    if (kind == QLatin1String("terms of a sum"))
        return QStringLiteral("SELECT 1") + repeat(" + 1").left(4 * (n - 1)) + QStringLiteral(" FROM DUAL");
    if (kind == QLatin1String("block argument"))
        return QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(") + repeat("(") + QStringLiteral("1") + repeat(")") + QStringLiteral("); END;");
    // A name that is not known gives an empty text, which the test refuses before it runs
    // anything.
    return QString();
}

TEST_P(GatewayCases, DeepNestingIsAnErrorNotACrash)
{
    // runs tells whether the statement must succeed at this depth; if not, the catch below works
    // out from shape and depth which error is due.
    struct Depth
    {
        const char *shape;
        int depth;
        bool runs;
    };
    // Nesting SQLite cannot take gets the same error from SQLite's parser.
    const Depth depths[] = {
        {"parentheses", 90, true},
        {"parentheses", 101, false},
        {"parentheses", 600, false},
        {"parentheses", 2000, false},
        {"parentheses", 100000, false},
        {"unary minus", 20, true},
        {"unary minus", 90, false},
        {"unary minus", 5000, false},
        {"NOT", 20, true},
        {"NOT", 5000, false},
        {"scalar subqueries", 10, true},
        {"scalar subqueries", 40, false},
        {"scalar subqueries", 2000, false},
        {"derived tables", 10, true},
        {"derived tables", 40, false},
        {"derived tables", 2000, false},
        {"function calls", 20, true},
        {"function calls", 2000, false},
        {"CASE", 10, true},
        {"CASE", 2000, false},
        {"IN lists", 20, true},
        {"IN lists", 2000, false},
        {"UPDATE", 2000, false},
        {"block argument", 2000, false},
        {"terms of a sum", 50, true},
        {"terms of a sum", 100000, false}, // the server's own limit, reached in well under a second
    };
    for (const Depth &d : depths) {
        SCOPED_TRACE(std::string(d.shape) + " " + std::to_string(d.depth));
        // At depths up to 100 a refusal comes from SQLite, so PostgreSQL has nothing to refuse; in
        // the table this skips the 90 minus signs. Subqueries and derived tables at 40 are not
        // skipped, because their limit of 32 holds on both servers.
        if (m_server == Server::PostgreSQL && !d.runs && d.depth <= 100 && !QByteArray(d.shape).contains("subqueries") && !QByteArray(d.shape).contains("derived"))
            continue; // SQLite's own parser limit
        const QString sql = nested(d.shape, d.depth);
        ASSERT_FALSE(sql.isEmpty());
        try {
            db::execute(m_handle, sql);
            EXPECT_TRUE(d.runs) << "no error";
        } catch (const db::DatabaseError &e) {
            EXPECT_FALSE(d.runs) << e.what();
            const bool subqueries = QByteArray(d.shape).contains("subqueries") || QByteArray(d.shape).contains("derived");
            // Three answers are possible. Subqueries beyond 32 levels have an error of their own,
            // other nesting beyond 100 gives the message with the maximum in it, and the rest, 90
            // minus signs on SQLite and the very long sum, must just begin with the same words.
            if (subqueries && d.depth > 32)
                EXPECT_EQ(e.message(), QStringLiteral("ORA-01778: maximum subquery nesting level exceeded"));
            else if (d.depth > 100 && QByteArray(d.shape) != "terms of a sum")
                EXPECT_EQ(e.message(), QStringLiteral("ORA-03095: expression level is too deep, maximum 100"));
            else
                EXPECT_TRUE(e.message().startsWith(QLatin1String("ORA-03095: expression level is too deep"))) << e.what();
        }
    }
    // the connection goes on working
    EXPECT_EQ(firstRow(QStringLiteral("select count(*) from kevra_fis.empresa")).join(QString()), QStringLiteral("1"));
}

TEST_P(GatewayCases, OneCallRunsOneStatement)
{
    if (m_server != Server::SQLite)
        GTEST_SKIP() << "SQLite's statements (ATTACH, PRAGMA)";
    // The file lies in the fixture's temporary directory and does not exist yet. Its existence
    // later is the sign that an ATTACH was carried out.
    const QString attached = m_dir.filePath(QStringLiteral("anexo.db"));
    // The leading blank lets this be put straight after a semicolon.
    const QString attach = QStringLiteral(" ATTACH DATABASE '") + attached + QStringLiteral("' AS anexo");
    struct Refused
    {
        const char *what;
        QString sql;
    };
    // In these texts the first statement is valid by itself, or nearly always has an effect that
    // can be seen, so the refusal has to come before anything is run. Some second statements use
    // KEVRA_FIS__EMPRESA, the table's name in the file, because that is what would work if the
    // rest of the text reached SQLite untranslated. A second semicolon with nothing before it is
    // refused as well.
    const Refused refused[] = {
        {"CREATE then PRAGMA", QStringLiteral("CREATE TABLE NOVA (A NUMBER); PRAGMA foreign_keys = ON")},
        {"CREATE then ATTACH", QStringLiteral("CREATE TABLE NOVA (A NUMBER);") + attach},
        {"CREATE then DELETE", QStringLiteral("create table nova (a number);delete from kevra_fis__empresa")},
        {"CREATE, comment, ATTACH", QStringLiteral("CREATE TABLE NOVA (A NUMBER) -- fim\n;") + attach},
        {"DROP then ATTACH", QStringLiteral("DROP TABLE KEVRA_FIS.EMPRESA;") + attach},
        {"ALTER then DROP", QStringLiteral("ALTER TABLE KEVRA_FIS.EMPRESA ADD NOVA NUMBER; DROP TABLE KEVRA_FIS__EMPRESA")},
        {"two semicolons", QStringLiteral("CREATE TABLE NOVA (A NUMBER);;")},
        {"SELECT then DELETE", QStringLiteral("SELECT 1 FROM DUAL; DELETE FROM KEVRA_FIS.EMPRESA")},
        {"DELETE then ATTACH", QStringLiteral("DELETE FROM KEVRA_FIS.EMPRESA WHERE 1 = 0;") + attach},
        {"INSERT then DELETE", QStringLiteral("INSERT INTO KEVRA_FIS.EMPRESA VALUES (2, 'x'); DELETE FROM KEVRA_FIS.EMPRESA")},
        {"block then DELETE", QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END; DELETE FROM KEVRA_FIS.EMPRESA")},
        {"CALL then DELETE", QStringLiteral("CALL KEVRA.SET_NLS_PARAMETERS(); DELETE FROM KEVRA_FIS.EMPRESA")},
        {"SET ROLE then ATTACH", QStringLiteral("SET ROLE NONE;") + attach},
        {"SET TRANSACTION then ATTACH", QStringLiteral("SET TRANSACTION READ ONLY;") + attach},
        {"SET TRANSACTION then DELETE", QStringLiteral("SET TRANSACTION READ WRITE; DELETE FROM KEVRA_FIS.EMPRESA")},
        {"COMMIT then DELETE", QStringLiteral("COMMIT; DELETE FROM KEVRA_FIS.EMPRESA")},
        {"TRUNCATE then ATTACH", QStringLiteral("TRUNCATE TABLE KEVRA_FIS.EMPRESA;") + attach},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.what);
        try {
            db::execute(m_handle, r.sql);
            ADD_FAILURE() << "no error";
        } catch (const db::DatabaseError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("ORA-00933: SQL command not properly ended"));
        }
        // nothing of the call ran
        EXPECT_FALSE(QFileInfo::exists(attached));
        // Count and name together catch a partial run: the DELETE would leave no row, and the
        // INSERT of (2, 'x') a second one. After a DROP the query itself would fail.
        EXPECT_EQ(firstRow(QStringLiteral("select count(*), max(razao_social) from kevra_fis.empresa")).join(QLatin1Char('|')),
                  QStringLiteral("1|Frigorífico São João"));
        // No refused CREATE may have left its table behind, so naming it must be an error.
        EXPECT_THROW(db::execute(m_handle, QStringLiteral("select * from nova")), db::DatabaseError);
    }

    // one statement with a closing ';', comments, or a ';' inside a literal still runs
    const char *const accepted[] = {
        "CREATE TABLE NOVA1 (A NUMBER);",
        "CREATE TABLE NOVA2 (A NUMBER) /* fim */ ; -- comentário",
        "CREATE TABLE NOVA3 (A VARCHAR2(10) DEFAULT ';', \"B;\" NUMBER)",
        "ALTER TABLE NOVA1 ADD B NUMBER;",
        "DROP TABLE NOVA1;",
        "SET TRANSACTION READ WRITE;",
        "BEGIN KEVRA.SET_NLS_PARAMETERS; END;",
        "SELECT ';' FROM DUAL;",
    };
    // The order matters: NOVA1 is created, altered and dropped by three entries of the list, and
    // NOVA3 is kept for the check after the loop.
    for (const char *sql : accepted) {
        SCOPED_TRACE(sql);
        EXPECT_NO_THROW(db::execute(m_handle, QString::fromUtf8(sql)));
    }
    // The table can be queried, so the semicolons in its default value and in the column name "B;"
    // did not cut the CREATE short. It is empty, hence 0.
    EXPECT_EQ(firstRow(QStringLiteral("select count(*) from nova3 where a is null")).join(QString()), QStringLiteral("0"));
}

// Where Oracle needs a number, a text must either read as one or raise ORA-01722. SQLite by itself
// would take 'abc' as 0 and PostgreSQL has messages of its own, so both have to be brought to the
// same answer.
TEST_P(GatewayCases, TextThatIsNotANumberIsAnInvalidNumber)
{
    struct Number
    {
        const char *what;
        const char *sql;
        std::vector<db::BindValue> binds;
        // A null row is the mark for a case that must fail, so <null> as text is still free for a
        // NULL result.
        const char *row; // nullptr: ORA-01722
    };
    const QString abc = QStringLiteral("abc");
    // The order counts, since two cases write: one sets SITUACAO of row 12 to 2 and one adds
    // company 2. The case after them joins that row with both companies and gets 2 + 2 = 4 and 1 +
    // 2 = 3. The bind " 10.0 " is used both ways in one statement: it equals the number 10, yet
    // its length is still 6. Among the refused texts, inf, nan and 0x10 are ones that C's strtod
    // accepts, so a plain conversion would not do.
    const Number cases[] = {
        // text that reads as a number, as Oracle reads it
        {"text plus a number", "select '5' + 1 from dual", {}, "6"},
        {"blanks around", "select ' 5 ' + 1 from dual", {}, "6"},
        {"exponent", "select '1e3' + 0, '-.5' * 2, '2.' / 4 from dual", {}, "1000|-1|0.5"},
        {"unary minus", "select - '3' from dual", {}, "-3"},
        {"TO_NUMBER", "select to_number(' 12.50 ') from dual", {}, "12.5"},
        {"SUM of numeric texts", "select sum(x), avg(x) from (select '5' x from dual union all select '7' from dual)", {}, "12|6"},
        {"number column and numeric text", "select count(*) from kevra_pcp.inventario where id_inventario = '10'", {}, "1"},
        {"IN with a numeric text", "select count(*) from kevra_pcp.inventario where id_inventario in ('10', 11)", {}, "2"},
        {"BETWEEN numeric texts", "select count(*) from kevra_pcp.inventario where id_inventario between '10' and '11'", {}, "2"},
        {"text bind against a number column", "select count(*) from kevra_pcp.inventario where id_inventario = :id", {{"id", QStringLiteral("10")}}, "1"},
        {"bind read as a number and as text", "select count(*), max(length(:id)), max(:id || '|') from kevra_pcp.inventario where id_inventario = :id or id_inventario in (:id)", {{"id", QStringLiteral(" 10.0 ")}}, "1|6| 10.0 |"},
        {"number bind against a number column", "select count(*) from kevra_pcp.inventario where id_inventario = :id", {{"id", 10.0}}, "1"},
        {"fractional text bind", "select count(*) from kevra_pcp.inventario where id_inventario < :id", {{"id", QStringLiteral("10.5")}}, "1"},
        {"empty text bind is NULL", "select count(*) from kevra_pcp.inventario where id_inventario = :id or :id is null", {{"id", QString()}}, "3"},
        {"ABS, ROUND and TRUNC of text", "select abs('-2'), round('2.6'), trunc('2.6') from dual", {}, "2|3|2"},
        {"NULL and empty text stay NULL", "select null + 1, '' + 1 from dual", {}, "<null>|<null>"},
        {"text against text is no number", "select count(*) from kevra_mat.almoxarifado where nome < 'abc'", {}, "1"},
        {"numeric text stored in a number column", "update kevra_pcp.inventario set situacao = ' 2 ' where id_inventario = 12", {}, "<no rows>"},
        {"numeric text inserted", "insert into kevra_fis.empresa values ('2', 12)", {}, "<no rows>"},
        {"what they stored", "select sum(situacao), sum(codigo_empresa) from kevra_pcp.inventario, kevra_fis.empresa where id_inventario = 12", {}, "4|3"},
        // text that does not
        {"text plus a number", "select 'abc' + 1 from dual", {}, nullptr},
        {"number minus text", "select 1 - 'abc' from dual", {}, nullptr},
        {"times and divided by", "select 'abc' * 2 from dual", {}, nullptr},
        {"divided by", "select 2 / 'abc' from dual", {}, nullptr},
        {"unary minus", "select - 'abc' from dual", {}, nullptr},
        {"SUM", "select sum(x) from (select '5' x from dual union all select 'abc' from dual)", {}, nullptr},
        {"AVG", "select avg(x) from (select '5' x from dual union all select 'abc' from dual)", {}, nullptr},
        {"number column less than text", "select count(*) from kevra_pcp.inventario where \"ID_INVENTARIO\" < 'abc'", {}, nullptr},
        {"text first", "select count(*) from kevra_pcp.inventario where 'abc' = id_inventario", {}, nullptr},
        {"text column against a number", "select count(*) from kevra_mat.almoxarifado where nome = 1", {}, nullptr},
        {"IN list", "select count(*) from kevra_pcp.inventario where id_inventario in (10, 'x')", {}, nullptr},
        {"BETWEEN", "select count(*) from kevra_pcp.inventario where id_inventario between 'a' and 'z'", {}, nullptr},
        {"text bind", "select count(*) from kevra_pcp.inventario where id_inventario = :id", {{"id", abc}}, nullptr},
        {"text bind read twice", "select count(*) from kevra_pcp.inventario where id_inventario = :id and situacao < :id", {{"id", abc}}, nullptr},
        {"bind in arithmetic", "select :v + 1 from dual", {{"v", abc}}, nullptr},
        {"TO_NUMBER", "select to_number('abc') from dual", {}, nullptr},
        {"decimal comma", "select to_number('1,5') from dual", {}, nullptr},
        {"decimal comma in arithmetic", "select '1,5' + 0 from dual", {}, nullptr},
        {"blanks only", "select ' ' + 1 from dual", {}, nullptr},
        {"inf", "select 'inf' + 0 from dual", {}, nullptr},
        {"nan", "select to_number('nan') from dual", {}, nullptr},
        {"hexadecimal", "select '0x10' + 0 from dual", {}, nullptr},
        {"exponent without digits", "select '1e' + 0 from dual", {}, nullptr},
        {"trailing sign", "select '5-' + 0 from dual", {}, nullptr},
        {"group separator", "select '1 000' + 0 from dual", {}, nullptr},
        {"ABS", "select abs('x') from dual", {}, nullptr},
        {"ROUND", "select round('x') from dual", {}, nullptr},
        {"TRUNC", "select trunc('x') from dual", {}, nullptr},
        {"MOD", "select mod('x', 2) from dual", {}, nullptr},
        {"UPDATE of a number column", "update kevra_pcp.inventario set situacao = 'x' where id_inventario = 12", {}, nullptr},
        {"INSERT into a number column", "insert into kevra_fis.empresa (razao_social, codigo_empresa) values ('y', 'x')", {}, nullptr},
    };
    for (const Number &c : cases) {
        // Some names appear twice, once for a text that works and once for one that does not, so
        // the statement is added to tell them apart.
        SCOPED_TRACE(std::string(c.what) + ": " + c.sql);
        try {
            const QString row = firstRow(QString::fromUtf8(c.sql), c.binds).join(QLatin1Char('|'));
            // Getting here means that the statement ran. That is right only with an expected row;
            // otherwise the row is printed to show what the text was taken for.
            if (c.row)
                EXPECT_EQ(row, QString::fromUtf8(c.row));
            else
                ADD_FAILURE() << "no error: " << row.toStdString();
        } catch (const db::DatabaseError &e) {
            // The mirror of the choice above: an error is a failure where a row was expected, and
            // where none was it must be exactly this message.
            if (c.row)
                ADD_FAILURE() << e.what();
            else
                EXPECT_EQ(e.message(), QStringLiteral("ORA-01722: invalid number"));
        }
    }

    // numbers meeting numbers are left as they are, and a bind compared
    // with a number is converted when it is bound: no conversion per row
    // (arithmetic is NUMBER's own, gw_add and the like, not a conversion)
    if (m_server != Server::SQLite)
        return;
    // Number columns meet literals, binds and sums here in the places where the cases above need a
    // conversion. :a is used twice, both times against a number column, so it can be converted
    // once when it is bound.
    const QString sqlite = db::translate(m_handle, QStringLiteral(
                                                       "select sum(situacao), avg(codigo_almoxarifado + 1), - situacao from kevra_pcp.inventario "
                                                       "where id_inventario = 10 and situacao in (0, 1) and data > data_base_estoque + 1 and situacao between 0 and 2 "
                                                       "and codigo_almoxarifado = :a and situacao between :b and :a"));
    QString conversions = sqlite;
    // The sum is taken out of a copy, so that a gw_ still found there must be some other function;
    // on failure the untouched translation is printed.
    conversions.remove(QLatin1String("gw_add("));
    EXPECT_FALSE(conversions.contains(QLatin1String("gw_"))) << sqlite.toStdString();
}

} // namespace

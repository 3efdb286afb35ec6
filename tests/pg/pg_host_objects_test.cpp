// The host database objects on PostgreSQL: made in a fresh database of the
// server named by KEVRA_TEST_PG_URI as "kevra-host init-db URI" makes them,
// checked through libpq, and through the gateway where a session of the
// gateway is what matters.

#include "pgscratch.h"

#include "host/hostdatabase.h"
#include "host/hostschema.h"

#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/session.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Cell = std::optional<std::string>;
using Row = std::vector<Cell>;
using Rows = std::vector<Row>;

// An empty variable counts as unset, so setting KEVRA_TEST_PG_URI to "" skips the tests just as
// leaving it out does. Callers get null in both cases and need no second check.
const char *serverUri()
{
    const char *uri = std::getenv("KEVRA_TEST_PG_URI");
    return uri && *uri ? uri : nullptr;
}

// PQclear accepts null, so a Result may hold whatever PQexec returned and still be destroyed
// normally. Every return path of tryRun() relies on this to free the result.
struct ResultDeleter
{
    void operator()(PGresult *r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// One session of the server.
class Connection
{
public:
    // A failed connection is reported as a test failure but doesn't throw, so the object still
    // exists and the test goes on. Tests that can't continue without the session check
    // PQstatus(handle()) themselves. Where a refused login is the expected outcome, they call
    // open() directly, because this constructor would record it as a failure.
    explicit Connection(const std::string &database, const std::string &user = {},
                        const std::string &password = {})
        : m_conn(open(database, user, password))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            ADD_FAILURE() << "connection failed: " << PQerrorMessage(m_conn);
    }

    // The server's URI with another database and, when given, another login.
    static PGconn *open(const std::string &database, const std::string &user = {},
                        const std::string &password = {})
    {
        // The whole URI is passed as the first "dbname". libpq expands only the first dbname as a
        // connection string, and a keyword that comes later in the arrays overrides an earlier
        // one. The order therefore matters: the URI has to come first, and the database, user and
        // password pushed after it replace the parts it gave.
        std::vector<const char *> keys {"dbname"}, values {serverUri()};
        if (!database.empty()) {
            keys.push_back("dbname");
            values.push_back(database.c_str());
        }
        if (!user.empty()) {
            keys.push_back("user");
            values.push_back(user.c_str());
            keys.push_back("password");
            values.push_back(password.c_str());
        }
        // libpq reads the arrays up to the first null keyword, so both need this terminator after
        // the last pair.
        keys.push_back(nullptr);
        values.push_back(nullptr);
        // The final 1 is expand_dbname. With 0 the URI would be taken literally as a database
        // name. The caller owns the returned connection and must call PQfinish on it even when
        // connecting failed.
        return PQconnectdbParams(keys.data(), values.data(), 1);
    }

    ~Connection() { PQfinish(m_conn); }
    // Copying is disabled because each object finishes its own connection; a copy would call
    // PQfinish on the same PGconn twice.
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    PGconn *handle() const { return m_conn; }

    // Runs SQL with text parameters (none: one or more statements); the
    // server's error text, or empty on success.
    std::string tryRun(const std::string &sql, const std::vector<Cell> &params = {}, Rows *rows = nullptr)
    {
        // The array holds pointers into params, which stays alive for the whole call. A Cell
        // without a value becomes a null pointer, which libpq sends as SQL NULL, while an empty
        // string is sent as an empty text.
        std::vector<const char *> values;
        for (const Cell &p : params)
            values.push_back(p ? p->c_str() : nullptr);
        // PQexec accepts several statements separated by semicolons, which the fixture and the
        // "BEGIN; ...; SET ROLE" strings need. PQexecParams takes a single statement, so SQL with
        // $1 can't be combined with others. With PQexec the first error stops the rest of the
        // string, and on success only the last statement's result comes back. No parameter types
        // are given, so the server infers them from the context.
        Result r(params.empty() ? PQexec(m_conn, sql.c_str())
                                : PQexecParams(m_conn, sql.c_str(), int(values.size()), nullptr,
                                               values.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(r.get());
        // COMMAND_OK covers statements without rows, such as SET ROLE, and TUPLES_OK those with a
        // result set, even an empty one. On any other status the function returns before it
        // touches *rows.
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            return PQresultErrorMessage(r.get());
        if (rows) {
            rows->clear();
            for (int i = 0; i < PQntuples(r.get()); ++i) {
                Row row;
                // PQgetvalue gives an empty string for NULL, so PQgetisnull has to be asked first.
                // Otherwise an expected n(nullptr) could not be told from an empty text.
                for (int j = 0; j < PQnfields(r.get()); ++j)
                    row.push_back(PQgetisnull(r.get(), i, j) ? Cell() : Cell(PQgetvalue(r.get(), i, j)));
                rows->push_back(row);
            }
        }
        return {};
    }

    // ASSERT_EQ needs a function returning void and leaves only run(), not the test that called
    // it. After a failed run() the test is marked failed but its next lines still execute.
    void run(const std::string &sql, const std::vector<Cell> &params = {})
    {
        const std::string error = tryRun(sql, params);
        ASSERT_EQ(error, "") << sql;
    }

    // EXPECT_EQ is used because a function that returns a value can't contain a fatal assertion.
    // On an error the rows come back empty, so a caller that compares them usually reports a
    // second failure.
    Rows query(const std::string &sql, const std::vector<Cell> &params = {})
    {
        Rows rows;
        const std::string error = tryRun(sql, params, &rows);
        EXPECT_EQ(error, "") << sql;
        return rows;
    }

    // Requires exactly one row with one column. Anything else is a failure and yields a null Cell,
    // which is also what a genuine NULL yields; only the recorded failure tells the two apart.
    Cell value(const std::string &sql, const std::vector<Cell> &params = {})
    {
        const Rows rows = query(sql, params);
        if (rows.size() != 1 || rows[0].size() != 1) {
            ADD_FAILURE() << "not one value: " << sql;
            return {};
        }
        return rows[0][0];
    }

private:
    PGconn *m_conn = nullptr;
};

// Boxes and inventories whose previous balance the SQLite host gives as in
// the cases of SaldoAnterior.
const char *const kFixture = R"sql(
INSERT INTO kevra_ven.produto (sequencial_produto, codigo_produto, descricao) VALUES
  (10, 'P10', 'Picanha'), (20, 'P20', 'Alcatra'), (30, 'P30', 'Maminha');
INSERT INTO kevra_pcp.inventario
  (id_inventario, data, data_fim_contagem, codigo_almoxarifado, data_base_estoque) VALUES
  (1, '2024-03-11', '2024-03-12 09:00:00', 1, '2024-03-10 14:30:00'),
  (2, '2024-03-11', '2024-03-11 10:00:00', 1, NULL),
  (3, '2024-03-11', NULL, 1, NULL);
INSERT INTO kevra_pcp.inventario_produto (id_inventario_produto, id_inventario, sequencial_produto) VALUES
  (101, 1, 10), (102, 1, 20), (103, 1, 30), (104, 1, 40),
  (201, 2, 10), (301, 3, 10);
INSERT INTO kevra_pcp.lote_entrada (id_lote_entrada, sequencial_produto, codigo_almoxarifado,
  numero_caixa, peso, data_etiqueta, data_movimentacao_saida) VALUES
  (1, 10, 1, 1, 10, '2024-03-10 23:59:58', NULL),
  (2, 10, 1, 2, 20, '2024-03-10 23:59:59', NULL),
  (3, 10, 1, 3, 5, '2024-03-01 08:00:00', '2024-03-10 14:30:00'),
  (4, 10, 1, 4, 7, '2024-03-01 08:00:00', '2024-03-10 14:30:01'),
  (5, 10, 1, 5, NULL, '2024-03-01 08:00:00', NULL),
  (6, 10, 2, 6, 100, '2024-03-01 08:00:00', NULL),
  (7, 30, 1, 7, NULL, '2024-03-05 08:00:00', NULL),
  (8, 40, 1, 8, 3, '2024-03-05 08:00:00', NULL),
  (9, 10, 1, 9, 4, '2024-03-02 08:00:00', '2024-03-11 00:00:00'),
  (10, 10, 1, 10, 1000, '2100-01-01 00:00:00', NULL);
)sql";

// The login init-db made, unique to the process: server roles are shared by
// every database of the server.
const std::string kLogin = "kevra_pg_estoque_" + std::to_string(getpid());
const std::string kPassword = "senha-" + std::to_string(getpid()) + "-do-estoque";
// openGateway() puts this between double quotes in SET ROLE ... IDENTIFIED BY, so it must not
// contain a double quote itself.
const QString kRolePassword = QStringLiteral("ROLEPASSWORD0123456789ABCDEFG");

// One scratch database, built once, serves all the tests here. They count on its fixture, for
// example 3 inventories and 10 boxes, and on the KEVRA_USER grant of kLogin. A test that changes
// shared rows has to put them back before it ends, or tests that run later will fail.
class PgHostObjects : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Without a server nothing is created and s_scratch stays null. Each test is then skipped
        // by SetUp(), and the delete in TearDownTestSuite() does nothing.
        if (!serverUri())
            return;
        s_scratch = new testenv::PgScratchDatabase;
        s_database = s_scratch->name().toStdString();
        // An exception is kept as text instead of leaving the suite's setup, and SetUp() then
        // fails each test with that text. s_scratch is already set at this point, so the teardown
        // still deletes it.
        try {
            host::createHostDatabase(s_scratch->uri(),
                                     host::HostDatabaseSetup {host::Login {QString::fromStdString(kLogin), QString::fromStdString(kPassword)},
                                                              kRolePassword, db::HashCost::Minimal});
        } catch (const std::exception &e) {
            s_failure = e.what();
            return;
        }
        // Opened without a user, so the fixture is loaded with the login of the server's URI, the
        // one the tests call admin.
        Connection db(s_database);
        db.run(kFixture);
    }

    static void TearDownTestSuite()
    {
        delete s_scratch;
        s_scratch = nullptr;
    }

    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp(), and the test body then doesn't run. That is why the
        // tests can use s_scratch and s_database without checking for a server.
        if (!serverUri())
            GTEST_SKIP() << "KEVRA_TEST_PG_URI not set (scripts/with-pg-cluster sets it)";
        ASSERT_EQ(s_failure, "");
    }

    // A session of the gateway: the administrator without login
    // parameters, else the login of init-db with the role enabled.
    static db::Handle openGateway(db::Session &session, bool asLogin)
    {
        // The empty parameters leave the login to the URI. This session gets no SET ROLE, as it
        // acts with the administrator's own rights.
        if (!asLogin)
            return session.openHandle(s_scratch->uri(), {});
        db::Handle handle = session.openHandle(
            s_scratch->uri(), host::loginParams(host::Login {QString::fromStdString(kLogin), QString::fromStdString(kPassword)}));
        // Logging in doesn't yet open the tables; the role has to be enabled with its password in
        // the same session. A failure throws out of the test, so a returned handle has the role.
        db::execute(handle, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"").arg(kRolePassword));
        return handle;
    }

    static testenv::PgScratchDatabase *s_scratch;
    static std::string s_database;
    static std::string s_failure;
};

testenv::PgScratchDatabase *PgHostObjects::s_scratch = nullptr;
std::string PgHostObjects::s_database;
std::string PgHostObjects::s_failure;

// Logins are created in lower case, but the gateway's USER, kevra_gw.usuario() and the rows of
// gw_grant hold them in upper case. The cast keeps toupper() defined where char is signed, since a
// negative argument would be undefined behaviour.
std::string upper(std::string text)
{
    for (char &c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Lets the tables of cases write SQL NULL as nullptr. n("") is a value, an empty text, and not the
// same as n(nullptr).
Cell n(const char *text)
{
    return text ? Cell(text) : Cell();
}

// Product 10 in inventory 1 shows the limits. Box 1, labelled at 23:59:58, counts, while box 2,
// one second later, does not. Box 3 left at exactly 14:30:00 and is out; box 4 left at 14:30:01
// and is in. Box 6 lies in another warehouse and box 10 is labelled in 2100. Boxes 1, 4, 5 and 9
// remain: 10 + 7 + 4 = 21 with a quantity of 4, as box 5 has no weight but is still a box.
TEST_F(PgHostObjects, SaldoAnterior)
{
    struct Case
    {
        const char *inventario;
        const char *produto;
        Rows expected; // id_inventario_produto, codigo, descricao, peso, quantidade
    };
    // Inventory 1: cut-off 2024-03-10 23:59:58, exits after 14:30:00.
    // Inventory 2: cut-off and exits at 2024-03-10 23:59:59 (day before the
    // count's end). Inventory 3: the clock; box 10 is labelled in 2100.
    const Rows all1 {{n("101"), n("P10"), n("Picanha"), n("21"), n("4")},
                     {n("102"), n("P20"), n("Alcatra"), n("0"), n("0")},
                     {n("103"), n("P30"), n("Maminha"), n(nullptr), n("1")},
                     {n("104"), n(nullptr), n(nullptr), n("3"), n("1")}};
    // A product argument of 0 or null means the whole inventory; otherwise it is an
    // id_inventario_produto, not a product number. Item 201 belongs to inventory 2, so asking
    // inventory 1 for it gives no rows, just like the unknown inventory 99. In inventory 2, boxes
    // 1, 2, 5 and 9 give 10 + 20 + 4 = 34. In inventory 3, boxes 1, 2 and 5 give 30, since box 9
    // has left by now.
    const Case cases[] = {
        {"1", "0", all1},
        {"1", nullptr, all1},
        {"1", "103", {{n("103"), n("P30"), n("Maminha"), n(nullptr), n("1")}}},
        {"1", "201", {}},
        {"2", "0", {{n("201"), n("P10"), n("Picanha"), n("34"), n("4")}}},
        {"3", "0", {{n("301"), n("P10"), n("Picanha"), n("30"), n("3")}}},
        {"99", "0", {}},
    };
    Connection db(s_database);
    for (const Case &c : cases) {
        // The ORDER BY makes the comparison with the expected vector meaningful, because the rows
        // are compared position by position.
        const Rows rows = db.query("SELECT id_inventario_produto, codigo_produto, descricao_produto,"
                                   " peso_estoque, quantidade_estoque"
                                   " FROM kevra_pcp.pkg_inventario__ppl_saldo_anterior($1, $2)"
                                   " ORDER BY id_inventario_produto",
                                   {n(c.inventario), n(c.produto)});
        EXPECT_EQ(rows, c.expected) << "inventario " << c.inventario << " produto "
                                    << (c.produto ? c.produto : "null");
    }

    // Without base date nor count end, the cut-off follows the clock with
    // the gateway's offset: a century back, no box was labelled yet.
    db::Session session(QStringLiteral("ClockOffset"));
    // The offset is set through a gateway session but read below through the separate libpq
    // connection, so it isn't private to the session that set it. It has to go back to 0 before
    // the test ends, or later tests on this database would see a clock a century slow.
    db::Handle admin = openGateway(session, false);
    // The offset is in days: 36500 days are about 100 years. Every box is then labelled after the
    // cut-off, and the item is still listed, with weight 0 and quantity 0 instead of NULL.
    db::setServerClockOffset(admin, -36500);
    EXPECT_EQ(db.query("SELECT peso_estoque, quantidade_estoque"
                       " FROM kevra_pcp.pkg_inventario__ppl_saldo_anterior(3, 0)"),
              (Rows {{n("0"), n("0")}}));
    db::setServerClockOffset(admin, 0);
    session.closeHandle(admin);
}

// The functions the summary calls for every row or bind are labelled so the
// server may run a long summary on its parallel workers (the session's
// functions in the leader): a definition replaced without its label would
// quietly keep the whole statement on one process.
TEST_F(PgHostObjects, SummaryFunctionsLeaveParallelPlansOpen)
{
    const struct
    {
        const char *function;
        const char *label; // s: safe, r: restricted
    } cases[] = {
        {"kevra_gw.num(text)", "s"},
        {"kevra_gw.num(numeric)", "s"},
        {"kevra_gw.num(double precision)", "s"},
        {"kevra_gw.number_text(numeric)", "s"},
        {"kevra_gw.usuario()", "r"},
        {"kevra_gw.sysdate()", "r"},
        {"kevra_pcp.pkg_inventario__ppl_saldo_anterior(numeric, numeric)", "r"},
    };
    Connection db(s_database);
    // The regprocedure cast picks one overload by its argument types, so the three num() functions
    // are checked one by one. A function that was renamed or given other arguments makes the cast
    // fail, which query() reports as an error.
    for (const auto &c : cases)
        EXPECT_EQ(db.query("SELECT proparallel::text FROM pg_catalog.pg_proc WHERE oid = $1::regprocedure",
                           {n(c.function)}),
                  (Rows {{n(c.label)}}))
            << c.function;
}

// The cases follow the order in which a text is resolved: a row for the code narrowed by a
// constraint name, then the general row for the code, then the message's own text, and last the
// input unchanged when it holds no code.
TEST_F(PgHostObjects, MensagemErro)
{
    struct Case
    {
        const char *texto;
        const char *expected;
    };
    // A code is "ORA-", five digits and a colon, and it may stand after other text, as in "Falha
    // ao gravar: ORA-00942: ...". Four digits or a missing colon leave the text as it is. When no
    // row matches, the text is cut before the line break that starts the error stack, whether \n
    // or \r\n. If nothing is left after the code, the result is NULL, not an empty text.
    const Case cases[] = {
        {"ORA-00001: unique constraint (KEVRA_PCP.X) violated",
         "Registro já cadastrado. Verifique os dados informados."},
        // A row narrowed to a constraint wins over the general row.
        {"ORA-00001: unique constraint (KEVRA_VEN.PRODUTO_UK1) violated", "Código de produto já cadastrado."},
        {"Falha ao gravar: ORA-00942: table or view does not exist",
         "Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema."},
        {"ORA-02292: integrity constraint violated",
         "Este registro possui registros dependentes.\nExclua-os antes de excluir este registro."},
        // No row: the text after the code, up to the error stack.
        {"ORA-20100: CTB_ONLINE - Contabilização online com inconsistências.\nORA-06512: at line 1",
         "CTB_ONLINE - Contabilização online com inconsistências."},
        {"ORA-20001: Saldo insuficiente\r\nORA-06512: at line 3", "Saldo insuficiente"},
        {"ORA-20002: Sem pilha", "Sem pilha"},
        {"ORA-20003: ", nullptr},
        // Not a code: as it is.
        {"Erro sem código", "Erro sem código"},
        {"ORA-1234: curto", "ORA-1234: curto"},
        {"ORA-00001 sem dois pontos", "ORA-00001 sem dois pontos"},
        {nullptr, nullptr},
    };
    Connection db(s_database);
    // Code 1 now has two rows, the general one and this one with a trecho. Only a message that
    // contains PRODUTO_UK1 may take this one; the first case, with another constraint, must still
    // get the general text.
    db.run("INSERT INTO kevra.erro_mensagem (codigo_erro, trecho, mensagem)"
           " VALUES (1, 'PRODUTO_UK1', 'Código de produto já cadastrado.')");
    for (const Case &c : cases)
        EXPECT_EQ(db.value("SELECT kevra.pkg_erro__mensagem_erro($1)", {n(c.texto)}), n(c.expected))
            << (c.texto ? c.texto : "null");
    // Removes the extra row, since ErrorTextsAreTheHostsList compares the table's row count with
    // the host's list.
    db.run("DELETE FROM kevra.erro_mensagem WHERE trecho IS NOT NULL");
}

TEST_F(PgHostObjects, EmpresaAndLanguageBelongToTheSession)
{
    // Two sessions are open at once, so a value kept per database instead of per session would
    // show up in the other one.
    Connection a(s_database), b(s_database);
    EXPECT_EQ(a.value("SELECT kevra.pkg_kevra__get_empresa()"), Cell());
    a.run("CALL kevra.pkg_kevra__set_empresa(5)");
    EXPECT_EQ(a.value("SELECT kevra.pkg_kevra__get_empresa()"), n("5"));
    EXPECT_EQ(b.value("SELECT kevra.pkg_kevra__get_empresa()"), Cell());
    b.run("CALL kevra.pkg_kevra__set_empresa(7)");
    // A transaction that begins and commits between the set and the get shows that the value isn't
    // tied to the transaction that stored it.
    a.run("BEGIN; SELECT 1; COMMIT");
    EXPECT_EQ(a.value("SELECT kevra.pkg_kevra__get_empresa()"), n("5"));
    EXPECT_EQ(b.value("SELECT kevra.pkg_kevra__get_empresa()"), n("7"));
    // Setting NULL returns the session to the state it had before any set: the getter gives NULL
    // again, not 5.
    a.run("CALL kevra.pkg_kevra__set_empresa(NULL)");
    EXPECT_EQ(a.value("SELECT kevra.pkg_kevra__get_empresa()"), Cell());

    a.run("CALL kevra.set_nls_parameters()");
    // Asked for in lower case here and in upper case below, as variable names are matched without
    // regard to case.
    EXPECT_EQ(a.value("SELECT kevra_gw.get_variable('nls_date_format')"), n("DD/MM/YYYY HH24:MI:SS"));
    EXPECT_EQ(a.value("SELECT kevra_gw.get_variable('NLS_NUMERIC_CHARACTERS')"), n(",."));
    EXPECT_EQ(b.value("SELECT kevra_gw.get_variable('NLS_DATE_FORMAT')"), Cell());
    // A variable name never becomes part of another setting's name.
    EXPECT_NE(a.tryRun("SELECT kevra_gw.set_variable('x; y', '1')"), "");
}

// KEVRA.KEVRA_SESSION is declared once; every session of the gateway gets
// its own rows.
TEST_F(PgHostObjects, KevraSessionRowsArePrivateToTheSession)
{
    const QString insert = QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:name, :valor, :n)");
    const QString select = QStringLiteral("select name, c_value, n_value from kevra.kevra_session order by n_value");
    db::Session session(QStringLiteral("SessionRows"));
    db::Handle a = openGateway(session, true);
    db::Handle b = openGateway(session, true);
    db::execute(a, insert, {{"name", QStringLiteral("*BDE*USUARIO")}, {"valor", QStringLiteral("ANA")}, {"n", 1.0}});
    // The commit makes sure that b finds no rows because they are private, not because a's insert
    // is still uncommitted. The select on a further down shows that its row also survives the
    // commit.
    db::execute(a, QStringLiteral("commit"));
    EXPECT_TRUE(db::execute(b, select).rows.empty());
    db::execute(b, insert, {{"name", QStringLiteral("*BDE*EMPRESA")}, {"valor", QVariant()}, {"n", 2.0}});
    const db::ResultSet rowsOfA = db::execute(a, select);
    ASSERT_EQ(rowsOfA.rows.size(), 1u);
    EXPECT_EQ(rowsOfA.rows[0][0].toString(), QStringLiteral("*BDE*USUARIO"));
    const db::ResultSet rowsOfB = db::execute(b, select);
    ASSERT_EQ(rowsOfB.rows.size(), 1u);
    EXPECT_EQ(rowsOfB.rows[0][0].toString(), QStringLiteral("*BDE*EMPRESA"));

    // Opened while a and b still hold their rows, so an empty result shows that c didn't inherit
    // anything from the open sessions.
    db::Handle c = openGateway(session, true); // a new session starts empty
    EXPECT_TRUE(db::execute(c, select).rows.empty());
    for (db::Handle h : {a, b, c})
        session.closeHandle(h);
    // The declaration itself holds no rows.
    Connection admin(s_database);
    EXPECT_EQ(admin.value("SELECT count(*) FROM kevra.kevra_session"), n("0"));
}

// The error texts come from the one list of the host (hostschema.cpp), for
// a file and for a server alike.
TEST_F(PgHostObjects, ErrorTextsAreTheHostsList)
{
    Connection db(s_database);
    const QStringList inserts = host::errorMessageInserts(QStringLiteral("kevra.erro_mensagem"));
    // EXCEPT below finds only rows of the table that are absent from the list; this count is what
    // notices rows that are missing from the table.
    EXPECT_EQ(db.value("SELECT count(*) FROM kevra.erro_mensagem"), Cell(std::to_string(inserts.size())));
    db.run("CREATE TEMPORARY TABLE esperado (LIKE kevra.erro_mensagem)");
    // The loop takes each insert by value because replace() changes the string in place. The table
    // is temporary, so the inserts and the comparison must all use this same connection.
    for (QString insert : inserts)
        db.run(insert.replace(QStringLiteral("kevra.erro_mensagem"), QStringLiteral("pg_temp.esperado")).toStdString());
    // Only the code and the text are compared. Any row counted here is a message in the database
    // that the host's list doesn't have in the same words.
    EXPECT_EQ(db.value("SELECT count(*) FROM (SELECT codigo_erro, mensagem FROM kevra.erro_mensagem"
                       " EXCEPT SELECT codigo_erro, mensagem FROM pg_temp.esperado) diferentes"),
              n("0"));
}

TEST_F(PgHostObjects, InconsistenciasContabeis)
{
    // Registering, checking, saving and clearing all run on this one connection, in that order.
    // The check raises an error as long as inconsistencies are registered, and clearing them is
    // what lets it pass.
    Connection db(s_database);
    const std::string registra =
        "CALL kevra_fis.pkg_inconsistencia_contabil__registra_inconsistencia($1, $2, $3, $4, $5, $6)";
    db.run(registra, {n("1"), n("2024-03-10 08:00:00"), n("77"), n("NF"), n("123"), n("Conta inexistente")});
    db.run(registra, {n("1"), n("2024-03-09 08:00:00"), n("78"), n("NF"), n("124"), n("Centro de custo")});
    // The empty especie of this entry is expected back as NULL in the saved row, following the
    // Oracle rule that an empty string is null.
    db.run(registra, {n("1"), n("2024-03-08 08:00:00"), n("79"), n(""), n("125"), n("Histórico")});

    // No transaction is open, so this error undoes only its own call. The entries registered
    // before it are still there for grava_inconsistencia to save.
    const std::string error =
        db.tryRun("CALL kevra_fis.pkg_inconsistencia_contabil__verifica_inconsistencia()");
    EXPECT_NE(error.find("ORA-20100: CTB_ONLINE - Contabilização online com inconsistências."), std::string::npos)
        << error;

    db.run("CALL kevra_fis.pkg_inconsistencia_contabil__grava_inconsistencia()");
    EXPECT_EQ(db.query("SELECT chave, especie, documento, descricao_erro"
                       " FROM kevra_fis.inconsistencia_contabilizacao"),
              (Rows {{n("77"), n("NF"), n("123"), n("Conta inexistente")},
                     {n("78"), n("NF"), n("124"), n("Centro de custo")},
                     {n("79"), n(nullptr), n("125"), n("Histórico")}}));

    // Clears what was registered but not what was saved, so the saved rows are deleted separately
    // to leave the table empty.
    db.run("CALL kevra_fis.pkg_inconsistencia_contabil__zera_inconsistencia()");
    EXPECT_EQ(db.tryRun("CALL kevra_fis.pkg_inconsistencia_contabil__verifica_inconsistencia()"), "");
    db.run("DELETE FROM kevra_fis.inconsistencia_contabilizacao");
}

TEST_F(PgHostObjects, LoginsGetTheTablesOnlyThroughKevraUser)
{
    const std::string login = "kevra_pg_login_" + std::to_string(getpid());
    const std::string password = "senha-" + std::to_string(getpid()) + "-de-teste";
    Connection admin(s_database);
    // The verifier is computed on the client, so CREATE ROLE carries a SCRAM-SHA-256 string
    // instead of the password. PQencryptPasswordConn allocates it, hence the copy into a
    // std::string and the PQfreemem.
    char *verifier = PQencryptPasswordConn(admin.handle(), password.c_str(), login.c_str(), "scram-sha-256");
    ASSERT_NE(verifier, nullptr) << PQerrorMessage(admin.handle());
    const std::string scram = verifier;
    PQfreemem(verifier);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    ASSERT_EQ(scram.rfind("SCRAM-SHA-256$", 0), 0u);
    admin.run("DROP ROLE IF EXISTS " + login);
    // NOINHERIT makes the difference tested below: the login is a member of kevra_user but has
    // none of its rights until it runs SET ROLE. With INHERIT the first select would succeed.
    admin.run("CREATE ROLE " + login + " LOGIN NOINHERIT PASSWORD '" + scram + "'");
    admin.run("GRANT kevra_user TO " + login);
    // Needed because PUBLIC has no CONNECT on a host database; without this grant even the right
    // password would be refused.
    admin.run("GRANT CONNECT ON DATABASE " + s_database + " TO " + login);

    // Also shows that the server really checks passwords. If it let everybody in, the successful
    // login below would prove nothing.
    PGconn *wrong = Connection::open(s_database, login, "outra senha");
    EXPECT_NE(PQstatus(wrong), CONNECTION_OK);
    PQfinish(wrong);
    {
        Connection user(s_database, login, password);
        ASSERT_EQ(PQstatus(user.handle()), CONNECTION_OK);
        EXPECT_NE(user.tryRun("SELECT count(*) FROM kevra_pcp.inventario").find("permission denied"),
                  std::string::npos);
        user.run("SET ROLE kevra_user");
        EXPECT_EQ(user.value("SELECT count(*) FROM kevra_pcp.inventario"), n("3"));
        // After SET ROLE, current_user would be kevra_user, but the application's user has to
        // remain the login.
        EXPECT_EQ(user.value("SELECT kevra_gw.usuario()"), Cell(upper(login)));
    }
    // The CONNECT grant refers to the role, and DROP ROLE refuses a role that is still referenced.
    // DROP OWNED removes such grants first. The block above has already closed the login's
    // session.
    admin.run("DROP OWNED BY " + login);
    admin.run("DROP ROLE " + login);
}

// The login init-db made is a role of the server with a scram-sha-256
// verifier, that logs in with its password and reaches the tables only
// after the gateway enabled KEVRA_USER.
TEST_F(PgHostObjects, InitDbLoginIsAServerRole)
{
    Connection admin(s_database);
    // Reading pg_authid takes a superuser, so the URI must name one. The 14 characters are the
    // length of "SCRAM-SHA-256$", enough to see the kind of verifier.
    EXPECT_EQ(admin.query("SELECT rolcanlogin::text, left(rolpassword, 14) FROM pg_authid WHERE lower(rolname) = $1",
                          {n(kLogin.c_str())}),
              (Rows {{n("true"), n("SCRAM-SHA-256$")}}));
    PGconn *wrong = Connection::open(s_database, kLogin, "outra senha");
    EXPECT_NE(PQstatus(wrong), CONNECTION_OK);
    PQfinish(wrong);

    db::Session session(QStringLiteral("Login"));
    db::Handle handle = openGateway(session, true);
    EXPECT_EQ(db::execute(handle, QStringLiteral("select count(*) n from kevra_pcp.inventario")).rows.at(0).at(0).toDouble(), 3.0);
    EXPECT_EQ(db::execute(handle, QStringLiteral("select user u from dual")).rows.at(0).at(0).toString(), upper(kLogin).c_str());
    session.closeHandle(handle);
}

// The plant's login alone, from any client (here libpq, as psql is), does
// not reach the role's rights: every way round the role password fails, and
// the rights are still closed afterwards.
TEST_F(PgHostObjects, PlantLoginAloneNeverGetsTheRolesRights)
{
    // A combined role a session with both passwords made: a name to try.
    const QString other = QStringLiteral("kevra_pg_consulta_%1").arg(getpid());
    {
        db::Session session(QStringLiteral("Combined"));
        db::Handle admin = openGateway(session, false);
        db::createRole(admin, other, QStringLiteral("OUTRASENHA0123456789"), db::HashCost::Minimal);
        db::Handle login = openGateway(session, true);
        // Enabling two roles in one SET ROLE makes the gateway use a combined server role, since
        // PostgreSQL has only one current role at a time. That role is still there after the
        // sessions close, which gives the cases below a real name to try.
        db::execute(login, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\", %2 IDENTIFIED BY OUTRASENHA0123456789")
                               .arg(kRolePassword, other));
        session.closeHandle(login);
        session.closeHandle(admin);
    }
    Connection admin(s_database);
    // The backslashes keep the underscores literal, as LIKE would otherwise match any character
    // there. The highest oid picks the combined role created last, should the server hold others.
    const Cell combined = admin.value("SELECT rolname FROM pg_roles WHERE rolname LIKE 'kevra\\_gw\\_set\\_%' ORDER BY oid DESC LIMIT 1");
    ASSERT_TRUE(combined.has_value());

    struct Case
    {
        const char *name;
        std::string sql;
    };
    // The cases that call role_gate open a transaction and run SET ROLE inside it, the same
    // sequence that succeeds with the right password in
    // RolePasswordOpensTheRoleForThatSessionOnly. What makes them fail is the password argument
    // alone, not a missing transaction.
    const Case tricks[] = {
        {"set role", "SET ROLE kevra_user"},
        {"set role of the combined role", "SET ROLE " + *combined},
        {"session authorization", "SET SESSION AUTHORIZATION kevra_user"},
        {"gate with a wrong password", "BEGIN; SELECT kevra_gw.role_gate(ARRAY['kevra_user'], ARRAY['ERRADA']); SET ROLE kevra_user"},
        {"gate without password", "BEGIN; SELECT kevra_gw.role_gate(ARRAY['kevra_user'], ARRAY[NULL]); SET ROLE kevra_user"},
        {"gate with fewer passwords", "BEGIN; SELECT kevra_gw.role_gate(ARRAY['kevra_user', 'kevra_user'], ARRAY['x']); SET ROLE kevra_user"},
        {"old combined role function", "SELECT kevra_gw.role_set(ARRAY['kevra_user', '" + upper(kLogin) + "'])"},
        {"own grant", "INSERT INTO kevra_gw.gw_grant (role, login) VALUES ('KEVRA_USER', '" + upper(kLogin) + "')"},
        {"own password hash", "UPDATE kevra_gw.gw_role SET password_hash = 'sha256-chain$1$00$00'"},
        {"a gate row of its own", "INSERT INTO kevra_gw.gw_gate (role, login) VALUES ('kevra_user', '" + kLogin + "')"},
        {"grant to itself", "GRANT kevra_user TO " + kLogin},
    };
    for (const Case &trick : tricks) {
        // Each case gets a new session, so nothing an earlier one set or left open can influence
        // it.
        Connection user(s_database, kLogin, kPassword);
        ASSERT_EQ(PQstatus(user.handle()), CONNECTION_OK);
        EXPECT_NE(user.tryRun(trick.sql), "") << trick.name;
        // A case that began with BEGIN is now in an aborted transaction, where every statement
        // fails. Without the rollback the two checks below would pass for that reason and say
        // nothing about rights.
        if (PQtransactionStatus(user.handle()) != PQTRANS_IDLE)
            user.tryRun("ROLLBACK");
        EXPECT_NE(user.tryRun("SELECT count(*) FROM kevra_pcp.lote_entrada"), "") << trick.name;
        EXPECT_NE(user.tryRun("UPDATE kevra_pcp.lote_entrada SET peso = 0"), "") << trick.name;
    }
    // No login is left a member of a gateway role, combined or not.
    EXPECT_EQ(admin.value("SELECT count(*) FROM pg_auth_members a JOIN pg_roles m ON m.oid = a.member"
                          " WHERE m.rolcanlogin AND a.roleid IN (SELECT oid FROM pg_roles WHERE rolname = 'kevra_user'"
                          " OR rolname LIKE 'kevra\\_gw\\_set\\_%')"),
              n("0"));
    // The role made for this test leaves the gateway's catalog again. Its name is passed in upper
    // case because gw_role stores names that way.
    admin.run("DELETE FROM kevra_gw.gw_role WHERE name = $1", {Cell(other.toUpper().toStdString())});
}

// With the role password the server itself lets the session in, for that
// session only: another session of the same login, during and after, still
// cannot take the role; the session keeps the plant's login as USER.
TEST_F(PgHostObjects, RolePasswordOpensTheRoleForThatSessionOnly)
{
    Connection enabled(s_database, kLogin, kPassword), other(s_database, kLogin, kPassword);
    // The gate and SET ROLE share one transaction. The gate opens the way only until that
    // transaction ends, while the role, once set, stays with the session after the commit.
    enabled.run("BEGIN");
    // The gate returns the name of the server role to set, in lower case, though it was asked for
    // in upper case.
    EXPECT_EQ(enabled.value("SELECT kevra_gw.role_gate(ARRAY['KEVRA_USER'], ARRAY[$1])", {Cell(kRolePassword.toStdString())}),
              n("kevra_user"));
    enabled.run("SET ROLE kevra_user");
    EXPECT_NE(other.tryRun("SET ROLE kevra_user"), "") << "while the gate's transaction is open";
    enabled.run("COMMIT");
    EXPECT_NE(other.tryRun("SET ROLE kevra_user"), "") << "after it committed";
    EXPECT_NE(other.tryRun("SELECT count(*) FROM kevra_pcp.lote_entrada"), "");
    // The 10 boxes of the fixture, read after the commit: the session still has the role although
    // the gate is closed.
    EXPECT_EQ(enabled.value("SELECT count(*) FROM kevra_pcp.lote_entrada"), n("10"));
    EXPECT_EQ(enabled.value("SELECT kevra_gw.usuario()"), Cell(upper(kLogin)));
    // The role's rights do not include the hashes.
    EXPECT_NE(enabled.tryRun("SELECT password_hash FROM kevra_gw.gw_role"), "");
    // The gate taken alone, committed on its own, leaves nothing behind.
    EXPECT_EQ(other.value("SELECT kevra_gw.role_gate(ARRAY['KEVRA_USER'], ARRAY[$1])", {Cell(kRolePassword.toStdString())}),
              n("kevra_user"));
    // The call above ran outside a transaction block and so committed by itself. The right
    // password was given, yet the SET ROLE that follows comes too late.
    EXPECT_NE(other.tryRun("SET ROLE kevra_user"), "");
}

// Revoking the role from the login (its row of kevra_gw.gw_grant) holds
// from the login's next SET ROLE; a session that has the role keeps it.
TEST_F(PgHostObjects, RevokedRoleIsRefusedAtTheNextSetRole)
{
    db::Session session(QStringLiteral("Revoke"));
    db::Handle before = openGateway(session, true);
    Connection admin(s_database);
    // Only the catalog row is deleted; no statement revokes anything on the server. The refusal
    // below therefore has to come from the gate reading gw_grant.
    admin.run("DELETE FROM kevra_gw.gw_grant WHERE role = 'KEVRA_USER' AND login = $1", {Cell(upper(kLogin))});
    db::Handle after = session.openHandle(
        s_scratch->uri(), host::loginParams(host::Login {QString::fromStdString(kLogin), QString::fromStdString(kPassword)}));
    try {
        db::execute(after, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"").arg(kRolePassword));
        ADD_FAILURE() << "a revoked role was enabled";
    } catch (const db::DatabaseError &e) {
        // ORA-01924 is Oracle's error for a role that isn't granted or doesn't exist, which
        // programs written for Oracle expect here.
        EXPECT_EQ(e.oraCode(), 1924) << e.what();
    }
    EXPECT_EQ(db::execute(before, QStringLiteral("select count(*) n from kevra_pcp.inventario")).rows.at(0).at(0).toDouble(), 3.0);
    // Other tests enable the role with the same login, so the row must return. The refused session
    // is then used again, showing that the failed attempt didn't leave it unusable and that no new
    // login is needed.
    admin.run("INSERT INTO kevra_gw.gw_grant (role, login) VALUES ('KEVRA_USER', $1)", {Cell(upper(kLogin))});
    db::execute(after, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"").arg(kRolePassword));
    EXPECT_EQ(db::execute(after, QStringLiteral("select count(*) n from kevra_pcp.inventario")).rows.at(0).at(0).toDouble(), 3.0);
    session.closeHandle(before);
    session.closeHandle(after);
}

// The role password's hash is read by the administrator that installed the
// catalog only: not by a login, with or without the role, nor through the
// gateway.
TEST_F(PgHostObjects, RolePasswordHashesAreTheAdministratorsOnly)
{
    Connection user(s_database, kLogin, kPassword);
    // This session has only logged in, without the role; the session with the role follows through
    // the gateway. The message is checked so that a misspelt table name can't pass as a refusal.
    for (const char *table : {"gw_role", "gw_grant", "gw_login", "gw_gate"})
        EXPECT_NE(user.tryRun(std::string("SELECT * FROM kevra_gw.") + table).find("permission denied"), std::string::npos) << table;
    db::Session session(QStringLiteral("Hashes"));
    db::Handle handle = openGateway(session, true);
    try {
        db::execute(handle, QStringLiteral("select password_hash from kevra_gw.gw_role"));
        ADD_FAILURE() << "the hashes were read through the gateway";
    } catch (const db::DatabaseError &e) {
        // Either answer keeps the hashes closed: ORA-01031 is insufficient privileges and
        // ORA-00942 is a table that doesn't exist for the user.
        EXPECT_TRUE(e.oraCode() == 1031 || e.oraCode() == 942) << e.what();
    }
    session.closeHandle(handle);
    Connection admin(s_database);
    // The administrator can read the column, so the refusals above are about rights and not about
    // a missing column. The 13 characters are the length of "sha256-chain$".
    EXPECT_EQ(admin.value("SELECT left(password_hash, 13) FROM kevra_gw.gw_role WHERE name = 'KEVRA_USER'"), n("sha256-chain$"));
}

// Two plants on one server: each database is open to its own logins only,
// so the second plant's login cannot even connect to the first's.
TEST_F(PgHostObjects, SecondPlantsLoginCannotConnect)
{
    testenv::PgScratchDatabase second;
    const std::string login = "kevra_pg_segunda_" + std::to_string(getpid());
    const std::string password = "senha-da-segunda-planta";
    host::createHostDatabase(second.uri(), host::HostDatabaseSetup {host::Login {QString::fromStdString(login), QString::fromStdString(password)},
                                                                    QStringLiteral("SEGUNDAPLANTA0123456789ABCDEF"), db::HashCost::Minimal});
    {
        // The login must work in its own database first; otherwise the refusals below could come
        // from a wrong password.
        Connection own(second.name().toStdString(), login, password);
        EXPECT_EQ(PQstatus(own.handle()), CONNECTION_OK);
    }
    // The message matters as much as the failure. "permission denied for database" is raised after
    // the password was accepted, so it shows that the CONNECT right is what stops the login. It is
    // copied before PQfinish because the text belongs to the connection.
    const auto refused = [](const std::string &database, const std::string &user, const std::string &pw) {
        PGconn *conn = Connection::open(database, user, pw);
        const bool ok = PQstatus(conn) == CONNECTION_OK;
        const std::string message = PQerrorMessage(conn);
        PQfinish(conn);
        EXPECT_FALSE(ok) << user << " reached " << database;
        EXPECT_NE(message.find("permission denied for database"), std::string::npos) << message;
    };
    refused(s_database, login, password);
    // The same check the other way round: the first plant's login must not reach the second
    // database either.
    refused(second.name().toStdString(), kLogin, kPassword);
    Connection admin(s_database);
    // A new PostgreSQL database grants CONNECT to PUBLIC by default, which would let in every
    // login of the server.
    EXPECT_EQ(admin.value("SELECT has_database_privilege('public', current_database(), 'CONNECT')::text"), n("false"));
    Connection secondAdmin(second.name().toStdString());
    // Run in the second database because DROP OWNED handles only the current database and shared
    // objects. Roles belong to the whole server, so this login has to be dropped explicitly.
    secondAdmin.run("DROP OWNED BY " + login);
    secondAdmin.run("DROP ROLE " + login);
}

} // namespace

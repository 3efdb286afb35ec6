/*
 * Builds a throw-away database for a test and reads statement results back as text. open() notes
 * the server and runs one of two builders, which fill the same small tables and routines and leave
 * an open handle, its path and, on PostgreSQL, the login in the members. Helpers and tests work
 * through that handle until close() gives it back. The fixtures tie this to GoogleTest's SetUp and
 * TearDown, and the query fixture adds a database component on the same handle. A change to one
 * builder needs its match in the other, as tests mostly expect one result from both servers.
 */
#include "db_fixture.h"

#include "core/datetime.h"
#include "db/errors.h"
#include "pgscratch.h"

#include <cmath>

// GoogleTest makes this text part of the test's name, so it must differ for each server and hold
// only letters, digits or underscores.
std::string serverName(const ::testing::TestParamInfo<Server> &info)
{
    return info.param == Server::SQLite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase() = default;

TestDatabase::~TestDatabase()
{
    // After a TearDown the handle is null and m_pg is empty, so this call then does nothing; it
    // acts when the object goes away with a database still open.
    close();
}

QStringList TestDatabase::loginParams(const QString &path, const QString &password)
{
    // The user is in lower case although openSqlite() creates it in capitals, so the login relies
    // on user names matching in any case.
    return {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=teste"), QStringLiteral("PASSWORD=") + password};
}

// False means that there is no PostgreSQL server. The builders report trouble through ASSERT_TRUE,
// which records a failure and returns from the builder, so true says that a server was chosen, not
// that the build succeeded.
bool TestDatabase::open(Server server)
{
    m_server = server;
    if (server == Server::SQLite) {
        openSqlite();
        return true;
    }
    if (!testenv::PgScratchDatabase::available())
        return false;
    openPostgres();
    return true;
}

void TestDatabase::close()
{
    // The connection ends before the scratch database object it belongs to is released. Clearing
    // both members lets close() run twice.
    if (m_handle)
        db::Session::defaultSession().closeHandle(m_handle);
    m_handle = nullptr;
    m_pg.reset();
}

void TestDatabase::openSqlite()
{
    // QTemporaryDir does not throw when it cannot create its directory, so this is tested before a
    // path is built in it. ASSERT_TRUE needs a function that returns void.
    ASSERT_TRUE(m_dir.isValid());
    m_path = m_dir.filePath(QStringLiteral("host.db"));
    // The password must equal the default of loginParams(), because the next line logs in with it.
    db::createDatabaseFile(m_path, QStringLiteral("TESTE"), QStringLiteral("senha"), db::HashCost::Minimal);
    m_handle = db::Session::defaultSession().openHandle(m_path, loginParams(m_path));
    // a throw-away file needs no durability
    db::executeNative(m_handle, QStringLiteral("PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY"));
    // This is SQLite's own SQL, so the schema is part of the table name: KEVRA_MAT.ALMOXARIFADO in
    // a test is KEVRA_MAT__ALMOXARIFADO here. Dates are day numbers, so 45001.5 is 2023-03-16
    // 12:00 and 45021.999988425926 is one second before midnight at the end of 2023-04-05.
    db::executeNative(m_handle, QStringLiteral(R"(
        CREATE TABLE KEVRA_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO NUMBER PRIMARY KEY, NOME VARCHAR2(40));
        CREATE TABLE KEVRA_PCP__INVENTARIO (ID_INVENTARIO NUMBER PRIMARY KEY, DATA DATE, DATA_BASE_ESTOQUE DATE,
            DATA_FIM_CONTAGEM DATE, SITUACAO NUMBER, CODIGO_ALMOXARIFADO NUMBER, DATA_INICIO_CONTAGEM DATE);
        CREATE TABLE KEVRA__KEVRA_SESSION (name VARCHAR2(60), c_value VARCHAR2(200), n_value NUMBER);
        CREATE TABLE KEVRA_FIS__EMPRESA (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(60));
        -- groups with a unique code and a name two of them share; items, one without a group
        CREATE TABLE KEVRA_MAT__GRUPO (ID INTEGER PRIMARY KEY, CODIGO VARCHAR2(10) NOT NULL UNIQUE, NOME VARCHAR2(20));
        CREATE TABLE KEVRA_MAT__ITEM (GRUPO NUMBER, PESO NUMBER);
        INSERT INTO KEVRA_MAT__GRUPO VALUES (1, 'A', 'x'), (2, 'B', 'x'), (3, 'C', NULL);
        INSERT INTO KEVRA_MAT__ITEM VALUES (1, 1), (1, 2), (2, 5), (9, 7), (3, 1);
        INSERT INTO KEVRA_MAT__ALMOXARIFADO VALUES (1, 'Câmara Fria'), (2, NULL);
        -- 45000 = 2023-03-15; 0.5 = 12:00
        INSERT INTO KEVRA_PCP__INVENTARIO VALUES (10, 45000, 44999.75, 45001.5, 0, 1, 45001), (11, 45010.25, NULL, NULL, 3, 2, NULL),
            (12, 45020, NULL, 45021.999988425926, NULL, 1, NULL);
        INSERT INTO KEVRA_FIS__EMPRESA VALUES (1, 'Frigorífico São João');
        INSERT INTO KEVRA__KEVRA_SESSION VALUES ('*BDE*USER NAME', 'teste', 3), ('*BDE*LANGUAGE', '2', 1),
            ('*bde*OUTRO', 'x', 4), ('*BDE*DEFAULT COMPANY', '1', 2);
    )"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), QStringLiteral("FUNCTION"), {},
                      QStringLiteral("SELECT gw_session_get('EMPRESA')"));
    // The value is stored first and tested second, so a negative argument raises the error after
    // the routine has already done something. For other values the CASE has no branch and gives
    // NULL.
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), QStringLiteral("PROCEDURE"), {QStringLiteral("empresa")},
                      QStringLiteral("SELECT gw_session_set('EMPRESA', :empresa); SELECT CASE WHEN :empresa < 0 THEN gw_raise(20001, 'Empresa inválida') END"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.SET_NLS_PARAMETERS"), QStringLiteral("PROCEDURE"), {},
                      QStringLiteral("SELECT gw_session_set('NLS_DATE_FORMAT', 'DD/MM/YYYY')"));
    // "ORA-00001: " is 11 characters long, so substr from 12 turns "ORA-00001: chave" into "Erro:
    // chave". A text with FALHA in it raises an error instead.
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"), QStringLiteral("FUNCTION"), {QStringLiteral("texto")},
                      QStringLiteral("SELECT CASE WHEN :texto LIKE '%FALHA%' THEN gw_raise(20001, 'Mensagem indisponível') "
                                     "ELSE 'Erro: ' || substr(:texto, 12) END"));
    // With id 11 and modo 0 this gives the rows 11 and 12, each with peso 2.5.
    db::createRoutine(m_handle, QStringLiteral("KEVRA_PCP.PKG_INVENTARIO.SALDO"), QStringLiteral("TABLE"),
                      {QStringLiteral("id"), QStringLiteral("modo")},
                      QStringLiteral("SELECT ID_INVENTARIO AS id_inventario, DATA AS data_saldo, :modo + 2.5 AS peso "
                                     "FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO >= :id"));
}

// The same tables, rows and routines written for PostgreSQL; the session
// table is private to each session, as the host declares it.
void TestDatabase::openPostgres()
{
    m_pg = std::make_unique<testenv::PgScratchDatabase>();
    db::Session &session = db::Session::defaultSession();
    db::Handle admin = session.openHandle(m_pg->uri(), {});
    // The script below creates SQL functions that call kevra_gw, and PostgreSQL checks the body of
    // such a function when it is created, so the catalog goes in first.
    db::installCatalog(admin);
    // A package routine has its package in its name here, as pkg_kevra__get_empresa, since
    // PostgreSQL has no packages. The grants stand last because ON ALL TABLES covers just the
    // tables that exist at that moment, and the tests log in as a user who does not own them.
    ASSERT_TRUE(m_pg->run(QStringLiteral(R"(
        CREATE SCHEMA kevra; CREATE SCHEMA kevra_mat; CREATE SCHEMA kevra_pcp; CREATE SCHEMA kevra_fis;
        CREATE TABLE kevra_mat.almoxarifado (codigo_almoxarifado numeric PRIMARY KEY, nome varchar(40));
        CREATE TABLE kevra_pcp.inventario (id_inventario numeric PRIMARY KEY, data timestamp(0), data_base_estoque timestamp(0),
            data_fim_contagem timestamp(0), situacao numeric, codigo_almoxarifado numeric, data_inicio_contagem timestamp(0));
        CREATE TABLE kevra.kevra_session (name varchar(60), c_value varchar(200), n_value numeric);
        CREATE TABLE kevra_fis.empresa (codigo_empresa numeric PRIMARY KEY, razao_social varchar(60));
        CREATE TABLE kevra_mat.grupo (id numeric PRIMARY KEY, codigo varchar(10) NOT NULL UNIQUE, nome varchar(20));
        CREATE TABLE kevra_mat.item (grupo numeric, peso numeric);
        INSERT INTO kevra_mat.grupo VALUES (1, 'A', 'x'), (2, 'B', 'x'), (3, 'C', NULL);
        INSERT INTO kevra_mat.item VALUES (1, 1), (1, 2), (2, 5), (9, 7), (3, 1);
        INSERT INTO kevra_mat.almoxarifado VALUES (1, 'Câmara Fria'), (2, NULL);
        INSERT INTO kevra_pcp.inventario VALUES (10, '2023-03-15', '2023-03-14 18:00', '2023-03-16 12:00', 0, 1, '2023-03-16'),
            (11, '2023-03-25 06:00', NULL, NULL, 3, 2, NULL), (12, '2023-04-04', NULL, '2023-04-05 23:59:59', NULL, 1, NULL);
        INSERT INTO kevra_fis.empresa VALUES (1, 'Frigorífico São João');
        CREATE FUNCTION kevra.pkg_kevra__get_empresa() RETURNS numeric LANGUAGE sql STABLE
            AS $$ SELECT kevra_gw.get_variable('EMPRESA')::numeric $$;
        CREATE PROCEDURE kevra.pkg_kevra__set_empresa(empresa numeric) LANGUAGE plpgsql
            AS $$ BEGIN PERFORM kevra_gw.set_variable('EMPRESA', empresa::text);
               IF empresa < 0 THEN PERFORM kevra_gw.raise_application_error(20001, 'Empresa inválida'); END IF; END $$;
        CREATE PROCEDURE kevra.set_nls_parameters() LANGUAGE plpgsql
            AS $$ BEGIN PERFORM kevra_gw.set_variable('NLS_DATE_FORMAT', 'DD/MM/YYYY'); END $$;
        CREATE FUNCTION kevra.pkg_erro__mensagem_erro(texto text) RETURNS text LANGUAGE plpgsql
            AS $$ BEGIN IF texto LIKE '%FALHA%' THEN PERFORM kevra_gw.raise_application_error(20001, 'Mensagem indisponível'); END IF;
               RETURN 'Erro: ' || substr(texto, 12); END $$;
        CREATE FUNCTION kevra_pcp.pkg_inventario__saldo(id numeric, modo numeric)
            RETURNS TABLE (id_inventario numeric, data_saldo timestamp(0), peso numeric) LANGUAGE sql STABLE
            AS $$ SELECT i.id_inventario, i.data, modo + 2.5 FROM kevra_pcp.inventario i WHERE i.id_inventario >= id $$;
        GRANT USAGE ON SCHEMA kevra, kevra_mat, kevra_pcp, kevra_fis TO PUBLIC;
        GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA kevra, kevra_mat, kevra_pcp, kevra_fis TO PUBLIC;
    )")));
    // PostgreSQL's roles belong to the whole server, not to one database, so test processes
    // running side by side each need a login name of their own.
    m_login = testenv::PgScratchDatabase::processLoginName(QStringLiteral("TESTE"));
    db::createUser(admin, m_login, QStringLiteral("S3nha-Forte#1"), db::HashCost::Minimal);
    db::declareSessionTable(admin, QStringLiteral("KEVRA.KEVRA_SESSION"));
    session.closeHandle(admin);
    m_path = m_pg->uriWithoutUser();
    m_handle = session.openHandle(m_path, {QStringLiteral("USER NAME=") + m_login, QStringLiteral("PASSWORD=S3nha-Forte#1")});
    // These rows go in through the test's own session: written by admin above, they would stay
    // private to that session and not be seen here.
    db::execute(m_handle, QStringLiteral("INSERT INTO KEVRA.KEVRA_SESSION (NAME, C_VALUE, N_VALUE) "
                                         "SELECT '*BDE*USER NAME', 'teste', 3 FROM DUAL UNION ALL SELECT '*BDE*LANGUAGE', '2', 1 FROM DUAL "
                                         "UNION ALL SELECT '*bde*OUTRO', 'x', 4 FROM DUAL UNION ALL SELECT '*BDE*DEFAULT COMPANY', '1', 2 FROM DUAL"));
}

void TestDatabase::setClockOffset(double days)
{
    if (m_server == Server::SQLite) {
        db::setServerClockOffset(m_handle, days);
        return;
    }
    // A second session, the administrator's, writes the offset, yet it has to show in the session
    // that m_handle already holds, where the tests read it.
    db::Session &session = db::Session::defaultSession();
    db::Handle admin = session.openHandle(m_pg->uri(), {});
    db::setServerClockOffset(admin, days);
    session.closeHandle(admin);
}

void DbFixture::SetUp()
{
    open(Server::SQLite);
}

void DbFixture::TearDown()
{
    close();
}

void QueryFixture::SetUp()
{
    DbFixture::SetUp();
    m_database = std::make_unique<db::TDatabase>();
    m_database->setDatabaseName(QStringLiteral("Data_Base"));
    m_database->setHandle(m_handle);
    m_query.setDatabaseName(QStringLiteral("DATA_BASE"));
}

void QueryFixture::TearDown()
{
    // This undoes SetUp() in reverse: the query uses the component and the component holds
    // m_handle, so the handle is closed last.
    m_query.close();
    m_database.reset();
    DbFixture::TearDown();
}

void ServerFixture::SetUp()
{
    // A skip here keeps the test body from running, but TearDown() still runs and meets a null
    // handle.
    if (!open(GetParam()))
        GTEST_SKIP() << "no PostgreSQL server (run under scripts/with-pg-cluster)";
}

void ServerFixture::TearDown()
{
    close();
}

QString TestDatabase::cellText(const db::ResultSet &result, size_t row, size_t column)
{
    const QVariant v = result.rows.at(row).at(column);
    // NULL is tested first because an invalid QVariant converts to 0 and would pass for a number
    // or a date.
    if (!v.isValid())
        return QStringLiteral("<null>");
    // A date arrives as a plain double, so the column's type, not the value's, tells it from a
    // number.
    if (result.columns.at(column).type == db::FieldType::DateTime)
        return core::toQDateTime(v.toDouble()).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Twelve significant digits hide binary rounding noise, and whole numbers show no decimals:
    // 5.0 gives "5".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 12);
    return v.toString();
}

QStringList TestDatabase::firstRow(const QString &sql, const std::vector<db::BindValue> &binds)
{
    const db::ResultSet result = db::execute(m_handle, sql, binds);
    QStringList out;
    // An update or insert has no rows either, so tests of such statements expect this marker.
    if (result.rows.empty())
        return {QStringLiteral("<no rows>")};
    for (size_t i = 0; i < result.columns.size(); ++i)
        out << cellText(result, 0, i);
    return out;
}

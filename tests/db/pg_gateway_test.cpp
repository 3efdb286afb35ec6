// The gateway on a PostgreSQL server: logins, values and their types,
// errors in Oracle's words, session-private tables, read snapshots, roles,
// lock waits, atomic blocks and the catalog. Each test gets a fresh
// database; without a server (scripts/with-pg-cluster) they are skipped.

#include "core/datetime.h"
#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/session.h"
#include "pgscratch.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

const QString kUser = testenv::PgScratchDatabase::processLoginName(QStringLiteral("TESTE"));
const QString kPassword = QStringLiteral("S3nha-Forte#1");
const QString kRolePassword = QStringLiteral("ROLEPASSWORD1234567890ABCDEFG");

QStringList login(const QString &user, const QString &password)
{
    return {QStringLiteral("USER NAME=") + user, QStringLiteral("PASSWORD=") + password};
}

// The error a call raises; fails the test when it raises none.
db::DatabaseError errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const db::DatabaseError &e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return db::DatabaseError(0, QString());
}

class PgGatewayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testenv::PgScratchDatabase::available())
            GTEST_SKIP() << "no PostgreSQL server (run under scripts/with-pg-cluster)";
        m_db = std::make_unique<testenv::PgScratchDatabase>();
        m_admin = session.openHandle(m_db->uri(), {});
        db::installCatalog(m_admin);
        // A helper that counts a table's rows as the calling session sees
        // them, callable from any statement of the dialect.
        ASSERT_TRUE(m_db->run(QStringLiteral(
            "CREATE FUNCTION public.rows_of(t text) RETURNS bigint LANGUAGE plpgsql AS "
            "$$ DECLARE n bigint; BEGIN EXECUTE 'SELECT count(*) FROM ' || t INTO n; RETURN n; END $$;"
            "CREATE FUNCTION public.role_now() RETURNS text LANGUAGE sql AS $$ SELECT current_user::text $$;"
            "CREATE TABLE public.item (id integer PRIMARY KEY, name text NOT NULL, weight numeric);"
            "CREATE TABLE public.part (id integer PRIMARY KEY, item_id integer REFERENCES public.item (id));"
            "INSERT INTO public.item VALUES (1, 'first', 1.5), (2, 'second', NULL);"
            "INSERT INTO public.part VALUES (10, 1);"
            "GRANT SELECT, INSERT, UPDATE, DELETE ON public.item, public.part TO PUBLIC")));
    }

    db::Handle openUser(const QString &password = kPassword)
    {
        return session.openHandle(m_db->uriWithoutUser(), login(kUser, password));
    }

    void createLogin()
    {
        db::createRole(m_admin, QStringLiteral("KEVRA_USER"), kRolePassword, db::HashCost::Minimal);
        db::createUser(m_admin, kUser, kPassword);
    }

    // Whether the translator writes PostgreSQL text already (binds as $n).
    bool generatorWritesPostgreSql(db::Handle h)
    {
        return db::translate(h, QStringLiteral("select :x x from dual")).contains(QLatin1String("$1"));
    }

    qlonglong rowsOf(db::Handle h, const QString &table)
    {
        const db::ResultSet r = db::execute(h, QStringLiteral("select rows_of('%1') n from dual").arg(table));
        EXPECT_EQ(r.rows.size(), 1u);
        return r.rows.empty() ? -1 : qlonglong(r.rows[0][0].toDouble());
    }

    // The session closes its handles before the database goes.
    std::unique_ptr<testenv::PgScratchDatabase> m_db;
    db::Session session {QStringLiteral("pg")};
    db::Handle m_admin = nullptr;
};

// Logins: only a wrong login is ORA-01017, and no message shows a password.
TEST_F(PgGatewayTest, LoginsAreCheckedByTheServer)
{
    createLogin();
    QUrl withPassword(m_db->uriWithoutUser());
    withPassword.setUserName(kUser.toLower());
    withPassword.setPassword(kPassword);
    QUrl noServer(m_db->uriWithoutUser());
    QUrlQuery query(noServer);
    query.removeAllQueryItems(QStringLiteral("host"));
    query.addQueryItem(QStringLiteral("host"), QStringLiteral("/nonexistent-kevra-socket-dir"));
    noServer.setQuery(query);
    QUrl otherDatabase(m_db->uriWithoutUser());
    otherDatabase.setPath(QStringLiteral("/kevra_no_such_database"));

    struct Case
    {
        const char *what;
        QString uri;
        QStringList params;
        int code; // 0: logs in
    };
    const Case cases[] = {
        {"right login", m_db->uriWithoutUser(), login(kUser, kPassword), 0},
        {"user name in any case", m_db->uriWithoutUser(), login(kUser.toLower(), kPassword), 0},
        {"wrong password", m_db->uriWithoutUser(), login(kUser, QStringLiteral("errada")), 1017},
        {"unknown user", m_db->uriWithoutUser(), login(QStringLiteral("NINGUEM"), kPassword), 1017},
        {"empty password", m_db->uriWithoutUser(), login(kUser, QString()), 1017},
        {"password inside the URI", withPassword.toString(QUrl::FullyEncoded), {}, 12162},
        {"unknown database", otherDatabase.toString(QUrl::FullyEncoded), login(kUser, kPassword), 12154},
        {"no server", noServer.toString(QUrl::FullyEncoded), login(kUser, kPassword), 12541},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.code == 0) {
            db::Handle h = session.openHandle(c.uri, c.params);
            EXPECT_EQ(db::userOf(h), kUser);
            EXPECT_TRUE(db::enabledRoles(h).isEmpty());
            session.closeHandle(h);
            continue;
        }
        const db::DatabaseError e = errorOf([&] { session.openHandle(c.uri, c.params); });
        EXPECT_EQ(e.oraCode(), c.code) << e.what();
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(kPassword)) << e.what();
    }
    // Without a login the URI's own user comes in through the password file.
    EXPECT_EQ(db::userOf(m_admin), QStringLiteral("KEVRA_ADMIN"));
}

// Values go to the server with their types and come back in the gateway's.
TEST_F(PgGatewayTest, ValuesKeepTheirTypes)
{
    db::ResultSet r = db::execute(m_admin, QStringLiteral("select 1 from dual"));
    ASSERT_TRUE(r.hasRows);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.columns[0].name, QStringLiteral("1"));
    EXPECT_EQ(r.columns[0].type, db::FieldType::Float);
    EXPECT_EQ(r.rows[0][0], QVariant(1.0));

    r = db::execute(m_admin, QStringLiteral("select 'a' || 'b' x, 1.5 n, rows_of('public.item') c from dual"));
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.columns[0].name, QStringLiteral("X"));
    EXPECT_EQ(r.columns[0].type, db::FieldType::String);
    EXPECT_EQ(r.rows[0][0], QVariant(QStringLiteral("ab")));
    EXPECT_EQ(r.columns[1].type, db::FieldType::Float);
    EXPECT_EQ(r.rows[0][1], QVariant(1.5));
    EXPECT_EQ(r.columns[2].type, db::FieldType::Float);
    EXPECT_EQ(r.rows[0][2], QVariant(2.0));

    // Server types: timestamp and date as days, boolean as a number.
    ASSERT_TRUE(m_db->run(QStringLiteral(
        "CREATE FUNCTION public.fixed_moment() RETURNS timestamp LANGUAGE sql AS $$ SELECT timestamp '2026-03-15 13:45:30.4' $$;"
        "CREATE FUNCTION public.fixed_day() RETURNS date LANGUAGE sql AS $$ SELECT date '1899-12-29' $$;"
        "CREATE FUNCTION public.yes() RETURNS boolean LANGUAGE sql AS $$ SELECT true $$;"
        "CREATE FUNCTION public.Quoted() RETURNS text LANGUAGE sql AS $$ SELECT NULL::text $$")));
    r = db::execute(m_admin, QStringLiteral("select fixed_moment() m, fixed_day() d, yes() b, quoted() from dual"));
    ASSERT_EQ(r.columns.size(), 4u);
    EXPECT_EQ(r.columns[0].type, db::FieldType::DateTime);
    EXPECT_DOUBLE_EQ(r.rows[0][0].toDouble(), core::encodeDateTime(2026, 3, 15, 13, 45, 30));
    EXPECT_EQ(r.columns[1].type, db::FieldType::DateTime);
    EXPECT_DOUBLE_EQ(r.rows[0][1].toDouble(), -1.0);
    EXPECT_EQ(r.columns[2].type, db::FieldType::Float);
    EXPECT_EQ(r.rows[0][2], QVariant(1.0));
    EXPECT_EQ(r.columns[3].type, db::FieldType::String);
    EXPECT_FALSE(r.rows[0][3].isValid());

    if (!generatorWritesPostgreSql(m_admin))
        GTEST_SKIP() << "binds wait for the PostgreSQL generator";
    const QDateTime when(QDate(2026, 3, 15), QTime(13, 45, 30));
    r = db::execute(m_admin, QStringLiteral("select :n n, :t t, :e e, :d d, :z z, :i i from dual"),
                    {{QStringLiteral("N"), 1234.5678}, {QStringLiteral("t"), QStringLiteral("Câmara Fria")}, {QStringLiteral(":E"), QString()}, {QStringLiteral("D"), when}, {QStringLiteral("Z"), QVariant()}, {QStringLiteral("I"), 7}});
    ASSERT_EQ(r.rows.size(), 1u);
    const db::Rows::Row row = r.rows[0];
    EXPECT_EQ(r.columns[0].type, db::FieldType::Float);
    EXPECT_EQ(row[0], QVariant(1234.5678));
    EXPECT_EQ(r.columns[1].type, db::FieldType::String);
    EXPECT_EQ(row[1], QVariant(QStringLiteral("Câmara Fria")));
    EXPECT_FALSE(row[2].isValid()); // the empty string is NULL
    EXPECT_EQ(r.columns[3].type, db::FieldType::DateTime);
    EXPECT_DOUBLE_EQ(row[3].toDouble(), core::fromQDateTime(when));
    EXPECT_FALSE(row[4].isValid());
    EXPECT_EQ(row[5], QVariant(7.0));
    // The same text again runs prepared, with the same results.
    for (int run = 0; run < 3; ++run) {
        const db::ResultSet again = db::execute(m_admin, QStringLiteral("select :n + 1 n from dual"), {{QStringLiteral("N"), double(run)}});
        EXPECT_EQ(again.rows[0][0], QVariant(double(run + 1)));
    }
}

// SYSDATE is the server clock with the gateway's offset, whole seconds.
TEST_F(PgGatewayTest, ServerClockFollowsTheOffset)
{
    const double before = std::floor(core::now() * 86400.0) / 86400.0;
    db::setServerClockOffset(m_admin, 2.5);
    const double clock = db::serverClock(m_admin);
    EXPECT_NEAR(clock - before, 2.5, 60.0 / 86400.0);
    EXPECT_DOUBLE_EQ(std::round(clock * 86400.0), clock * 86400.0);
    db::installCatalog(m_admin); // again: nothing lost, nothing doubled
    EXPECT_NEAR(db::serverClock(m_admin) - before, 2.5, 60.0 / 86400.0);
    db::setServerClockOffset(m_admin, 0);
    EXPECT_NEAR(db::serverClock(m_admin) - before, 0, 60.0 / 86400.0);
}

// Failures in Oracle's words, with neither statement text nor values.
TEST_F(PgGatewayTest, ErrorsAreMappedToOracleNumbers)
{
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE TABLE public.checked (v integer CHECK (v > 0), d timestamp)")));
    struct Case
    {
        const char *what;
        const char *sql;
        int code;
        const char *text; // nullptr: not compared
    };
    const Case cases[] = {
        {"unique", "INSERT INTO public.item VALUES (1, 'segredo-1', 0)", 1, "unique constraint (PUBLIC.ITEM_PKEY) violated"},
        {"not null", "INSERT INTO public.item VALUES (3, NULL, 0)", 1400, "cannot insert NULL into (\"PUBLIC\".\"ITEM\".\"NAME\")"},
        {"parent key", "INSERT INTO public.part VALUES (11, 99)", 2291, "integrity constraint (PUBLIC.PART_ITEM_ID_FKEY) violated - parent key not found"},
        {"child record", "DELETE FROM public.item WHERE id = 1", 2292, "integrity constraint (PUBLIC.PART_ITEM_ID_FKEY) violated - child record found"},
        {"check", "INSERT INTO public.checked VALUES (-5)", 2290, nullptr},
        {"missing table", "SELECT * FROM public.segredo", 942, "table or view does not exist"},
        {"missing schema", "SELECT * FROM segredo.tabela", 942, "table or view does not exist"},
        {"missing column", "SELECT segredo FROM public.item", 904, "\"SEGREDO\": invalid identifier"},
        {"missing function", "SELECT segredo(1)", 904, "\"SEGREDO\": invalid identifier"},
        {"syntax", "SELECT 1 FROM public.item segredo segredo", 933, "SQL command not properly ended"},
        {"invalid number", "SELECT 'segredo'::numeric", 1722, "invalid number"},
        {"invalid date", "SELECT 'segredo'::timestamp", 1861, nullptr},
        {"division by zero", "SELECT 1 / 0", 1476, "divisor is equal to zero"},
        {"time limit", "SET LOCAL statement_timeout = '50ms'; SELECT pg_sleep(5)", 1013, "user requested cancel of current operation: the statement's time limit was reached"},
        {"raised by a routine", "SELECT kevra_gw.raise_application_error(-20001, 'Estoque insuficiente')", 20001, "Estoque insuficiente"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const db::DatabaseError e = errorOf([&] { db::executeNative(m_admin, QString::fromUtf8(c.sql)); });
        EXPECT_EQ(e.oraCode(), c.code) << e.what();
        if (c.text) {
            EXPECT_EQ(e.text(), QString::fromUtf8(c.text));
        }
        const QString message = QString::fromUtf8(e.what());
        for (const char *piece : {"segredo-1", "-5", "99", "Estoque insuficiente'", "INSERT INTO", "SELECT ", "DELETE FROM"})
            EXPECT_FALSE(message.contains(QLatin1String(piece), Qt::CaseInsensitive)) << e.what();
    }
    // Through the dialect as well.
    const db::DatabaseError division = errorOf([&] { db::execute(m_admin, QStringLiteral("select 1/0 from dual")); });
    EXPECT_EQ(division.oraCode(), 1476);
    // Privileges: a login without rights on a table.
    createLogin();
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE TABLE public.private_data (v integer); REVOKE ALL ON public.private_data FROM PUBLIC")));
    db::Handle user = openUser();
    const db::DatabaseError denied = errorOf([&] { db::executeNative(user, QStringLiteral("SELECT * FROM public.private_data")); });
    EXPECT_EQ(denied.oraCode(), 1031);
}

// Rows of a session-private table belong to the connection that wrote them.
TEST_F(PgGatewayTest, SessionTablesArePrivateToEachConnection)
{
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE SCHEMA kevra; CREATE TABLE kevra.kevra_session (name varchar(100) PRIMARY KEY, c_value text, n_value numeric DEFAULT 0);"
                                         "GRANT USAGE ON SCHEMA kevra TO PUBLIC; GRANT ALL ON kevra.kevra_session TO PUBLIC")));
    db::declareSessionTable(m_admin, QStringLiteral("KEVRA.KEVRA_SESSION"));
    createLogin();
    db::Handle first = openUser();
    db::Handle second = openUser();
    // Also under the role enabled after logging in.
    db::execute(first, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY ") + kRolePassword);
    db::executeNative(first, QStringLiteral("INSERT INTO pg_temp.kevra__kevra_session (name, c_value) VALUES ('*BDE*LANGUAGE', '2')"));
    EXPECT_EQ(rowsOf(first, QStringLiteral("pg_temp.kevra__kevra_session")), 1);
    EXPECT_EQ(rowsOf(second, QStringLiteral("pg_temp.kevra__kevra_session")), 0);
    EXPECT_EQ(rowsOf(m_admin, QStringLiteral("kevra.kevra_session")), 0); // the shared table stays empty
    // The copy keeps the declaration's constraints and defaults.
    EXPECT_EQ(errorOf([&] { db::executeNative(first, QStringLiteral("INSERT INTO pg_temp.kevra__kevra_session (name) VALUES ('*BDE*LANGUAGE')")); }).oraCode(), 1);
    session.closeHandle(first);
    db::Handle third = openUser();
    EXPECT_EQ(rowsOf(third, QStringLiteral("pg_temp.kevra__kevra_session")), 0);
}

// A query sent ahead inside a read snapshot runs once: the statement that
// asks for it with the same values takes its rows, and any other command
// first takes them and lets them go. Outside a snapshot nothing is sent.
TEST_F(PgGatewayTest, AQuerySentAheadRunsOnceAndOtherCommandsLetItGo)
{
    ASSERT_TRUE(m_db->run(QStringLiteral(
        "CREATE SEQUENCE public.ticket; GRANT USAGE ON SEQUENCE public.ticket TO PUBLIC;"
        "CREATE FUNCTION public.next_ticket(step numeric) RETURNS bigint LANGUAGE sql AS"
        " $$ SELECT nextval('public.ticket') + 0 * step $$")));
    createLogin();
    db::Handle h = openUser();
    const QString next = QStringLiteral("select next_ticket(:step) n from dual");
    const auto ticket = [&](int step) {
        const db::ResultSet r = db::execute(h, next, {{QStringLiteral("STEP"), double(step)}});
        return r.rows.empty() ? -1 : qlonglong(r.rows[0][0].toDouble());
    };
    const std::vector<db::BindValue> one {{QStringLiteral("STEP"), 1.0}};
    const qlonglong first = ticket(1);
    {
        db::ReadSnapshot snapshot(h);
        db::prefetch(h, next, one);
        EXPECT_EQ(ticket(1), first + 1); // taken, not run again
        db::prefetch(h, next, one);
        EXPECT_EQ(ticket(2), first + 3); // other values: the one sent ahead was let go
        db::prefetch(h, next, one);
        EXPECT_EQ(rowsOf(h, QStringLiteral("public.item")), 2); // another statement
        EXPECT_EQ(ticket(1), first + 5);
        // A failure sent ahead is the failure of the statement that asks for
        // it, and costs only itself.
        const QString divide = QStringLiteral("select 1/0 from dual");
        db::prefetch(h, divide);
        EXPECT_EQ(errorOf([&] { db::execute(h, divide); }).oraCode(), 1476);
        EXPECT_EQ(ticket(1), first + 6);
        db::prefetch(h, next, one); // let go when the snapshot ends
    }
    EXPECT_EQ(ticket(1), first + 8);
    db::prefetch(h, next, one); // no snapshot: nothing is sent
    EXPECT_EQ(ticket(1), first + 9);
    EXPECT_EQ(rowsOf(h, QStringLiteral("public.item")), 2);
}

// A read snapshot sees one picture while a writer goes on elsewhere.
TEST_F(PgGatewayTest, ReadSnapshotHoldsOnePicture)
{
    createLogin();
    db::Handle reader = openUser();
    db::Handle other = openUser();
    db::Session writers(QStringLiteral("writers"));
    db::Handle writer = writers.openHandle(m_db->uriWithoutUser(), login(kUser, kPassword));
    {
        db::ReadSnapshot snapshot(reader);
        EXPECT_TRUE(db::inReadSnapshot(reader));
        db::executeNative(writer, QStringLiteral("INSERT INTO public.item VALUES (3, 'third', 3)"));
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 2);
        {
            db::ReadSnapshot nested(reader);
            EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 2);
        }
        EXPECT_TRUE(db::inReadSnapshot(reader));
        // A failing statement inside the snapshot costs only itself.
        EXPECT_EQ(errorOf([&] { db::execute(reader, QStringLiteral("select 1/0 from dual")); }).oraCode(), 1476);
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 2);
    }
    EXPECT_FALSE(db::inReadSnapshot(reader));
    EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 3);

    // Writing a row that changed after the picture was taken.
    {
        db::ReadSnapshot snapshot(reader);
        db::executeNative(writer, QStringLiteral("UPDATE public.item SET weight = 7 WHERE id = 1"));
        const db::DatabaseError e = errorOf([&] { db::executeNative(reader, QStringLiteral("UPDATE public.item SET weight = 8 WHERE id = 1")); });
        EXPECT_EQ(e.oraCode(), 8177) << e.what();
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 3); // the run goes on
    }

    // Every way out ends the read transaction: an exception, or a COMMIT of the run.
    try {
        db::ReadSnapshot snapshot(reader);
        throw std::runtime_error("leaving");
    } catch (const std::runtime_error &) {
    }
    EXPECT_FALSE(db::inReadSnapshot(reader));
    {
        db::ReadSnapshot snapshot(reader);
        db::executeNative(writer, QStringLiteral("INSERT INTO public.item VALUES (6, 'sixth', 6)"));
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 3);
        db::execute(reader, QStringLiteral("commit"));
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 4);
    }
    db::executeNative(writer, QStringLiteral("DELETE FROM public.item WHERE id = 6"));
    EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 3);

    // Session-wide: every connection of the session shares the first one's picture.
    {
        db::ReadSnapshot snapshot(session);
        db::executeNative(writer, QStringLiteral("INSERT INTO public.item VALUES (4, 'fourth', 4)"));
        EXPECT_EQ(rowsOf(reader, QStringLiteral("public.item")), 3);
        EXPECT_EQ(rowsOf(other, QStringLiteral("public.item")), 3);
        EXPECT_EQ(rowsOf(m_admin, QStringLiteral("public.item")), 3);
        db::Handle late = openUser(); // opened meanwhile: joins the picture
        EXPECT_TRUE(db::inReadSnapshot(late));
        EXPECT_EQ(rowsOf(late, QStringLiteral("public.item")), 3);
    }
    EXPECT_EQ(rowsOf(other, QStringLiteral("public.item")), 4);
    EXPECT_FALSE(db::inReadSnapshot(other));
}

// A connection the server ended: ORA-03113, also for every later statement.
TEST_F(PgGatewayTest, LostConnectionIsEndOfFile)
{
    createLogin();
    db::Handle h = openUser();
    EXPECT_EQ(rowsOf(h, QStringLiteral("public.item")), 2);
    db::executeNative(m_admin, QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = '%1'").arg(kUser.toLower()));
    for (int i = 0; i < 2; ++i) {
        const db::DatabaseError e = errorOf([&] { db::execute(h, QStringLiteral("select rows_of('public.item') n from dual")); });
        EXPECT_EQ(e.oraCode(), 3113) << e.what();
    }
    EXPECT_EQ(errorOf([&] { db::ReadSnapshot snapshot(h); }).oraCode(), 3113);
    session.closeHandle(h);
}

// SET ROLE checks the gateway's password, then the server enables the role.
TEST_F(PgGatewayTest, SetRoleNeedsTheRolePassword)
{
    createLogin();
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE TABLE public.restricted (v integer); INSERT INTO public.restricted VALUES (1);"
                                         "REVOKE ALL ON public.restricted FROM PUBLIC; GRANT SELECT ON public.restricted TO kevra_user")));
    db::Handle h = openUser();
    EXPECT_EQ(errorOf([&] { db::executeNative(h, QStringLiteral("SELECT * FROM public.restricted")); }).oraCode(), 1031);

    const db::DatabaseError wrong = errorOf([&] { db::execute(h, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY errada")); });
    EXPECT_EQ(wrong.oraCode(), 1979);
    EXPECT_FALSE(QString::fromUtf8(wrong.what()).contains(QLatin1String("errada")));
    EXPECT_TRUE(db::enabledRoles(h).isEmpty());
    EXPECT_EQ(db::execute(h, QStringLiteral("select role_now() r from dual")).rows[0][0], QVariant(kUser.toLower()));

    db::execute(h, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY ") + kRolePassword);
    EXPECT_EQ(db::enabledRoles(h), QStringList {QStringLiteral("KEVRA_USER")});
    EXPECT_EQ(db::execute(h, QStringLiteral("select role_now() r from dual")).rows[0][0], QVariant(QStringLiteral("kevra_user")));
    db::executeNative(h, QStringLiteral("SELECT * FROM public.restricted"));
    EXPECT_EQ(db::userOf(h), kUser);

    db::execute(h, QStringLiteral("SET ROLE NONE"));
    EXPECT_TRUE(db::enabledRoles(h).isEmpty());
    EXPECT_EQ(db::execute(h, QStringLiteral("select role_now() r from dual")).rows[0][0], QVariant(kUser.toLower()));
}

// Roles made after a login are open to it too, and several roles are
// enabled at once, each with its own password; the server checks the rights.
TEST_F(PgGatewayTest, SeveralRolesAndRolesMadeAfterTheLogin)
{
    createLogin();
    const QString later = testenv::PgScratchDatabase::processLoginName(QStringLiteral("KEVRA_CONSULTA"));
    const QString laterPassword = QStringLiteral("OUTRASENHADEPAPEL123456");
    db::createRole(m_admin, later, laterPassword, db::HashCost::Minimal); // after the login
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE TABLE public.for_user (v integer); CREATE TABLE public.for_lookup (v integer);"
                                         "REVOKE ALL ON public.for_user, public.for_lookup FROM PUBLIC;"
                                         "GRANT SELECT ON public.for_user TO kevra_user; GRANT SELECT ON public.for_lookup TO %1")
                              .arg(later.toLower())));
    db::Handle h = openUser();
    const auto reads = [&](const char *table) {
        try {
            db::executeNative(h, QStringLiteral("SELECT * FROM public.") + QLatin1String(table));
            return true;
        } catch (const db::DatabaseError &e) {
            EXPECT_EQ(e.oraCode(), 1031) << e.what();
            return false;
        }
    };
    const QString both = QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY %1, %2 IDENTIFIED BY %3").arg(kRolePassword, later, laterPassword);

    db::execute(h, QStringLiteral("SET ROLE %1 IDENTIFIED BY %2").arg(later, laterPassword));
    EXPECT_EQ(db::enabledRoles(h), QStringList {later});
    EXPECT_TRUE(reads("for_lookup"));
    EXPECT_FALSE(reads("for_user"));

    db::execute(h, both);
    EXPECT_EQ(db::enabledRoles(h), (QStringList {QStringLiteral("KEVRA_USER"), later}));
    EXPECT_TRUE(reads("for_user"));
    EXPECT_TRUE(reads("for_lookup"));
    EXPECT_EQ(db::userOf(h), kUser);

    // A wrong password for one of them changes nothing.
    const db::DatabaseError wrong = errorOf([&] {
        db::execute(h, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY %1, %2 IDENTIFIED BY errada").arg(kRolePassword, later));
    });
    EXPECT_EQ(wrong.oraCode(), 1979);
    EXPECT_EQ(db::enabledRoles(h), (QStringList {QStringLiteral("KEVRA_USER"), later}));
    EXPECT_TRUE(reads("for_lookup"));

    // One role again: only its rights.
    db::execute(h, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY ") + kRolePassword);
    EXPECT_TRUE(reads("for_user"));
    EXPECT_FALSE(reads("for_lookup"));

    // Another login, made later still, enables the same pair.
    db::execute(h, QStringLiteral("SET ROLE NONE"));
    EXPECT_FALSE(reads("for_user"));
    const QString second = testenv::PgScratchDatabase::processLoginName(QStringLiteral("SEGUNDO"));
    db::createUser(m_admin, second, kPassword);
    db::Handle other = session.openHandle(m_db->uriWithoutUser(), login(second, kPassword));
    db::execute(other, both);
    db::executeNative(other, QStringLiteral("SELECT * FROM public.for_user, public.for_lookup"));
    // The combination is not a way round the server: a login cannot enable
    // it without the gateway, which asks for every password.
    EXPECT_EQ(errorOf([&] { db::executeNative(other, QStringLiteral("SELECT kevra_gw.role_gate(ARRAY['kevra_user', 'pg_read_all_data'], ARRAY['x', 'y'])")); }).oraCode(), 1979);
}

// A statement translated and prepared before another connection changed
// the schema runs again translated anew, also inside a transaction.
TEST_F(PgGatewayTest, CachedStatementsFollowAnotherConnectionsSchemaChanges)
{
    if (!generatorWritesPostgreSql(m_admin))
        GTEST_SKIP() << "binds wait for the PostgreSQL generator";
    createLogin();
    ASSERT_TRUE(m_db->run(QStringLiteral("CREATE TABLE public.gadget (id integer, label text); INSERT INTO public.gadget VALUES (1, 'a');"
                                         "GRANT ALL ON public.gadget TO PUBLIC")));
    db::Handle h = openUser();
    const QString query = QStringLiteral("select * from gadget where id = :id");
    const auto run = [&] {
        const db::ResultSet r = db::execute(h, query, {{QStringLiteral("ID"), 1}});
        QStringList names;
        for (const auto &c : r.columns)
            names << c.name;
        QStringList values;
        if (!r.rows.empty())
            for (const QVariant &v : r.rows[0])
                values << v.toString();
        return names.join(QLatin1Char(',')) + QLatin1Char('=') + values.join(QLatin1Char(','));
    };
    struct Case
    {
        const char *what;
        const char *change; // by another connection
        bool inTransaction;
        const char *expected;
    };
    const Case cases[] = {
        {"column renamed", "ALTER TABLE public.gadget RENAME COLUMN label TO name", false, "ID,NAME=1,a"},
        {"column type changed", "ALTER TABLE public.gadget ALTER COLUMN name TYPE numeric USING 7", false, "ID,NAME=1,7"},
        {"table made anew", "DROP TABLE public.gadget; CREATE TABLE public.gadget (id integer, code text); INSERT INTO public.gadget VALUES (1, 'b');"
                            "GRANT ALL ON public.gadget TO PUBLIC",
         true, "ID,CODE=1,b"},
        {"column renamed inside a transaction", "ALTER TABLE public.gadget RENAME COLUMN code TO note", true, "ID,NOTE=1,b"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (int i = 0; i < 3; ++i) // translated, then prepared on the server
            run();
        ASSERT_TRUE(m_db->run(QString::fromUtf8(c.change)));
        try {
            std::optional<db::ReadSnapshot> snapshot;
            if (c.inTransaction)
                snapshot.emplace(h);
            EXPECT_EQ(run(), QString::fromUtf8(c.expected));
        } catch (const db::DatabaseError &e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Inside an atomic block the failure is the block's; the next run is translated anew.
    for (int i = 0; i < 3; ++i)
        db::execute(h, QStringLiteral("begin update gadget set note = 'c' where id = 1; end;"));
    ASSERT_TRUE(m_db->run(QStringLiteral("ALTER TABLE public.gadget RENAME COLUMN note TO remark")));
    EXPECT_EQ(errorOf([&] { db::execute(h, QStringLiteral("begin update gadget set note = 'c' where id = 1; end;")); }).oraCode(), 904);
    EXPECT_EQ(run(), QStringLiteral("ID,REMARK=1,c"));
}

// A row locked by another connection: ORA-00054 after the lock wait, not a hang.
TEST_F(PgGatewayTest, LockWaitEndsWithResourceBusy)
{
    createLogin();
    db::Handle holder = openUser();
    db::Handle waiter = openUser();
    db::executeNative(holder, QStringLiteral("BEGIN; UPDATE public.item SET weight = 2 WHERE id = 1"));
    QElapsedTimer timer;
    timer.start();
    const db::DatabaseError busy = errorOf([&] { db::executeNative(waiter, QStringLiteral("UPDATE public.item SET weight = 3 WHERE id = 1")); });
    EXPECT_EQ(busy.oraCode(), 54);
    EXPECT_GE(timer.elapsed(), 4000);
    EXPECT_LT(timer.elapsed(), 15000);
    db::execute(holder, QStringLiteral("rollback"));
    db::executeNative(waiter, QStringLiteral("UPDATE public.item SET weight = 3 WHERE id = 1"));
}

// An anonymous block is all or nothing.
TEST_F(PgGatewayTest, AnonymousBlocksAreAtomic)
{
    if (!generatorWritesPostgreSql(m_admin))
        GTEST_SKIP() << "blocks on tables wait for the PostgreSQL generator";
    const db::DatabaseError e = errorOf([&] {
        db::execute(m_admin, QStringLiteral("begin insert into item (id, name) values (5, 'fifth'); insert into item (id, name) values (1, 'again'); end;"));
    });
    EXPECT_EQ(e.oraCode(), 1);
    EXPECT_EQ(rowsOf(m_admin, QStringLiteral("public.item")), 2);
    db::execute(m_admin, QStringLiteral("begin insert into item (id, name) values (5, 'fifth'); update item set weight = 9 where id = 5; end;"));
    EXPECT_EQ(rowsOf(m_admin, QStringLiteral("public.item")), 3);
}

} // namespace

#pragma once

#include "db/catalog.h"
#include "db/database.h"
#include "db/gateway.h"
#include "db/query.h"
#include "db/session.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace testenv {
class PgScratchDatabase;
}

// The server a test database lives on.
enum class Server { SQLite,
                    PostgreSQL };
std::string serverName(const ::testing::TestParamInfo<Server> &info);
inline void PrintTo(Server server, std::ostream *os)
{
    *os << (server == Server::SQLite ? "SQLite" : "PostgreSQL");
}

// A throw-away database with the gateway's catalog, the login TESTE, and a
// few small tables and routines in the host's conventions: a file for
// SQLite, a fresh database on the test server for PostgreSQL.
class TestDatabase
{
protected:
    TestDatabase();
    ~TestDatabase();

    // False when there is no such server to test on.
    bool open(Server server);
    void close();

    // Sets the server clock's offset (on PostgreSQL a setting of the database
    // that only its administrator writes).
    void setClockOffset(double days);

    static QStringList loginParams(const QString &path, const QString &password = QStringLiteral("senha"));
    // First row of a statement, each column as text (NULL as "<null>", dates as yyyy-MM-dd hh:mm:ss).
    QStringList firstRow(const QString &sql, const std::vector<db::BindValue> &binds = {});
    static QString cellText(const db::ResultSet &result, size_t row, size_t column);
    // The login the handle is logged in with (upper case).
    QString loginName() const { return m_login; }

    Server m_server = Server::SQLite;
    QTemporaryDir m_dir;
    QString m_path;
    db::Handle m_handle = nullptr;
    QString m_login = QStringLiteral("TESTE");

private:
    void openSqlite();
    void openPostgres();
    std::unique_ptr<testenv::PgScratchDatabase> m_pg;
};

// The SQLite database.
class DbFixture : public ::testing::Test, protected TestDatabase
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The same database on each server (TEST_P; the PostgreSQL cases skip
// without a server).
class ServerFixture : public ::testing::TestWithParam<Server>, protected TestDatabase
{
protected:
    void SetUp() override;
    void TearDown() override;
};

// The fixture's database as the connection component "Data_Base" and a
// query that reaches it through the alias (spelt in other capitals).
class QueryFixture : public DbFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<db::TDatabase> m_database;
    db::TQuery m_query;
};

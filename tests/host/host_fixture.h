#pragma once

#include "testenv.h"

#include "host/hostsettings.h"

#include "pgscratch.h"

#include "core/datetime.h"
#include "db/database.h"
#include "db/query.h"
#include "db/session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace hosttest {

using testenv::randomPassword;

// The server clock of every fixture database.
core::DateTime fixtureServerClock();

// Where a host database lives: a file, or a database on the PostgreSQL
// server of the tests (KEVRA_TEST_PG_URI).
enum class Target { Sqlite,
                    PostgreSql };
// Both targets, for INSTANTIATE_TEST_SUITE_P; the name of one for test names.
const Target kTargets[] = {Target::Sqlite, Target::PostgreSql};
std::string targetName(const ::testing::TestParamInfo<Target> &info);
inline void PrintTo(Target target, std::ostream *out)
{
    *out << (target == Target::Sqlite ? "SQLite" : "PostgreSQL");
}
// GTEST_SKIP() in the caller when the target cannot run here (no server).
bool targetAvailable(Target target);

// A host database in a temporary folder or a scratch database of the
// server, with a random login and role password. On the server the login's
// name is unique to the process (server roles are shared by every database
// of the server, and so by tests that run at the same time).
struct FixtureDatabase
{
    QTemporaryDir dir;
    QString path; // the file, or the server URI (administrator as user, no password)
    host::Login login;
    QString rolePassword;
    std::unique_ptr<testenv::PgScratchDatabase> server;
};

// A login name for a new host database of the target: ESTOQUE on a file,
// ESTOQUE_<process>_<n> on the server.
QString fixtureLoginName(Target target);

// Schema only, or schema plus the small plant of host_fixture.cpp, whose
// figures the tests compute by hand.
std::unique_ptr<FixtureDatabase> createFixtureDatabase(bool withRows = true, Target target = Target::Sqlite);

// A connection component "Data_Base" in a session of its own that adopted
// a prepared host session (role, language, company 1), as the module sees
// the host's connection.
class Connection
{
public:
    explicit Connection(const FixtureDatabase &database);
    ~Connection();

    db::Session &session() { return m_session; }
    db::TDatabase &database() { return m_database; }
    db::Handle handle() const { return m_handle; }

    // A query on Data_Base holding the items.
    std::unique_ptr<db::TQuery> query(const QStringList &lines);
    // Opens the items with one parameter bound as a number.
    std::unique_ptr<db::TQuery> open(const QStringList &lines, const QString &param, double value);

private:
    db::Session m_session;
    db::TDatabase m_database;
    db::Handle m_handle = nullptr;
};

} // namespace hosttest

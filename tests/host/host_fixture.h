#pragma once

#include "host/hostsettings.h"

#include "core/datetime.h"
#include "db/database.h"
#include "db/query.h"
#include "db/session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace hosttest {

// Upper-case letters and digits from the system's random source, so that
// no test carries a password.
QString randomPassword(int length = 29);

// The server clock of every fixture database.
core::DateTime fixtureServerClock();

// A host database in a temporary folder, with a random login and role
// password.
struct FixtureDatabase
{
    QTemporaryDir dir;
    QString path;
    host::Login login;
    QString rolePassword;
};

// Schema only, or schema plus the small plant of host_fixture.cpp, whose
// figures the tests compute by hand.
std::unique_ptr<FixtureDatabase> createFixtureDatabase(bool withRows = true);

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

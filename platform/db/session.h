#pragma once

#include "db/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct kevra_db_handle;

namespace db {

class TDatabase;

// An open connection: one SQLite connection or one PostgreSQL connection,
// the logged-in user and the session state (enabled roles, session
// variables, cached translations).
using Handle = kevra_db_handle *;

// A group of connections and connection components. Handles and aliases
// are only valid inside their own session. The process-wide default
// session lives in this library, so the host program and the module see
// the same one.
class KEVRA_DB_EXPORT Session
{
public:
    explicit Session(const QString &name);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    static Session &defaultSession();

    QString name() const;

    // Opens the database file at path and logs in with the "USER NAME" and
    // "PASSWORD" lines of params (name=value). Throws DatabaseError:
    // ORA-01017 for a wrong login only, ORA-12154 for a missing file,
    // ORA-00054 for a file another process holds locked, ORA-01122 for a
    // file that is empty, damaged or not a database of this system (both
    // naming the file). Tables declared session-private get the
    // connection's own empty copies.
    //
    // A path that is a libpq URI ("postgresql://" or "postgres://")
    // connects to that PostgreSQL server instead; the login is a server
    // role ("USER NAME" folded to lower case) checked by the server. A URI
    // holding a password is refused (ORA-12162): it would show in process
    // lists. Without "USER NAME" the URI's own user logs in by libpq's
    // usual means (PGPASSFILE, ~/.pgpass): the administrator connection of
    // set-up programs. ORA-12541 when no server answers, ORA-12154 for an
    // unknown database; no message carries a password or the server's
    // text. The session gets ISO dates, a lock wait of 5 s, this computer's
    // time zone and a temporary copy of each table in the SESSION_TABLES
    // setting.
    Handle openHandle(const QString &path, const QStringList &params);
    // Closes the connection; components that adopted it drop it first.
    void closeHandle(Handle handle);
    bool ownsHandle(Handle handle) const;

    // Connection components registered in this session.
    QList<TDatabase *> databases() const;

private:
    friend class TDatabase;
    // Registers a new, logged-in connection (joining a session-wide read
    // snapshot held now).
    Handle adopt(std::unique_ptr<kevra_db_handle> handle);
    friend class ReadSnapshot;
    void registerDatabase(TDatabase *database);
    void unregisterDatabase(TDatabase *database);

    struct Private;
    std::unique_ptr<Private> d;
};

// The session a handle was opened in; nullptr for an unknown handle.
KEVRA_DB_EXPORT Session *sessionOf(Handle handle);

// One picture of the database for a run of reads: while the guard lives,
// every statement on the handle (or on every connection of the session,
// those opened meanwhile included) reads the data as it stood when the
// guard was taken; writers on other connections go on meanwhile. Guards
// nest. On a connection inside a transaction already, that transaction
// stays as it is and gives the picture. The guard's end closes the read
// transaction it began, on every way out. On PostgreSQL the picture is a
// repeatable-read transaction; the connections of a session-wide guard
// share the first one's snapshot.
class KEVRA_DB_EXPORT ReadSnapshot
{
public:
    explicit ReadSnapshot(Handle handle);
    explicit ReadSnapshot(Session &session);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Session *m_session = nullptr;
    Handle m_handle = nullptr;
};

// Whether a read snapshot holds the handle now (for tests).
KEVRA_DB_EXPORT bool inReadSnapshot(Handle handle);

// Whether the handle's database is on a server, where every statement is a
// round trip and a plan and scan of its own, rather than in a file of this
// computer: there a few longer statements cost less than many short ones.
KEVRA_DB_EXPORT bool onServer(Handle handle);

} // namespace db

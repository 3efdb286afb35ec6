#pragma once

#include "db/export.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

struct kevra_db_handle;

namespace db {

class TDatabase;

// An open connection: one SQLite connection, the logged-in user and the
// session state (enabled roles, session variables, cached translations).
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
    // "PASSWORD" lines of params (name=value). Throws DatabaseError
    // (ORA-01017 for a wrong login, ORA-12154 for a missing file).
    Handle openHandle(const QString &path, const QStringList &params);
    // Closes the connection; components that adopted it drop it first.
    void closeHandle(Handle handle);
    bool ownsHandle(Handle handle) const;

    // Connection components registered in this session.
    QList<TDatabase *> databases() const;

private:
    friend class TDatabase;
    void registerDatabase(TDatabase *database);
    void unregisterDatabase(TDatabase *database);

    struct Private;
    std::unique_ptr<Private> d;
};

// The session a handle was opened in; nullptr for an unknown handle.
KEVRA_DB_EXPORT Session *sessionOf(Handle handle);

} // namespace db

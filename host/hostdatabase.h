#pragma once

#include "hostsettings.h"

#include "db/catalog.h"
#include "db/session.h"

#include <QString>
#include <QStringList>

namespace host {

// What a new host database needs besides its schema.
struct HostDatabaseSetup
{
    Login login;          // the first login (the plant's staff)
    QString rolePassword; // of the role KEVRA_USER
    db::HashCost cost = db::HashCost::Interactive;
};

// Creates a host database: the gateway's catalog with the login and the
// role, the host tables, messages and routines, and no business data.
// At a file path: a new file in write-ahead-log mode, so that readers are
// not blocked by writers; refuses an existing path and removes what it
// wrote when it fails.
// At a PostgreSQL URI (isServerUri): in the existing database the URI
// names, which must hold none of the host's schemas yet, logged in as the
// URI's user (password from PGPASSFILE), who needs CREATEROLE and CREATE on
// the database: the catalog (schema kevra_gw), the five schemas with their
// tables, indexes and routines, the role KEVRA_USER and the login as a
// server role. When it fails, the schemas it made are dropped again (roles
// belong to the whole server and stay).
void createHostDatabase(const QString &location, const HostDatabaseSetup &setup);

class PgConnection;
// Drops the host's schemas (kevra_gw included) from a server's database
// after a failed init-db, rolling back an open transaction first; never
// throws.
void dropHostSchemas(PgConnection &server) noexcept;

// Connection parameters for a login ("USER NAME=...", "PASSWORD=...").
QStringList loginParams(const Login &login);

// Opens a handle (a file path or a server URI) in the session and prepares it as the host's own windows
// do after logging in: enables the role KEVRA_USER (when a role password is
// given), sets the national-language parameters and the company. Closes the
// handle again when a step fails. A file made before host databases were
// created in write-ahead-log mode is moved to that mode when possible.
db::Handle openHostSession(db::Session &session, const QString &path, const Login &login,
                           const QString &rolePassword, double company);

// Leaves connection parameters for the module as the host does before
// handing over its connection: one kevra.kevra_session row per name=value
// line, named "*BDE*" + name, numbered in the order given.
// (kevra.kevra_session is private to each connection.)
void writeSessionParameters(db::Handle handle, const QStringList &lines);
// Deletes the "*BDE*" rows the connection left that the module did not take.
void deleteSessionParameters(db::Handle handle);

} // namespace host

#pragma once

#include "db/export.h"
#include "db/session.h"

#include <QString>

namespace db {

// How much work a password hash costs. Minimal is for throw-away test
// databases only.
enum class HashCost { Interactive,
                      Minimal };

// Creates the gateway's catalog tables (GW_USER, GW_ROLE, GW_SETTING,
// GW_ROUTINE) if missing. On PostgreSQL: runs the scripts of
// platform/db/postgresql (built into the library) in name order in one
// transaction: schema kevra_gw with its settings, role hashes and the
// functions translated statements call. Runs again without harm.
KEVRA_DB_EXPORT void installCatalog(Handle handle);

// SQLite only. Creates a new database file holding the catalog and one login, so that
// it can be opened with openHandle. Throws DatabaseError when the file
// exists already or cannot be written.
KEVRA_DB_EXPORT void createDatabaseFile(const QString &path, const QString &userName,
                                        const QString &password, HashCost cost = HashCost::Interactive);
// The same for an existing file without a catalog: opens it directly,
// installs the catalog and the login. For set-up programs.
KEVRA_DB_EXPORT void installCatalogFile(const QString &path, const QString &userName,
                                        const QString &password, HashCost cost = HashCost::Interactive);

// Logins and roles, stored as salted hashes (user and role names are
// stored upper case). Replaces an existing entry of the same name.
// On PostgreSQL a login is a server role (LOGIN NOINHERIT, name lower
// case) with a SCRAM verifier computed here, granted CONNECT on this
// database (closed to PUBLIC) and listed in kevra_gw.gw_login; a gateway
// role is a NOLOGIN server role whose password the server checks against
// kevra_gw.gw_role (readable by the installing administrator only) in
// kevra_gw.role_gate, which lets one session of a login listed for it in
// kevra_gw.gw_grant take the role (several at once through a role that is
// a member of exactly those). Both need an administrator handle with the
// right to create roles, on a database it owns.
KEVRA_DB_EXPORT void createUser(Handle handle, const QString &name, const QString &password,
                                HashCost cost = HashCost::Interactive);
KEVRA_DB_EXPORT void createRole(Handle handle, const QString &name, const QString &password,
                                HashCost cost = HashCost::Interactive);

// Days added to this computer's clock to give the server clock (SYSDATE).
KEVRA_DB_EXPORT void setServerClockOffset(Handle handle, double days);
// The server clock: computer clock + offset, whole seconds.
KEVRA_DB_EXPORT double serverClock(Handle handle);

// Stores a routine in GW_ROUTINE (SQLite only: on PostgreSQL routines are
// the server's own; ORA-03001 there). kind: "FUNCTION", "PROCEDURE" or "TABLE";
// name fully qualified ("KEVRA.PKG_KEVRA.GET_EMPRESA"), stored upper case;
// params: parameter names in order.
KEVRA_DB_EXPORT void createRoutine(Handle handle, const QString &name, const QString &kind,
                                   const QStringList &params, const QString &body);

// Runs SQLite statements (separated by ';') on the handle's connection as
// they stand, without the Oracle dialect; on PostgreSQL the server's own
// statements, as one implicit transaction. For schema set-up and loading
// data; never for text that comes from a user.
KEVRA_DB_EXPORT void executeNative(Handle handle, const QString &script);

// Makes a table private to each connection ("KEVRA.KEVRA_SESSION"): from
// now on every connection to the file, this one included, gets an empty
// temporary copy of it under the same name when it logs in, and its
// statements see only the rows the connection wrote, which go with it when
// it closes. The shared table stays as the copies' declaration. On
// PostgreSQL the copy is pg_temp.kevra__kevra_session, and the name is kept
// in the SESSION_TABLES setting of kevra_gw.gw_setting.
KEVRA_DB_EXPORT void declareSessionTable(Handle handle, const QString &name);

// The logged-in user (upper case) and the roles enabled with SET ROLE.
KEVRA_DB_EXPORT QString userOf(Handle handle);
KEVRA_DB_EXPORT QStringList enabledRoles(Handle handle);

} // namespace db

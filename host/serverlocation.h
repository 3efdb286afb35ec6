#pragma once

#include <QString>

namespace host {

// Whether a database location names a PostgreSQL server (a libpq connection
// URI, "postgresql://..." or "postgres://...") rather than a host database
// file.
bool isServerUri(const QString &location);

// Refuses, with its own words, a connection URI that libpq cannot read or
// that carries a password (passwords come from the prompt, the password
// file of kevra-host or libpq's PGPASSFILE, never from the command line).
void checkServerUri(const QString &uri);

} // namespace host

#pragma once

// The PostgreSQL scripts of the gateway's catalog (platform/db/postgresql),
// built into the library in name order.

namespace db::sql::pg {

struct EmbeddedScript
{
    const char *name; // file name, "10-catalog.sql"
    const char *text;
};

// Ends with an entry whose name is nullptr.
extern const EmbeddedScript kScripts[];

} // namespace db::sql::pg

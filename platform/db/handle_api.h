#pragma once

#include "db/export.h"

#include <stddef.h>

struct kevra_db_handle;

#ifdef __cplusplus
extern "C" {
#endif

// Opens a database file in the default session. params: "name=value" lines
// separated by '\n' ("USER NAME=...\nPASSWORD=..."). On failure returns NULL
// and writes the error text (UTF-8, truncated, NUL-terminated) to error.
KEVRA_DB_EXPORT struct kevra_db_handle *kevra_db_open(const char *path, const char *params,
                                                      char *error, size_t errorSize);
// Closes a handle returned by kevra_db_open. NULL is ignored.
KEVRA_DB_EXPORT void kevra_db_close(struct kevra_db_handle *handle);

#ifdef __cplusplus
}
#endif

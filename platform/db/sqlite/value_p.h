#pragma once

// SQLite values in the gateway's terms, shared by the SQLite units.

#include <QVariant>

#include <sqlite3.h>

namespace db::sql {

// The value an SQLite value holds: NULL an invalid QVariant, integers
// qlonglong, reals double, text QString, blobs QByteArray.
QVariant valueOf(sqlite3_value *v);

} // namespace db::sql

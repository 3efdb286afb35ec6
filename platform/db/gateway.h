#pragma once

#include "db/export.h"
#include "db/rows.h"
#include "db/session.h"
#include "db/types.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace db {

// One output column of a statement: its name as Oracle gives it (unquoted
// names upper case, quoted ones as written) and its type.
struct KEVRA_DB_EXPORT ResultColumn
{
    QString name;
    FieldType type = FieldType::Unknown;
};

// The whole result of one statement. Values: invalid QVariant for NULL,
// double for Float, QString for String, double (days) for DateTime.
struct KEVRA_DB_EXPORT ResultSet
{
    bool hasRows = false; // a query (even one without rows)
    std::vector<ResultColumn> columns;
    Rows rows;
    int rowsAffected = 0;
};

// A bound value by parameter name (no colon; matched without regard to
// case). double binds a number, QString text (empty text is NULL, as in
// Oracle), QDateTime a date, an invalid QVariant NULL.
using BindValue = std::pair<QString, QVariant>;

// Runs one statement in the Oracle dialect on the handle. Throws
// DatabaseError. Parameters that the text names but binds does not give
// are NULL.
KEVRA_DB_EXPORT ResultSet execute(Handle handle, const QString &sql,
                                  const std::vector<BindValue> &binds = {});

// Sends a query to the handle's server to run while the caller goes on: the
// next execute() of the same text and binds takes its rows instead of
// running it, and any other use of the connection first takes them and
// lets them go. Only inside a read transaction (a read snapshot), where a
// failure is taken back by itself; elsewhere, and on a file, nothing
// happens. Throws DatabaseError for a statement it cannot translate.
KEVRA_DB_EXPORT void prefetch(Handle handle, const QString &sql, const std::vector<BindValue> &binds = {});

// Parameter names of a statement in order of first appearance, each once
// (compared without regard to case), as written the first time. Bind
// variables inside literals, quoted identifiers and comments do not count.
KEVRA_DB_EXPORT QStringList parameterNames(const QString &sql);

// The text the gateway runs for an Oracle statement on the handle's server
// (for tests and benchmarks). Throws DatabaseError for a statement it cannot translate.
KEVRA_DB_EXPORT QString translate(Handle handle, const QString &sql);

} // namespace db

#pragma once

// What the translator asks of the database it translates for: the columns
// of a table, the stored routines, the output columns of a statement. One
// implementation per server.

#include "db/handle_p.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db::sql {

// A column as the translator sees it.
struct Col
{
    QString name; // Oracle name
    VType type = VType::Unknown;
    QString sqlName; // as the target names it; empty: the quoted Oracle name
};

// What makes a table's rows distinct, as far as the translator relies on it:
// sets of columns whose values are unique and never null (the primary key,
// unique indexes on NOT NULL columns), and the column that holds the row's
// own number on the target, if there is one (SQLite's INTEGER PRIMARY KEY).
struct TableKeys
{
    std::vector<QStringList> unique; // Oracle column names
    QString rowNumber;               // Oracle column name, or empty
};

class CatalogReader
{
public:
    virtual ~CatalogReader() = default;

    // Keys of a table (see TableKeys); none where the server's catalog is
    // not read for them.
    virtual TableKeys tableKeys(const std::vector<QString> &) { return {}; }

    // Columns of a table by its Oracle name parts (upper case, one or two
    // parts); empty when there is no such table.
    virtual std::vector<Col> tableColumns(const std::vector<QString> &parts) = 0;
    // A stored routine by fully qualified upper-case name, or nullptr.
    virtual std::shared_ptr<const Routine> routine(const QString &name) = 0;
    // Output columns of a table function, or the one value of a function.
    virtual std::vector<Col> routineColumns(const Routine &routine) = 0;
    // Output columns of a statement in the target's own dialect.
    virtual std::vector<Col> statementColumns(const QString &text) = 0;
};

// The type the translator infers from a column's declared type.
VType typeOfDeclared(const QString &declType);

std::unique_ptr<CatalogReader> makeSqliteCatalog(kevra_db_handle &h);
std::unique_ptr<CatalogReader> makePostgresCatalog(kevra_db_handle &h);

} // namespace db::sql

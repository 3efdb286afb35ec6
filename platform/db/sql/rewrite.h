#pragma once

// The rewrite rules, a pass between the parser and the generator over the
// whole tree, subqueries included:
//   - grouping by keys: where the grouped columns of a table include one of
//     its keys (or columns the conditions make equal to what the other
//     groups decide), its other grouped columns are left out and the key is
//     grouped by the row's number where the table has one;
//   - constant columns right (where the target asks for it): in a WHERE
//     conjunction, an equality of two columns of which only one is also
//     equal to a constant is written with that column on the right.
// Both give the same rows; they only spare the target work.

#include "db/sql/catalog_reader.h"
#include "db/sql/syntax_query.h"
#include "db/sql/syntax_statement.h"

namespace db::sql {

// A statement as the parser gives it: a query, or another statement.
struct ParsedStatement
{
    QueryPtr query;
    Statement statement;
};

struct RewriteOptions
{
    bool constantColumnsRight = false;
};

// catalog: where the tables' keys are read.
void rewrite(ParsedStatement &parsed, CatalogReader &catalog, const RewriteOptions &options);

} // namespace db::sql

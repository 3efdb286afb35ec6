#pragma once

// The syntax tree of an Oracle query, as the parser builds it: a query is one
// or more query blocks joined by set operators, with an ORDER BY; a block is
// its select list, FROM clause, WHERE, GROUP BY and HAVING. Names are
// resolved and binds numbered as in expressions (db/sql/syntax.h); the aliases of
// the sources are already the ones the target sees. The target's generator
// writes it (writeQuery() in generator.h) and infers the output columns'
// types on the way.

#include "db/sql/syntax.h"

#include <QString>

#include <memory>
#include <vector>

namespace db::sql {

// One item of a select list.
struct SelectItem
{
    NodePtr value; // the expression, a column of a star included; or none for
    QString star;  // alias.* of a source whose columns are unknown
    QString name;  // the output column's Oracle name (alias, heading or column)
};

enum class SourceKind : unsigned char {
    Table,         // name: the table's parts as written
    Dual,          // DUAL
    Derived,       // query: an inline view
    TableFunction, // name: the routine's parts; routine; args
};

// How a source joins the ones before it.
enum class JoinKind : unsigned char {
    None,  // the first source
    Comma, // a, b
    Inner, // [INNER] JOIN
    Left,  // LEFT [OUTER] JOIN
    Right, // RIGHT [OUTER] JOIN
    Full,  // FULL [OUTER] JOIN
    Cross, // CROSS JOIN
};

// One source of a FROM clause.
struct TableRef
{
    SourceKind kind = SourceKind::Table;
    JoinKind join = JoinKind::None;
    std::vector<QString> name;
    QString alias; // as emitted, quoted
    QueryPtr query;
    std::shared_ptr<const Routine> routine;
    std::vector<NodePtr> args;
    NodePtr on;                        // ON condition, or
    std::vector<QString> usingColumns; // USING: the columns' Oracle names
};

// A table of a block's FROM clause, as the rewrite rules read it.
struct BlockTable
{
    std::vector<QString> parts; // its name parts, for the catalog
    QString emitted;            // its alias as emitted
    std::vector<Col> cols;
};

// One query block: SELECT ... FROM ... [WHERE] [GROUP BY] [HAVING], or a
// parenthesised query as a member of a compound.
struct QueryBlock
{
    QueryPtr parenthesized;
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;
    NodePtr where;
    std::vector<NodePtr> groupBy;
    NodePtr having;
    std::vector<QString> names;     // its output columns' Oracle names
    std::vector<BlockTable> tables; // with GROUP BY: the tables of its FROM clause
};

enum class SetOperator : unsigned char {
    Union,     // UNION
    UnionAll,  // UNION ALL
    Intersect, // INTERSECT
    Minus,     // MINUS, or EXCEPT
};

// One term of ORDER BY: an expression or a select-list position, with
// Oracle's defaults for NULLs written out (last ascending, first descending).
struct OrderTerm
{
    NodePtr value;
    int position = 0; // from 1, when there is no value
    bool descending = false;
    bool nullsFirst = false;
};

struct Query
{
    std::vector<QueryBlock> blocks;     // the first, then the members of a compound
    std::vector<SetOperator> operators; // before each block but the first
    std::vector<OrderTerm> orderBy;
    std::vector<QString> names; // the output columns' Oracle names
    std::vector<VType> types;   // their types, set by the generator as it writes the query
};

} // namespace db::sql

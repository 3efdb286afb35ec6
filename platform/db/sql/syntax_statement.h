#pragma once

// The syntax tree of a statement that is not a query, as the parser builds
// it: INSERT, UPDATE, DELETE (and TRUNCATE, which is a DELETE of every row),
// anonymous blocks and CALL with their steps, SET ROLE, DDL, COMMIT,
// ROLLBACK and SET TRANSACTION. Names are resolved against the catalog and
// binds numbered (into the translation's slots) while parsing; expressions
// are expression trees (db/sql/syntax.h). The target's generator writes the tree
// (writeStatement() in generator.h, generator_statement.cpp) into what the
// executor runs. A query inside a statement (INSERT ... SELECT, a subquery
// in SET or WHERE) is a query's tree (db/sql/syntax_query.h).

#include "db/sql/syntax_query.h"

#include <QString>

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace db::sql {

// A column of the table a statement writes, resolved against the catalog.
struct ColumnRef
{
    QString name;    // Oracle name
    QString sqlName; // the catalog's text for it on the target, if it has one
    bool known = false;
    bool number = false; // a number column: text stored in it is read as a number
};

// A value stored in a column (SET column = value, or one of VALUES).
struct Assignment
{
    ColumnRef column; // INSERT values beyond the column list have none (known false, name empty)
    NodePtr value;
};

// The table a statement writes: SCHEMA.TABLE as written, and its alias as
// emitted (UPDATE and DELETE write "AS alias"; INSERT names no alias).
struct TargetTable
{
    std::vector<QString> name;
    QString alias;
};

struct InsertStatement
{
    TargetTable table;
    std::vector<ColumnRef> columns; // the column list, when one is written
    bool columnList = false;
    std::vector<Assignment> values; // VALUES (...)
    QueryPtr query;                 // or INSERT ... SELECT
};

struct UpdateStatement
{
    TargetTable table;
    std::vector<Assignment> assignments;
    NodePtr where;
};

struct DeleteStatement
{
    TargetTable table;
    NodePtr where;
};

using DmlStatement = std::variant<InsertStatement, UpdateStatement, DeleteStatement>;

// A procedure called from a block: the stored routine and its arguments.
struct ProcedureCall
{
    QString name; // as written, dotted
    std::shared_ptr<const Routine> procedure;
    std::vector<NodePtr> arguments;
};

enum class TransactionEnd : unsigned char { Commit,
                                            Rollback };

// One step of an anonymous block (BEGIN ... END) or the call of CALL.
using BlockStatement = std::variant<DmlStatement, ProcedureCall, TransactionEnd>;

struct AnonymousBlock
{
    std::vector<BlockStatement> steps;
};

// SET ROLE: roles with their passwords (never written out), or NONE.
struct SetRoleStatement
{
    std::vector<std::pair<QString, QString>> roles;
    bool none = false;
};

// DDL, passed on word by word: schema-qualified names and the type words
// take the target's spelling (KEVRA.T, NUMBER, VARCHAR2, DATE...).
struct DdlItem
{
    enum Kind : unsigned char { QualifiedName, // text: schema, table: table
                                Word,          // a word, a type name among them
                                String,        // text: the value
                                QuotedName,    // text: the name
                                Other } kind;  // text: as written (numbers, punctuation)
    QString text;
    QString table;
};

struct DdlStatement
{
    std::vector<DdlItem> items;
};

// SET TRANSACTION: nothing to run.
struct SetTransactionStatement
{
};

struct Statement
{
    std::variant<DmlStatement, AnonymousBlock, SetRoleStatement, DdlStatement, TransactionEnd, SetTransactionStatement> node;
};

} // namespace db::sql

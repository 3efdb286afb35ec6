#pragma once

// The target's side of the translation: writeQuery() and writeExpression()
// turn a query's and an expression's syntax tree into the target's text
// through the hooks below (generator_query.cpp and generator_expression.cpp,
// shared by both targets), writeStatement() a statement's tree into what the
// executor runs (generator_statement.cpp, shared likewise); every piece of text
// that differs between servers comes from the target's generator, and every
// Oracle function from the target's function table (name -> emitter).

#include "db/sql/catalog_reader.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace db::sql {

// An expression as translated: its text in the target's dialect, its
// inferred type and what Oracle would call it.
struct Ex
{
    QString sql;
    VType type = VType::Unknown;
    QString label; // Oracle heading when there is no alias
    bool nullLiteral = false;
    bool stringLiteral = false;
    bool numberLiteral = false;
    bool plainColumn = false; // a column of a table (storage keeps whole numbers whole)
    int bind = 0;             // a bind variable alone: its slot
    bool concat = false;
    std::vector<QString> parts; // concatenation operands, already made null-safe
};

class BindSlots;
class Generator;
struct Node;
struct Query;
struct Statement;

// The text of an expression's syntax tree on the generator's target; the
// nodes keep the types inferred on the way.
Ex writeExpression(const Generator &g, Node &n);
// The text of a query's syntax tree on the generator's target; the query
// keeps its output columns' inferred types (Query::types).
QString writeQuery(const Generator &g, Query &q);
// The type of an output column of a query already written.
VType columnType(const Query &q, int index);
// A statement's syntax tree written into the translation the executor runs
// (its kind, text, block steps, roles); the parser has already numbered the
// translation's bind slots.
void writeStatement(const Generator &g, Statement &s, Translation &tr);
// A concatenation's operands joined; other expressions as they are.
Ex finishConcat(Ex e);
// A stored function's SQL body with its arguments in place of its parameters.
QString substituteBody(const Routine &r, const std::vector<QString> &args);

// One Oracle function: its arguments already translated, its call written
// in the target's text.
struct FunctionEntry
{
    size_t minArgs;
    size_t maxArgs;
    Ex (*write)(const Generator &g, const QString &name, const std::vector<Ex> &args);
};
using FunctionTable = QHash<QString, FunctionEntry>;

// Helpers for the emitters.
QString callText(const QString &fn, const std::vector<QString> &args);
std::vector<QString> sqlOf(const std::vector<Ex> &args);
// The type of the first argument from `from` on, every `step`, that has one.
VType firstTyped(const std::vector<Ex> &args, size_t from, size_t step);

class Generator
{
public:
    virtual ~Generator() = default;
    virtual Target target() const = 0;

    // Names.
    virtual QString tableName(const std::vector<QString> &parts) const = 0;
    // DDL: a schema-qualified name, and a word (Oracle's type names become
    // the target's).
    virtual QString ddlName(const QString &schema, const QString &table) const = 0;
    virtual QString ddlWord(const QString &word) const { return word; }
    // A column of a table that the catalog does not list (SQLite reports it).
    virtual QString unknownColumn(const QString &oracleName) const = 0;
    virtual QString rowid(const QString &alias) const = 0;
    virtual QString dual() const = 0;
    // A parenthesised query as a query block of a compound.
    virtual QString parenthesizedQuery(const QString &inner) const = 0;
    // One term of ORDER BY (an expression or a select-list position), with
    // its direction and where NULLs go.
    virtual QString orderTerm(const QString &term, bool descending, bool nullsFirst) const;

    // Values.
    virtual QString bind(int index) const = 0;
    // The slots of the statement being written, where a user bind's value
    // read as a number gets a slot of its own (converted once when it is
    // bound); null where the target converts it in the statement's text.
    BindSlots *numberSlots = nullptr;
    // Whether SYSDATE and USER are bound by the executor (else sysdate() and user()).
    virtual bool clockIsBound() const = 0;
    virtual QString sysdate() const = 0;
    virtual QString user() const = 0;
    virtual QString dateLiteral(const QDate &date) const = 0;

    // Conversions where Oracle converts implicitly.
    virtual QString asText(const Ex &e) const = 0;
    virtual QString asNumber(const Ex &e) const = 0;
    virtual QString textAsDate(const QString &sql) const = 0;
    virtual QString emptyIfNull(const QString &sql) const = 0;
    // Appended to a LIKE written without ESCAPE: Oracle's LIKE then has no
    // escape character.
    virtual QString likeWithoutEscape() const { return QString(); }
    virtual QString nullSafeEquals(const QString &a, const QString &b) const = 0;

    // Arithmetic; type is the result's inferred type.
    // Numbers add and multiply alike on every server; dates and division
    // differ.
    virtual QString add(const Ex &l, const Ex &r, bool plus, VType type) const = 0;
    QString numberAdd(const Ex &l, const Ex &r, bool plus) const
    {
        QString sql = arithmeticOperand(l);
        numberOperation(sql, plus ? '+' : '-', r);
        return sql;
    }
    QString multiply(const Ex &l, const Ex &r) const
    {
        QString sql = arithmeticOperand(l);
        numberOperation(sql, '*', r);
        return sql;
    }
    // Turns a number's text into "(number op right)", or "fn(number, right)"
    // where the target computes NUMBER's + - * in a function, in place:
    // along a chain of terms the left side grows at both ends instead of
    // being copied at every term. `run` counts the terms of the same
    // operator just before this one in the chain: a function then takes the
    // term as one more argument instead of nesting another call, up to
    // kFunctionTerms arguments.
    static constexpr int kFunctionTerms = 100;
    void numberOperation(QString &number, char op, const Ex &r, int run = 0) const
    {
        const char *fn = numberFunction(op);
        if (fn && run % kFunctionTerms != 0) {
            number.chop(1);
            number += QStringLiteral(", ");
        } else if (fn) {
            number.prepend(QLatin1Char('('));
            number.prepend(QLatin1String(fn));
            number += QStringLiteral(", ");
        } else {
            number.prepend(QLatin1Char('('));
            number += QLatin1Char(' ');
            number += QLatin1Char(op);
            number += QLatin1Char(' ');
        }
        number += arithmeticOperand(r);
        number += QLatin1Char(')');
    }
    // The function computing a number's + - or * (nullptr: the operator),
    // which takes two or more terms.
    virtual const char *numberFunction(char) const { return nullptr; }
    // An operand of + - * as a number; a target may widen a literal there.
    virtual QString arithmeticOperand(const Ex &e) const { return asNumber(e); }
    // A number literal as written in the target's text.
    virtual QString numberLiteral(const QString &text) const { return text; }
    virtual QString divide(const Ex &l, const Ex &r) const = 0;

    // Whether the rewrite rules write an equality of two columns with the
    // one also equal to a constant on the right (db/sql/rewrite.h).
    virtual bool constantColumnsRight() const { return false; }

    // Stored routines: inlined from their SQL bodies, or called by name.
    virtual bool inlinesRoutines() const = 0;
    virtual QString routineCall(const QString &oracleName, const std::vector<QString> &args) const = 0;

    virtual const FunctionTable &functions() const = 0;
};

std::unique_ptr<Generator> makeSqliteGenerator();
std::unique_ptr<Generator> makePostgresGenerator(kevra_db_handle &h);

// PostgreSQL names of Oracle objects: KEVRA_PCP.INVENTARIO is
// kevra_pcp.inventario; a session-private table is pg_temp.schema__table;
// quoted when asked.
QString postgresTableName(const kevra_db_handle &h, const std::vector<QString> &parts, bool quoted);
// KEVRA.PKG_KEVRA.GET_EMPRESA is schema "kevra", name "pkg_kevra__get_empresa".
std::pair<QString, QString> postgresRoutineName(const QString &oracleName);

} // namespace db::sql

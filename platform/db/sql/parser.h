#pragma once

// The parser of the Oracle dialect we support: recursive descent over the
// tokens. Name resolution follows Oracle's rules (unquoted names fold to
// upper case, quoted ones are exact) against the target's catalog reader.
//
// Queries and expressions become a syntax tree (db/sql/syntax_query.h,
// db/sql/syntax.h) with their names resolved and their binds numbered;
// selectStatement() parses a whole query into its tree. Statements other
// than queries become a tree as well (db/sql/syntax_statement.h: DML,
// anonymous blocks and CALL, SET ROLE, DDL, transaction ends). The parser
// writes no text: the rewrite rules (db/sql/rewrite.h) then change the
// tree, and the target's generator writes it (writeQuery(),
// writeStatement()), inferring every node's type, so that dates stay dates
// through inline views, NVL, DECODE and arithmetic (db/sql/translator.cpp).

#include "db/sql/bind_slots.h"
#include "db/sql/catalog_reader.h"
#include "db/sql/generator.h"
#include "db/sql/rewrite.h"
#include "db/sql/syntax_query.h"
#include "db/sql/syntax_statement.h"
#include "db/sql/tokenizer.h"

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

namespace db::sql {

struct Source
{
    QString alias;     // Oracle alias
    QString qualified; // SCHEMA.TABLE of a table, upper case
    QString emitted;   // alias as emitted
    std::vector<Col> cols;
    const Query *derived = nullptr; // an inline view, whose columns' types it knows once written
    bool known = true;
    bool table = false;
    std::vector<QString> parts; // a table's name parts, for the catalog
};

struct Scope
{
    Scope *outer = nullptr;
    std::vector<Source> sources;
};

[[noreturn]] void fail(int code, const char *text);
[[noreturn]] void invalidIdentifier(const QString &name);
bool isReserved(const Token &t);
QString oracleName(const Token &t);
QString quotedPath(const std::vector<QString> &parts);

// How deep expressions and subqueries may nest. The parser recurses once per
// level (about ten frames for a parenthesis, more for a subquery), so the
// limits keep the stack well inside the 8 MB a thread has, sanitizers
// included (under 2 MB at the limits in a debug build with AddressSanitizer,
// under 512 KB in a release build); real statements nest a few levels.
constexpr int maxNesting = 100;
constexpr int maxSubqueries = 32;

class Parser
{
public:
    // catalog: where names resolve; functions: the Oracle functions the
    // target writes; parameters: the translation's, where binds are numbered.
    Parser(CatalogReader &catalog, const FunctionTable &functions, BindSlots &parameters, const QString &text);

    // The statement's tree, its names resolved and its binds numbered.
    ParsedStatement parse();

private:
    // tokens
    const Token &cur() const { return m_t[m_p]; }
    const Token &peek(size_t k = 1) const { return m_t[std::min(m_p + k, m_t.size() - 1)]; }
    bool atEnd() const { return cur().kind == TokenKind::End; }
    bool acceptWord(const char *w)
    {
        if (cur().isWord(w)) {
            ++m_p;
            return true;
        }
        return false;
    }
    bool acceptOp(const char *op)
    {
        if (cur().isOp(op)) {
            ++m_p;
            return true;
        }
        return false;
    }
    void expectWord(const char *w)
    {
        if (!acceptWord(w))
            fail(905, "missing keyword");
    }
    void expectClose()
    {
        if (!acceptOp(")"))
            fail(907, "missing right parenthesis");
    }
    bool isIdent(const Token &t) const { return t.kind == TokenKind::Word || t.kind == TokenKind::QuotedIdent; }

    // One level deeper for as long as it lives; too deep a statement is an
    // error, never a stack overflow.
    class Nesting
    {
    public:
        explicit Nesting(Parser &p, bool subquery = false);
        ~Nesting();
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
        bool m_subquery;
    };

    // parameters: see BindSlots::slot
    int bindSlot(Slot::Kind kind, const QString &name = QString()) { return m_slots.slot(kind, name); }

    // statements (parser_statement.cpp): the tree; the generator writes it
    Statement statement();
    DmlStatement dml(Scope *outer);
    TargetTable targetTable(Scope &scope);
    ColumnRef columnOf(const std::vector<Col> &columns, const QString &name) const;
    AnonymousBlock block();
    SetRoleStatement setRole();
    DdlStatement ddl();
    TransactionEnd transactionEnd();

    // queries (parser_query.cpp): a whole query, compound and ORDER BY
    // included, as a tree; the generator writes it with writeQuery().
    QueryPtr selectStatement(Scope *outer);
    // One block into b; its scope, where ORDER BY of a single block resolves.
    std::unique_ptr<Scope> queryBlock(Scope *outer, QueryBlock &b);
    void orderBy(Query &q, Scope *single);
    void fromClause(Scope &scope, std::vector<TableRef> &from);
    TableRef tableRef(Scope &scope);
    Source tableSource(std::vector<QString> parts, const QString &alias);
    NodePtr columnNode(const Source &src, size_t index) const;
    std::optional<QString> tableAlias();
    std::vector<QString> dottedName(std::vector<bool> *quoted = nullptr);

    // expressions (parser_expression.cpp)
    NodePtr exprNode(Scope &s);
    NodePtr orExpr(Scope &s);
    NodePtr andExpr(Scope &s);
    NodePtr notExpr(Scope &s);
    NodePtr predicate(Scope &s);
    NodePtr predicateRest(Scope &s, NodePtr l);
    NodePtr additive(Scope &s);
    NodePtr multiplicative(Scope &s);
    NodePtr unary(Scope &s);
    NodePtr primary(Scope &s);
    NodePtr identifierExpr(Scope &s);
    NodePtr functionCall(Scope &s, const std::vector<QString> &parts, bool quotedName);
    NodePtr builtinCall(const QString &name, std::vector<NodePtr> args, bool star, bool distinct);
    NodePtr caseExpr(Scope &s);
    std::vector<NodePtr> arguments(Scope &s, bool *star = nullptr, bool *distinct = nullptr);
    NodePtr resolveColumn(Scope &s, const std::vector<QString> &parts);
    NodePtr storedFunction(const std::shared_ptr<const Routine> &r, std::vector<NodePtr> args);

    QString labelFrom(size_t first) const;

    CatalogReader *m_cat;
    const FunctionTable &m_functions;
    BindSlots &m_slots;
    const QString &m_src;
    std::vector<Token> m_t;
    size_t m_p = 0;
    int m_derived = 0;
    int m_depth = 0;
    int m_subqueries = 0;
};

} // namespace db::sql

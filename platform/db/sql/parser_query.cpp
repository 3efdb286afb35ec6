// Queries: SELECT blocks, set operators, ORDER BY, the FROM clause with
// joins, inline views, table functions and DUAL, parsed into the query's
// syntax tree (db/sql/syntax_query.h).

#include "db/sql/parser.h"

#include "db/errors.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace db::sql {

// The name Oracle gives a select-list expression without an alias: a
// column's or a pseudo-column's name, or a call as written (labelFrom()).
static QString heading(const Node &n)
{
    // An empty result tells queryBlock() to build the heading from the expression's tokens
    // instead.
    switch (n.kind) {
    case NodeKind::Sysdate:
    case NodeKind::User:
    case NodeKind::Column:
    case NodeKind::UnresolvedColumn:
    case NodeKind::Rowid:
    case NodeKind::Aggregate:
    case NodeKind::Function:
    case NodeKind::Routine:
    case NodeKind::ServerFunction:
        return n.label;
    default:
        return QString();
    }
}

// ---------------------------------------------------------------- SELECT

QueryPtr Parser::selectStatement(Scope *outer)
{
    // Held for the whole query, so that nested subqueries add up against their own limit as well
    // as the general one.
    const Nesting nesting(*this, true);
    auto q = std::make_unique<Query>();
    q->blocks.emplace_back();
    // The first block's scope is kept alive because ORDER BY may still need it; the scopes of
    // later blocks are dropped at once.
    const std::unique_ptr<Scope> first = queryBlock(outer, q->blocks.back());
    // The first block names the columns of the whole query. Later blocks must match it in number,
    // and their own headings are not used outside them.
    q->names = q->blocks.back().names;
    // Operators are stored flat and in written order, with operators[i] standing between blocks[i]
    // and blocks[i + 1]. A UNION B MINUS C gives three blocks and two operators.
    for (;;) {
        SetOperator op;
        if (acceptWord("UNION"))
            op = acceptWord("ALL") ? SetOperator::UnionAll : SetOperator::Union;
        else if (acceptWord("INTERSECT"))
            op = SetOperator::Intersect;
        else if (acceptWord("MINUS") || acceptWord("EXCEPT"))
            op = SetOperator::Minus;
        else
            break;
        q->operators.push_back(op);
        q->blocks.emplace_back();
        queryBlock(outer, q->blocks.back());
        if (q->blocks.back().names.size() != q->names.size())
            fail(1789, "query block has incorrect number of result columns");
    }
    // After a set operator no single FROM clause applies, so a null scope limits ORDER BY to
    // headings and positions.
    if (cur().isWord("ORDER"))
        orderBy(*q, q->blocks.size() > 1 ? nullptr : first.get());
    // The words after FOR UPDATE are passed over up to the end of this query, and the tree keeps
    // no trace of them.
    if (acceptWord("FOR")) {
        expectWord("UPDATE");
        while (!atEnd() && !cur().isOp(")") && !cur().isOp(";"))
            ++m_p;
    }
    return q;
}

// Turns each item into either a position in the select list or an expression. single is the scope
// for expressions, and null for a compound query.
void Parser::orderBy(Query &q, Scope *single)
{
    expectWord("ORDER");
    acceptWord("SIBLINGS");
    expectWord("BY");
    do {
        OrderTerm term;
        const Token &t = cur();
        const bool bare = isIdent(t) && !peek().isOp(".") && !peek().isOp("(");
        int ordinal = 0;
        // Headings are tried before the columns of the FROM clause, so an alias wins over a table
        // column of the same name. With headings A and B, ORDER BY b gives position 2. If a
        // heading occurs twice, the first one is taken. Zero means no match, since positions start
        // at 1.
        if (bare) {
            const QString name = oracleName(t);
            for (size_t i = 0; i < q.names.size(); ++i) {
                if (q.names[i] == name) {
                    ordinal = int(i) + 1;
                    break;
                }
            }
        }
        if (ordinal) {
            ++m_p;
            term.position = ordinal;
        } else if (t.kind == TokenKind::Number && (peek().isOp(",") || peek().isWord("ASC") || peek().isWord("DESC") || peek().isWord("NULLS") || peek().kind == TokenKind::End || peek().isOp(")") || peek().isOp(";") || peek().isWord("FOR"))) {
            // A number counts as a position only when the item ends after it; in ORDER BY 1 + x it
            // begins an expression. toInt() gives 0 for text that is not an integer, so 1.5 is
            // refused by the same range test as 0.
            const int n = t.text.toInt();
            if (n < 1 || n > int(q.names.size()))
                fail(1785, "ORDER BY item must be the number of a SELECT-list expression");
            ++m_p;
            term.position = n;
        } else if (!single) {
            if (bare)
                invalidIdentifier(quoteIdent(oracleName(t)));
            fail(1785, "ORDER BY item must be the number of a SELECT-list expression");
        } else {
            term.value = exprNode(*single);
        }
        if (acceptWord("DESC"))
            term.descending = true;
        else
            acceptWord("ASC");
        // Oracle's default puts NULLs last when ascending and first when descending. It is
        // recorded explicitly, because a target may sort them differently; NULLS FIRST or NULLS
        // LAST then overrides it.
        term.nullsFirst = term.descending;
        if (acceptWord("NULLS")) {
            if (acceptWord("FIRST"))
                term.nullsFirst = true;
            else if (acceptWord("LAST"))
                term.nullsFirst = false;
            else
                fail(905, "missing keyword");
        }
        q.orderBy.push_back(std::move(term));
    } while (acceptOp(","));
}

// Fills b and returns the scope with the block's sources. The clauses are not parsed in written
// order: m_p jumps to FROM, back to the select list, then past FROM to WHERE and the rest. For a
// block in parentheses the returned scope has no sources.
std::unique_ptr<Scope> Parser::queryBlock(Scope *outer, QueryBlock &b)
{
    auto scope = std::make_unique<Scope>();
    scope->outer = outer;
    if (acceptOp("(")) {
        // The nested query gets the outer scope and not the new one, as the parentheses add no
        // tables of their own.
        b.parenthesized = selectStatement(outer);
        expectClose();
        b.names = b.parenthesized->names;
        return scope;
    }
    if (!acceptWord("SELECT"))
        fail(928, "missing SELECT keyword");
    if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
        b.distinct = true;
    else
        acceptWord("ALL");

    // The FROM clause comes first: the select list resolves names in it.
    const size_t listStart = m_p;
    // Zero can mean "not found", because SELECT has already been consumed and FROM cannot be the
    // first token.
    size_t fromPos = 0;
    int depth = 0;
    // Looks for the FROM at this block's own level. Counting parentheses skips those inside, such
    // as in SELECT (SELECT 1 FROM dual) FROM t or EXTRACT(YEAR FROM d). A closing parenthesis at
    // depth 0 ends the enclosing subquery, so the scan must not run past it.
    for (size_t i = m_p; i < m_t.size(); ++i) {
        const Token &t = m_t[i];
        if (t.kind == TokenKind::End || (depth == 0 && (t.isOp(")") || t.isOp(";"))))
            break;
        if (t.isOp("("))
            ++depth;
        else if (t.isOp(")"))
            --depth;
        else if (depth == 0 && t.isWord("FROM")) {
            fromPos = i;
            break;
        }
    }
    if (!fromPos)
        fail(923, "FROM keyword not found where expected");
    m_p = fromPos + 1;
    fromClause(*scope, b.from);
    // Remembered so that parsing can resume after the FROM clause once the select list is done.
    const size_t fromEnd = m_p;

    m_p = listStart;
    // Nothing stands between SELECT and FROM.
    if (m_p == fromPos)
        fail(936, "missing expression");
    for (;;) {
        // Recognises the forms *, T.* and S.T.* by looking ahead, before exprNode() could take the
        // name for a column.
        if (cur().isOp("*") || (isIdent(cur()) && peek().isOp(".") && peek(2).isOp("*")) || (isIdent(cur()) && peek().isOp(".") && isIdent(peek(2)) && peek(3).isOp(".") && peek(4).isOp("*"))) {
            QString qualifier;
            if (!cur().isOp("*")) {
                std::vector<QString> parts;
                parts.push_back(oracleName(cur()));
                m_p += 2;
                if (isIdent(cur())) {
                    parts.push_back(oracleName(cur()));
                    m_p += 2;
                }
                qualifier = parts.size() == 1 ? parts[0] : parts[0] + QLatin1Char('.') + parts[1];
            }
            ++m_p; // *
            // A plain asterisk needs no match; a qualified one must find at least one source.
            bool found = qualifier.isEmpty();
            for (const Source &src : scope->sources) {
                if (!qualifier.isEmpty() && src.alias != qualifier && src.qualified != qualifier)
                    continue;
                found = true;
                if (!src.known) {
                    // The columns cannot be listed here, so one item covers them all under the
                    // source's emitted alias.
                    SelectItem item;
                    item.star = src.emitted + QStringLiteral(".*");
                    b.items.push_back(std::move(item));
                    continue;
                }
                // The asterisk is expanded into one item per column, in FROM order and then column
                // order, so the output does not depend on how the target would expand it.
                for (size_t i = 0; i < src.cols.size(); ++i) {
                    SelectItem item;
                    item.value = columnNode(src, i);
                    item.name = src.cols[i].name;
                    b.names.push_back(item.name);
                    b.items.push_back(std::move(item));
                }
            }
            if (!found)
                invalidIdentifier(quoteIdent(qualifier));
        } else {
            const size_t start = m_p;
            SelectItem item;
            item.value = exprNode(*scope);
            // After AS any identifier is accepted, even a reserved word. Without AS a reserved
            // word is not an alias, which keeps FROM from being taken as one.
            if (acceptWord("AS")) {
                if (!isIdent(cur()))
                    fail(923, "FROM keyword not found where expected");
                item.name = oracleName(cur());
                ++m_p;
            } else if (isIdent(cur()) && !isReserved(cur())) {
                item.name = oracleName(cur());
                ++m_p;
            } else {
                item.name = heading(*item.value);
                if (item.name.isEmpty())
                    item.name = labelFrom(start);
            }
            b.names.push_back(item.name);
            b.items.push_back(std::move(item));
        }
        // The list must end exactly at the FROM found by the scan. Anywhere else a comma is
        // required, and a comma directly before FROM is an error.
        if (m_p == fromPos)
            break;
        if (!acceptOp(","))
            fail(923, "FROM keyword not found where expected");
        if (m_p == fromPos)
            fail(936, "missing expression");
    }
    // The FROM clause has already been parsed, so it is skipped here.
    m_p = fromEnd;

    if (acceptWord("WHERE"))
        b.where = exprNode(*scope);
    // Hierarchical queries are rejected explicitly, not left as unread tokens.
    if (cur().isWord("CONNECT") || cur().isWord("START"))
        fail(900, "invalid SQL statement");
    // Only catalog tables are recorded for the groups; inline views, table functions and DUAL do
    // not set table and are left out.
    if (acceptWord("GROUP")) {
        expectWord("BY");
        do
            b.groupBy.push_back(exprNode(*scope));
        while (acceptOp(","));
        // the tables the rewrite rules look the groups up in
        for (const Source &src : scope->sources)
            if (src.table && !src.parts.empty())
                b.tables.push_back(BlockTable {src.parts, src.emitted, src.cols});
    }
    if (acceptWord("HAVING"))
        b.having = exprNode(*scope);
    return scope;
}

// Joins form a flat list in written order, where join says how an entry is attached to what
// precedes it. FROM a, b LEFT JOIN c ON ... gives a, then b as Comma, then c as Left. The first
// entry keeps its default join.
void Parser::fromClause(Scope &scope, std::vector<TableRef> &from)
{
    from.push_back(tableRef(scope));
    for (;;) {
        if (acceptOp(",")) {
            from.push_back(tableRef(scope));
            from.back().join = JoinKind::Comma;
            continue;
        }
        JoinKind join;
        bool needsOn = true;
        // The comma expression lets expectWord(), which returns nothing, stand in a condition:
        // INNER without JOIN fails inside it.
        if (acceptWord("JOIN") || (acceptWord("INNER") && (expectWord("JOIN"), true))) {
            join = JoinKind::Inner;
        } else if (cur().isWord("LEFT") || cur().isWord("RIGHT") || cur().isWord("FULL")) {
            join = cur().isWord("LEFT") ? JoinKind::Left : cur().isWord("RIGHT") ? JoinKind::Right
                                                                                 : JoinKind::Full;
            ++m_p;
            acceptWord("OUTER");
            expectWord("JOIN");
        } else if (acceptWord("CROSS")) {
            expectWord("JOIN");
            join = JoinKind::Cross;
            needsOn = false;
        } else {
            break;
        }
        from.push_back(tableRef(scope));
        // The reference is valid only until the next push_back on from. Subqueries in the ON
        // condition fill lists of their own, so parsing it does not disturb ref.
        TableRef &ref = from.back();
        ref.join = join;
        if (needsOn) {
            if (acceptWord("ON")) {
                // Parsed after tableRef() has added the joined table to the scope, so the
                // condition can use its columns along with those of the tables before it.
                ref.on = exprNode(scope);
            } else if (acceptWord("USING")) {
                if (!acceptOp("("))
                    fail(906, "missing left parenthesis");
                do {
                    if (!isIdent(cur()))
                        fail(904, "invalid identifier");
                    // The names are only folded and stored; they are not checked against the
                    // sources here.
                    ref.usingColumns.push_back(oracleName(cur()));
                    ++m_p;
                } while (acceptOp(","));
                expectClose();
            } else {
                fail(905, "missing keyword");
            }
        }
    }
}

// Returns nothing when no alias is present. A bare word is an alias unless isReserved() says
// otherwise, so a keyword that can follow a table must be reserved, or it would be swallowed as
// the table's alias.
std::optional<QString> Parser::tableAlias()
{
    if (cur().isWord("AS") && isIdent(peek())) {
        ++m_p;
    }
    if (cur().kind == TokenKind::QuotedIdent || (cur().kind == TokenKind::Word && !isReserved(cur()))) {
        QString alias = oracleName(cur());
        ++m_p;
        return alias;
    }
    return std::nullopt;
}

// When quoted is given, it receives one entry per part, parallel to the result.
std::vector<QString> Parser::dottedName(std::vector<bool> *quoted)
{
    std::vector<QString> parts;
    if (!isIdent(cur()))
        fail(903, "invalid table name");
    for (;;) {
        parts.push_back(oracleName(cur()));
        if (quoted)
            quoted->push_back(cur().kind == TokenKind::QuotedIdent);
        ++m_p;
        if (cur().isOp(".") && isIdent(peek()))
            ++m_p;
        else
            break;
    }
    return parts;
}

Source Parser::tableSource(std::vector<QString> parts, const QString &alias)
{
    Source src;
    src.table = true;
    src.parts = parts;
    // Only the last two parts count: S.T gives S.T, and a plain T stays T without a schema.
    src.qualified = parts.size() > 1 ? parts[parts.size() - 2] + QLatin1Char('.') + parts.back() : parts.back();
    src.alias = alias.isEmpty() ? parts.back() : alias;
    src.emitted = quoteIdent(src.alias);
    src.cols = m_cat->tableColumns(parts);
    // No columns from the catalog is taken to mean that the table does not exist.
    if (src.cols.empty())
        fail(942, "table or view does not exist");
    return src;
}

// Parses one item of the FROM clause and adds its source to the scope only at the end, so the item
// cannot refer to itself.
TableRef Parser::tableRef(Scope &scope)
{
    Source src;
    TableRef ref;
    if (cur().isOp("(") && (peek().isWord("SELECT") || peek().isOp("("))) {
        ++m_p;
        ref.kind = SourceKind::Derived;
        // An inline view gets the enclosing query's scope, not this one, so it cannot see its
        // neighbours in the same FROM clause. The source later keeps a plain pointer to this
        // query; that stays valid when ref is moved, because the query itself remains in place on
        // the heap.
        ref.query = selectStatement(scope.outer);
        expectClose();
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
        // Without an alias the source gets a generated name for the output, while src.alias stays
        // empty and its columns are reached unqualified. The counter is shared with table
        // functions and rises only when a name is generated, so no number is used twice.
        src.emitted = quoteIdent(alias ? *alias : QStringLiteral("GW_SUBQUERY_%1").arg(++m_derived));
        // The columns' types are the inline view's, known once it is written.
        src.derived = ref.query.get();
        for (const QString &name : ref.query->names)
            src.cols.push_back(Col {name, VType::Unknown, {}});
    } else if (cur().isWord("TABLE") && peek().isOp("(")) {
        m_p += 2;
        std::vector<bool> quoted;
        ref.kind = SourceKind::TableFunction;
        ref.name = dottedName(&quoted);
        const QString name = QStringList(ref.name.begin(), ref.name.end()).join(QLatin1Char('.'));
        ref.routine = m_cat->routine(name);
        if (!ref.routine || ref.routine->kind != QLatin1String("TABLE"))
            invalidIdentifier(quoteIdent(name));
        // The argument list is optional: TABLE(f) and TABLE(f()) both give no arguments. The
        // closing parenthesis of TABLE itself is read afterwards.
        if (acceptOp("(")) {
            if (!acceptOp(")")) {
                do
                    ref.args.push_back(exprNode(scope));
                while (acceptOp(","));
                expectClose();
            }
        }
        expectClose();
        if (ref.args.size() != size_t(ref.routine->params.size()))
            throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(ref.name.back()));
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
        src.emitted = quoteIdent(alias ? *alias : QStringLiteral("GW_TABLE_%1").arg(++m_derived));
        src.cols = m_cat->routineColumns(*ref.routine);
    } else {
        ref.name = dottedName();
        const auto alias = tableAlias();
        // DUAL is answered without the catalog: one text column named DUMMY. Only the one-part
        // name is treated this way; with a schema it is looked up like other tables.
        if (ref.name.size() == 1 && ref.name[0] == QLatin1String("DUAL")) {
            ref.kind = SourceKind::Dual;
            src.alias = alias.value_or(QStringLiteral("DUAL"));
            src.qualified = QStringLiteral("DUAL");
            src.emitted = quoteIdent(src.alias);
            src.cols.push_back(Col {QStringLiteral("DUMMY"), VType::Text, {}});
        } else {
            if (ref.name.size() > 2)
                fail(933, "SQL command not properly ended");
            src = tableSource(ref.name, alias.value_or(QString()));
        }
    }
    // The table reference and the column nodes must use the same emitted alias, or the columns
    // would name a table that the FROM clause does not have.
    ref.alias = src.emitted;
    scope.sources.push_back(std::move(src));
    return ref;
}

// A column of a source as a node: the source's alias as emitted and the
// column's name on the target; an inline view's column takes its type when
// the view is written.
NodePtr Parser::columnNode(const Source &src, size_t index) const
{
    const Col &c = src.cols[index];
    // A name the catalog gives for the target is used as it stands; otherwise the Oracle name is
    // quoted.
    NodePtr e = makeNode(NodeKind::Column, src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName));
    e->type = c.type;
    e->label = c.name;
    e->plainColumn = src.table;
    // The type is still Unknown for a view's column, so the node keeps the query and the column's
    // index, from which the type can be found later.
    if (src.derived) {
        e->derived = src.derived;
        e->index = int(index);
    }
    return e;
}

} // namespace db::sql

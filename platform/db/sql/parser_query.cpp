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
    const Nesting nesting(*this, true);
    auto q = std::make_unique<Query>();
    q->blocks.emplace_back();
    const std::unique_ptr<Scope> first = queryBlock(outer, q->blocks.back());
    q->names = q->blocks.back().names;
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
    if (cur().isWord("ORDER"))
        orderBy(*q, q->blocks.size() > 1 ? nullptr : first.get());
    if (acceptWord("FOR")) {
        expectWord("UPDATE");
        while (!atEnd() && !cur().isOp(")") && !cur().isOp(";"))
            ++m_p;
    }
    return q;
}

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

std::unique_ptr<Scope> Parser::queryBlock(Scope *outer, QueryBlock &b)
{
    auto scope = std::make_unique<Scope>();
    scope->outer = outer;
    if (acceptOp("(")) {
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
    size_t fromPos = 0;
    int depth = 0;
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
    const size_t fromEnd = m_p;

    m_p = listStart;
    if (m_p == fromPos)
        fail(936, "missing expression");
    for (;;) {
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
            bool found = qualifier.isEmpty();
            for (const Source &src : scope->sources) {
                if (!qualifier.isEmpty() && src.alias != qualifier && src.qualified != qualifier)
                    continue;
                found = true;
                if (!src.known) {
                    SelectItem item;
                    item.star = src.emitted + QStringLiteral(".*");
                    b.items.push_back(std::move(item));
                    continue;
                }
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
        if (m_p == fromPos)
            break;
        if (!acceptOp(","))
            fail(923, "FROM keyword not found where expected");
        if (m_p == fromPos)
            fail(936, "missing expression");
    }
    m_p = fromEnd;

    if (acceptWord("WHERE"))
        b.where = exprNode(*scope);
    if (cur().isWord("CONNECT") || cur().isWord("START"))
        fail(900, "invalid SQL statement");
    if (acceptWord("GROUP")) {
        expectWord("BY");
        do
            b.groupBy.push_back(exprNode(*scope));
        while (acceptOp(","));
        groupedByKeys(*scope, b, b.groupBy);
    }
    if (acceptWord("HAVING"))
        b.having = exprNode(*scope);
    return scope;
}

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
        TableRef &ref = from.back();
        ref.join = join;
        if (needsOn) {
            if (acceptWord("ON")) {
                ref.on = exprNode(scope);
            } else if (acceptWord("USING")) {
                if (!acceptOp("("))
                    fail(906, "missing left parenthesis");
                do {
                    if (!isIdent(cur()))
                        fail(904, "invalid identifier");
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

namespace {

// The pairs of columns (their text on the target) that a condition, where
// it holds, makes equal: "=" between two columns among its conjuncts.
void equalColumns(const Node &condition, std::vector<std::pair<QString, QString>> &pairs)
{
    std::vector<const Node *> terms;
    conjuncts(condition, terms);
    for (const Node *t : terms) {
        if (t->kind != NodeKind::Compare || t->text != QLatin1String("="))
            continue;
        const Node &l = unwrapped(*t->kids[0]);
        const Node &r = unwrapped(*t->kids[1]);
        if (l.kind == NodeKind::Column && r.kind == NodeKind::Column)
            pairs.emplace_back(l.text, r.text);
    }
}

} // namespace

// Where the grouped columns of a table include one of its keys, the other
// grouped columns of that table depend on the key and add nothing to the
// groups: they are left out, and the key is grouped by the row's number
// where the table has one, so the groups are sorted by one whole number
// instead of by texts. Same groups (rows left out by an outer join have
// every column null, key and row number alike); the columns left out still
// read the same value on every row of a group.
//
// A key also counts as grouped where the block's conditions make it equal to
// columns the other groups decide: then every grouped column of its table is
// left out. The equalities are those of the WHERE clause and of the ON of
// inner joins, which hold on every row grouped (both sides not null and
// equal); not those of an outer join's ON, which keeps the rows where it
// fails, nor those of inner joins before a right or full join, which adds
// rows where they never held.
void Parser::groupedByKeys(const Scope &scope, const QueryBlock &block, std::vector<NodePtr> &groups)
{
    std::vector<std::pair<QString, QString>> equal;
    if (block.where)
        equalColumns(*block.where, equal);
    bool outerAfter = false;
    for (auto ref = block.from.rbegin(); ref != block.from.rend(); ++ref) {
        if (ref->on && ref->join == JoinKind::Inner && !outerAfter)
            equalColumns(*ref->on, equal);
        outerAfter = outerAfter || ref->join == JoinKind::Right || ref->join == JoinKind::Full;
    }
    if (!equal.empty()) {
        struct Table
        {
            const Source *src;
            QStringList columns; // as the groups name them
            std::vector<QStringList> keys;
        };
        std::vector<Table> tables;
        for (const Source &src : scope.sources) {
            if (!src.table || src.parts.empty())
                continue;
            Table t {&src, {}, {}};
            for (const Col &c : src.cols)
                t.columns << src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName);
            for (const QStringList &key : m_cat->tableKeys(src.parts).unique) {
                QStringList texts;
                for (const QString &name : key) {
                    for (size_t c = 0; c < src.cols.size(); ++c)
                        if (src.cols[c].name == name)
                            texts << t.columns[qsizetype(c)];
                }
                if (!texts.isEmpty() && texts.size() == key.size())
                    t.keys.push_back(texts);
            }
            if (!t.keys.empty())
                tables.push_back(std::move(t));
        }
        // What a set of columns decides: the columns equal to them, and
        // every column of a table one of whose keys they decide.
        auto decided = [&](QSet<QString> columns) {
            std::vector<bool> whole(tables.size(), false);
            for (bool more = true; more;) {
                more = false;
                for (const auto &[a, b] : equal) {
                    if (columns.contains(a) != columns.contains(b)) {
                        columns.insert(a);
                        columns.insert(b);
                        more = true;
                    }
                }
                for (size_t i = 0; i < tables.size(); ++i) {
                    if (whole[i])
                        continue;
                    for (const QStringList &key : tables[i].keys) {
                        if (std::all_of(key.begin(), key.end(), [&](const QString &c) { return columns.contains(c); })) {
                            for (const QString &c : tables[i].columns)
                                columns.insert(c);
                            whole[i] = more = true;
                            break;
                        }
                    }
                }
            }
            return columns;
        };
        for (const Table &t : tables) {
            QSet<QString> others;
            bool grouped = false;
            for (const NodePtr &g : groups) {
                if (g->kind != NodeKind::Column)
                    continue;
                if (t.columns.contains(g->text))
                    grouped = true;
                else
                    others.insert(g->text);
            }
            if (!grouped)
                continue;
            const QSet<QString> known = decided(others);
            const bool keyKnown = std::any_of(t.keys.begin(), t.keys.end(), [&](const QStringList &key) {
                return std::all_of(key.begin(), key.end(), [&](const QString &c) { return known.contains(c); });
            });
            if (keyKnown)
                groups.erase(std::remove_if(groups.begin(), groups.end(),
                                            [&](const NodePtr &g) { return g->kind == NodeKind::Column && t.columns.contains(g->text); }),
                             groups.end());
        }
    }
    for (const Source &src : scope.sources) {
        if (!src.table || src.parts.empty())
            continue;
        const QString prefix = src.emitted + QLatin1Char('.');
        auto columnText = [&](const Col &c) { return prefix + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName); };
        std::vector<size_t> positions;
        QStringList grouped;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (groups[i]->kind != NodeKind::Column)
                continue;
            for (const Col &c : src.cols) {
                if (groups[i]->text == columnText(c)) {
                    positions.push_back(i);
                    grouped << c.name;
                    break;
                }
            }
        }
        if (positions.empty())
            continue;
        const TableKeys keys = m_cat->tableKeys(src.parts);
        const QStringList *key = nullptr;
        for (const QStringList &k : keys.unique) {
            bool all = true;
            for (const QString &c : k)
                all = all && grouped.contains(c);
            if (all && (!key || k.size() < key->size()))
                key = &k;
        }
        if (!key)
            continue;
        auto nodeOf = [&](const QString &name) {
            for (size_t c = 0; c < src.cols.size(); ++c)
                if (src.cols[c].name == name)
                    return columnNode(src, c);
            return makeNode(NodeKind::Column, prefix + quoteIdent(name));
        };
        std::vector<NodePtr> replacement;
        if (!keys.rowNumber.isEmpty())
            replacement.push_back(nodeOf(keys.rowNumber));
        else
            for (const QString &c : *key)
                replacement.push_back(nodeOf(c));
        std::vector<NodePtr> next;
        for (size_t i = 0; i < groups.size(); ++i) {
            if (i == positions.front())
                std::move(replacement.begin(), replacement.end(), std::back_inserter(next));
            else if (std::find(positions.begin(), positions.end(), i) == positions.end())
                next.push_back(std::move(groups[i]));
        }
        groups = std::move(next);
    }
}

Source Parser::tableSource(std::vector<QString> parts, const QString &alias)
{
    Source src;
    src.table = true;
    src.parts = parts;
    src.qualified = parts.size() > 1 ? parts[parts.size() - 2] + QLatin1Char('.') + parts.back() : parts.back();
    src.alias = alias.isEmpty() ? parts.back() : alias;
    src.emitted = quoteIdent(src.alias);
    src.cols = m_cat->tableColumns(parts);
    if (src.cols.empty())
        fail(942, "table or view does not exist");
    return src;
}

TableRef Parser::tableRef(Scope &scope)
{
    Source src;
    TableRef ref;
    if (cur().isOp("(") && (peek().isWord("SELECT") || peek().isOp("("))) {
        ++m_p;
        ref.kind = SourceKind::Derived;
        ref.query = selectStatement(scope.outer);
        expectClose();
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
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
    NodePtr e = makeNode(NodeKind::Column, src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName));
    e->type = c.type;
    e->label = c.name;
    e->plainColumn = src.table;
    if (src.derived) {
        e->derived = src.derived;
        e->index = int(index);
    }
    return e;
}

} // namespace db::sql

// Rewrite rules: a parsed statement's tree changed, before it is written,
// into one that gives the same rows at less cost on the target.

#include "db/sql/rewrite.h"

#include "db/sql/tokenizer.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <iterator>

namespace db::sql {

namespace {

bool isConstant(const Node &n)
{
    return n.kind == NodeKind::Bind || n.kind == NodeKind::Number || n.kind == NodeKind::String;
}

// SQLite carries a column's value from a "column = constant" term of a
// WHERE clause into the other terms that name the column. Where that column
// is the left side of an equality with a column of another table, SQLite
// still offers the equality as a way to look the column's table up through
// the other table's row, and may take it, checking the constant again on
// every row; with the column on the right the equality becomes "other
// column = constant" and both tables are looked up by the constant. So in
// a WHERE clause's conjunction, an equality of two columns where only one
// of them is also equal to a constant in the same conjunction is written
// with that column on the right. An equality holds either way round (both
// sides are converted alike, see comparedText), so the results are the same.
void constantColumnsRight(Node &where)
{
    std::vector<Node *> terms;
    conjuncts(where, terms);
    QStringList constant;
    for (Node *t : terms) {
        if (t->kind != NodeKind::Compare || t->text != QLatin1String("="))
            continue;
        Node &l = unwrapped(*t->kids[0]);
        Node &r = unwrapped(*t->kids[1]);
        if (l.kind == NodeKind::Column && isConstant(r))
            constant << l.text;
        else if (r.kind == NodeKind::Column && isConstant(l))
            constant << r.text;
    }
    if (constant.isEmpty())
        return;
    for (Node *t : terms) {
        if (t->kind != NodeKind::Compare || t->text != QLatin1String("="))
            continue;
        const Node &l = unwrapped(*t->kids[0]);
        const Node &r = unwrapped(*t->kids[1]);
        if (l.kind == NodeKind::Column && r.kind == NodeKind::Column && constant.contains(l.text) && !constant.contains(r.text))
            std::swap(t->kids[0], t->kids[1]);
    }
}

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

// A column of a table of the block as the parser writes it.
NodePtr tableColumnNode(const BlockTable &src, size_t index)
{
    const Col &c = src.cols[index];
    NodePtr e = makeNode(NodeKind::Column, src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName));
    e->type = c.type;
    e->label = c.name;
    e->plainColumn = true;
    return e;
}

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
void groupedByKeys(CatalogReader &catalog, QueryBlock &block)
{
    std::vector<NodePtr> &groups = block.groupBy;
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
            const BlockTable *src;
            QStringList columns; // as the groups name them
            std::vector<QStringList> keys;
        };
        std::vector<Table> tables;
        for (const BlockTable &src : block.tables) {
            if (src.parts.empty())
                continue;
            Table t {&src, {}, {}};
            for (const Col &c : src.cols)
                t.columns << src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName);
            for (const QStringList &key : catalog.tableKeys(src.parts).unique) {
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
    for (const BlockTable &src : block.tables) {
        if (src.parts.empty())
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
        const TableKeys keys = catalog.tableKeys(src.parts);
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
                    return tableColumnNode(src, c);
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

void rewriteNode(Node &n, CatalogReader &catalog, const RewriteOptions &options);

void rewriteQuery(Query &q, CatalogReader &catalog, const RewriteOptions &options)
{
    auto node = [&](const NodePtr &n) {
        if (n)
            rewriteNode(*n, catalog, options);
    };
    for (QueryBlock &b : q.blocks) {
        if (b.parenthesized)
            rewriteQuery(*b.parenthesized, catalog, options);
        for (TableRef &ref : b.from) {
            if (ref.query)
                rewriteQuery(*ref.query, catalog, options);
            for (const NodePtr &a : ref.args)
                node(a);
            node(ref.on);
        }
        for (const SelectItem &item : b.items)
            node(item.value);
        node(b.where);
        for (const NodePtr &g : b.groupBy)
            node(g);
        node(b.having);
        if (!b.groupBy.empty())
            groupedByKeys(catalog, b);
        if (b.where && options.constantColumnsRight)
            constantColumnsRight(*b.where);
    }
    for (const OrderTerm &t : q.orderBy)
        node(t.value);
}

void rewriteNode(Node &n, CatalogReader &catalog, const RewriteOptions &options)
{
    for (const NodePtr &k : n.kids)
        if (k)
            rewriteNode(*k, catalog, options);
    if (n.query)
        rewriteQuery(*n.query, catalog, options);
}

void rewriteAssignments(std::vector<Assignment> &list, CatalogReader &catalog, const RewriteOptions &options)
{
    for (Assignment &a : list)
        if (a.value)
            rewriteNode(*a.value, catalog, options);
}

void rewriteDml(DmlStatement &dml, CatalogReader &catalog, const RewriteOptions &options)
{
    if (auto *insert = std::get_if<InsertStatement>(&dml)) {
        rewriteAssignments(insert->values, catalog, options);
        if (insert->query)
            rewriteQuery(*insert->query, catalog, options);
    } else if (auto *update = std::get_if<UpdateStatement>(&dml)) {
        rewriteAssignments(update->assignments, catalog, options);
        if (update->where)
            rewriteNode(*update->where, catalog, options);
    } else if (auto *remove = std::get_if<DeleteStatement>(&dml)) {
        if (remove->where)
            rewriteNode(*remove->where, catalog, options);
    }
}

} // namespace

void rewrite(ParsedStatement &parsed, CatalogReader &catalog, const RewriteOptions &options)
{
    if (parsed.query) {
        rewriteQuery(*parsed.query, catalog, options);
        return;
    }
    if (auto *dml = std::get_if<DmlStatement>(&parsed.statement.node)) {
        rewriteDml(*dml, catalog, options);
    } else if (auto *block = std::get_if<AnonymousBlock>(&parsed.statement.node)) {
        for (BlockStatement &step : block->steps) {
            if (auto *stepDml = std::get_if<DmlStatement>(&step)) {
                rewriteDml(*stepDml, catalog, options);
            } else if (auto *call = std::get_if<ProcedureCall>(&step)) {
                for (const NodePtr &a : call->arguments)
                    if (a)
                        rewriteNode(*a, catalog, options);
            }
        }
    }
}

} // namespace db::sql

// Queries to text: the query's syntax tree walked in the order the parser
// met its parts (the FROM clause before the select list, whose names it
// resolves), each piece that differs between servers written through the
// generator's hooks, each expression by writeExpression(). The output
// columns' types are inferred on the way and kept on the query, where the
// columns of an inline view and a scalar subquery find them.

#include "db/errors.h"
#include "db/sql/generator.h"
#include "db/sql/syntax_query.h"
#include "db/sql/tokenizer.h"

#include <QStringList>

namespace db::sql {

// Here, where a query is a complete type.
Node::~Node() = default;

// Writes the direction and the place of nulls in full, because servers differ in where nulls sort
// by default. The term 2, descending with nulls first, gives 2 DESC NULLS FIRST.
QString Generator::orderTerm(const QString &term, bool descending, bool nullsFirst) const
{
    return term + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + (nullsFirst ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST"));
}

namespace {

class QueryWriter
{
public:
    explicit QueryWriter(const Generator &g)
        : m_g(g)
    {
    }

    QString query(Query &q);

private:
    // Appends one type to types for each select item that has a value, or takes over the list of a
    // parenthesized query.
    QString block(QueryBlock &b, std::vector<VType> &types);
    QString from(std::vector<TableRef> &refs);
    QString source(TableRef &t);
    // Keeps only the text, for clauses whose type nobody asks for; the type still ends up on the
    // node.
    QString expr(Node &n) { return writeExpression(m_g, n).sql; }

    const Generator &m_g;
};

// Oracle's MINUS is EXCEPT in standard SQL, so it leaves the switch for the last return.
QString setOperatorText(SetOperator op)
{
    switch (op) {
    case SetOperator::Union:
        return QStringLiteral(" UNION ");
    case SetOperator::UnionAll:
        return QStringLiteral(" UNION ALL ");
    case SetOperator::Intersect:
        return QStringLiteral(" INTERSECT ");
    case SetOperator::Minus:
        break;
    }
    return QStringLiteral(" EXCEPT ");
}

// Writes the blocks in order with operators[i - 1] before blocks[i], so there must be at least one
// block and one operator fewer than blocks. The types are merged column by column as the blocks
// are written.
QString QueryWriter::query(Query &q)
{
    std::vector<VType> types;
    QString sql = block(q.blocks.front(), types);
    for (size_t i = 1; i < q.blocks.size(); ++i) {
        std::vector<VType> member;
        sql += setOperatorText(q.operators[i - 1]) + block(q.blocks[i], member);
        // A column takes the type of the first member that has one; members
        // whose columns are of different type groups do not combine.
        for (size_t c = 0; c < types.size() && c < member.size(); ++c) {
            if (types[c] == VType::Unknown)
                types[c] = member[c];
            else if (member[c] != VType::Unknown && member[c] != types[c])
                throw DatabaseError(1790, QStringLiteral("expression must have same datatype as corresponding expression"));
        }
    }
    // Must be set before the query is used from outside: block() reads it for a parenthesized
    // query, and columnType() for inline views and scalar subqueries.
    q.types = std::move(types);
    if (!q.orderBy.empty()) {
        QStringList terms;
        // A term without an expression is a column position and is written as its number.
        for (OrderTerm &t : q.orderBy)
            terms << m_g.orderTerm(t.value ? expr(*t.value) : QString::number(t.position), t.descending, t.nullsFirst);
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    return sql;
}

QString QueryWriter::block(QueryBlock &b, std::vector<VType> &types)
{
    if (b.parenthesized) {
        // query() has to finish before the next line copies the types it stores.
        const QString inner = query(*b.parenthesized);
        types = b.parenthesized->types;
        return m_g.parenthesizedQuery(inner);
    }
    // Written before the select list although it follows it in the text. Writing an inline view
    // fills its query's types, which the items' columns read; in the other order those columns
    // would be Unknown and miss their conversions.
    const QString sources = from(b.from);
    QStringList items;
    for (SelectItem &item : b.items) {
        if (!item.value) {
            // A star adds text but no entry to types.
            items << item.star;
            continue;
        }
        const Ex e = writeExpression(m_g, *item.value);
        // The quoted alias fixes the column's name, so an enclosing query finds it whatever the
        // expression turned into.
        items << e.sql + QStringLiteral(" AS ") + quoteIdent(item.name);
        types.push_back(e.type);
    }
    QString sql = QStringLiteral("SELECT ") + (b.distinct ? QStringLiteral("DISTINCT ") : QString()) + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + sources;
    if (b.where)
        sql += QStringLiteral(" WHERE ") + expr(*b.where);
    if (!b.groupBy.empty()) {
        QStringList groups;
        for (NodePtr &g : b.groupBy)
            groups << expr(*g);
        sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    }
    if (b.having)
        sql += QStringLiteral(" HAVING ") + expr(*b.having);
    return sql;
}

// Each source brings the join word that stands before it; the first has None and writes nothing.
// Sources are written left to right, so an ON condition comes after the sources it can refer to.
QString QueryWriter::from(std::vector<TableRef> &refs)
{
    QString sql;
    for (TableRef &t : refs) {
        switch (t.join) {
        case JoinKind::None:
            break;
        case JoinKind::Comma:
            sql += QStringLiteral(", ");
            break;
        case JoinKind::Inner:
            sql += QStringLiteral(" JOIN ");
            break;
        case JoinKind::Left:
            sql += QStringLiteral(" LEFT JOIN ");
            break;
        case JoinKind::Right:
            sql += QStringLiteral(" RIGHT JOIN ");
            break;
        case JoinKind::Full:
            sql += QStringLiteral(" FULL JOIN ");
            break;
        case JoinKind::Cross:
            sql += QStringLiteral(" CROSS JOIN ");
            break;
        }
        sql += source(t);
        // ON takes precedence, and USING is written only when there is no ON. Its names belong to
        // no single table, so they go through unknownColumn().
        if (t.on) {
            sql += QStringLiteral(" ON ") + expr(*t.on);
        } else if (!t.usingColumns.empty()) {
            QStringList cols;
            for (const QString &c : t.usingColumns)
                cols << m_g.unknownColumn(c);
            sql += QStringLiteral(" USING (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
    }
    return sql;
}

// Every kind of source gets an AS alias, written exactly as it stands in the node, without quoting
// here.
QString QueryWriter::source(TableRef &t)
{
    switch (t.kind) {
    case SourceKind::Derived:
        return QLatin1Char('(') + query(*t.query) + QStringLiteral(") AS ") + t.alias;
    case SourceKind::TableFunction: {
        std::vector<QString> args;
        args.reserve(t.args.size());
        for (NodePtr &a : t.args)
            args.push_back(expr(*a));
        // A target that inlines routines gets the body as a derived table with the arguments put
        // in. The others call the function by its name, the parts joined with dots.
        if (m_g.inlinesRoutines())
            return QLatin1Char('(') + substituteBody(*t.routine, args) + QStringLiteral(") AS ") + t.alias;
        return m_g.routineCall(QStringList(t.name.begin(), t.name.end()).join(QLatin1Char('.')), args) + QStringLiteral(" AS ") + t.alias;
    }
    case SourceKind::Dual:
        return m_g.dual() + QStringLiteral(" AS ") + t.alias;
    case SourceKind::Table:
        break;
    }
    return m_g.tableName(t.name) + QStringLiteral(" AS ") + t.alias;
}

} // namespace

// Besides returning the text it leaves the column types in q.types, and callers that want a type
// must call this before columnType().
QString writeQuery(const Generator &g, Query &q)
{
    return QueryWriter(g).query(q);
}

// Answers Unknown for a negative index, for one past the end and for a query not written yet, so
// callers need no check of their own.
VType columnType(const Query &q, int index)
{
    return index >= 0 && size_t(index) < q.types.size() ? q.types[size_t(index)] : VType::Unknown;
}

} // namespace db::sql

// Queries: SELECT blocks, set operators, ORDER BY, the FROM clause with
// joins, inline views, table functions and DUAL.

#include "db/parser.h"

#include "db/errors.h"

#include <QStringList>

#include <algorithm>

namespace db::sql {

// ---------------------------------------------------------------- SELECT

SelectOut Parser::selectStatement(Scope *outer)
{
    const Nesting nesting(*this, true);
    Block first = queryBlock(outer);
    // Names come from the first block, as Oracle names the columns of a compound query. Later
    // blocks only fill in types that are still Unknown: SELECT NULL ... UNION SELECT 1 ... ends up
    // as Number.
    SelectOut out = first.out;
    bool compound = false;
    for (;;) {
        QString op;
        if (acceptWord("UNION"))
            op = acceptWord("ALL") ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ");
        else if (acceptWord("INTERSECT"))
            op = QStringLiteral(" INTERSECT ");
        else if (acceptWord("MINUS") || acceptWord("EXCEPT"))
            op = QStringLiteral(" EXCEPT ");
        else
            break;
        Block member = queryBlock(outer);
        // Besides reporting the error this keeps the loop below within member.out.types.
        if (member.out.names.size() != out.names.size())
            fail(1789, "query block has incorrect number of result columns");
        for (size_t i = 0; i < out.types.size(); ++i) {
            if (out.types[i] == VType::Unknown)
                out.types[i] = member.out.types[i];
        }
        out.sql += op + member.out.sql;
        compound = true;
    }
    // After a set operator no single FROM clause covers the result, so orderBy() gets no block and
    // accepts only output names and positions.
    if (cur().isWord("ORDER"))
        out.sql += orderBy(compound ? nullptr : &first, out);
    // The rest of the clause is skipped up to the end, a semicolon or the enclosing parenthesis,
    // so the translated text has no FOR UPDATE in it.
    if (acceptWord("FOR")) {
        expectWord("UPDATE");
        while (!atEnd() && !cur().isOp(")") && !cur().isOp(";"))
            ++m_p;
    }
    return out;
}

// Writes each term as an output position where it can and as an expression otherwise. single is
// the only query block, whose scope must still be alive to resolve columns, or null for a compound
// query.
QString Parser::orderBy(const Block *single, const SelectOut &out)
{
    expectWord("ORDER");
    acceptWord("SIBLINGS");
    expectWord("BY");
    QStringList terms;
    do {
        QString term;
        const Token &t = cur();
        const bool bare = isIdent(t) && !peek().isOp(".") && !peek().isOp("(");
        int ordinal = 0;
        if (bare) {
            const QString name = oracleName(t);
            // Output names are tried before table columns, and the first of equal names wins: with
            // SELECT id, name the term name becomes 2.
            for (size_t i = 0; i < out.names.size(); ++i) {
                if (out.names[i] == name) {
                    ordinal = int(i) + 1;
                    break;
                }
            }
        }
        if (ordinal) {
            ++m_p;
            term = QString::number(ordinal);
        } else if (t.kind == TokenKind::Number && (peek().isOp(",") || peek().isWord("ASC") || peek().isWord("DESC") || peek().isWord("NULLS") || peek().kind == TokenKind::End || peek().isOp(")") || peek().isOp(";") || peek().isWord("FOR"))) {
            // Only a number that makes up the whole term is a position, which is why the next
            // token is tested. toInt() gives 0 for text that isn't a whole number, so 1.5 fails
            // the range check just as 0 does.
            const int n = t.text.toInt();
            if (n < 1 || n > int(out.names.size()))
                fail(1785, "ORDER BY item must be the number of a SELECT-list expression");
            ++m_p;
            term = QString::number(n);
        } else if (!single) {
            // Here the term is neither an output name nor a position, and a compound query has no
            // scope to look further in.
            if (bare)
                invalidIdentifier(quoteIdent(oracleName(t)));
            fail(1785, "ORDER BY item must be the number of a SELECT-list expression");
        } else {
            term = expr(*single->scope).sql;
        }
        bool desc = false;
        if (acceptWord("DESC"))
            desc = true;
        else
            acceptWord("ASC");
        // Oracle ranks NULL above every value, so it comes last ascending and first descending.
        // SQLite ranks it lowest, so the place is always written out instead of left to the
        // server's default.
        QString nulls = desc ? QStringLiteral(" NULLS FIRST") : QStringLiteral(" NULLS LAST");
        if (acceptWord("NULLS")) {
            if (acceptWord("FIRST"))
                nulls = QStringLiteral(" NULLS FIRST");
            else if (acceptWord("LAST"))
                nulls = QStringLiteral(" NULLS LAST");
            else
                fail(905, "missing keyword");
        }
        terms << term + (desc ? QStringLiteral(" DESC") : QStringLiteral(" ASC")) + nulls;
    } while (acceptOp(","));
    return QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

// Translates one SELECT up to HAVING, or a parenthesized query. The Block owns its Scope, which
// orderBy() needs after this returns; outer is a plain pointer to the enclosing query's scope,
// which has to outlive it.
Block Parser::queryBlock(Scope *outer)
{
    Block b;
    b.scope = std::make_unique<Scope>();
    b.scope->outer = outer;
    if (acceptOp("(")) {
        // The inner query gets outer, not the new scope: that one stays empty here and would only
        // add a useless level to the lookup.
        SelectOut inner = selectStatement(outer);
        expectClose();
        b.out = inner;
        b.out.sql = m_gen->parenthesizedQuery(inner.sql);
        return b;
    }
    if (!acceptWord("SELECT"))
        fail(928, "missing SELECT keyword");
    QString distinct;
    if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
        distinct = QStringLiteral("DISTINCT ");
    else
        acceptWord("ALL");

    // The FROM clause comes first: the select list resolves names in it.
    const size_t listStart = m_p;
    // Finds the FROM of this block without parsing the list. Counting parentheses skips those
    // inside subqueries and in calls like EXTRACT(YEAR FROM d), and a closing parenthesis at depth
    // 0 ends the search before it runs into the enclosing query. Zero can mean "not found" because
    // SELECT always stands before FROM.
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
    // The position jumps ahead to FROM, back to the list, and finally to fromEnd for WHERE. All
    // three moves are needed, or clauses would be read twice or skipped.
    m_p = fromPos + 1;
    const QString from = fromClause(*b.scope);
    const size_t fromEnd = m_p;

    m_p = listStart;
    QStringList items;
    if (m_p == fromPos)
        fail(936, "missing expression");
    for (;;) {
        // Recognizes *, t.* and s.t.* by looking ahead, before expr() could take the name for a
        // column.
        if (cur().isOp("*") || (isIdent(cur()) && peek().isOp(".") && peek(2).isOp("*")) || (isIdent(cur()) && peek().isOp(".") && isIdent(peek(2)) && peek(3).isOp(".") && peek(4).isOp("*"))) {
            QString qualifier;
            if (!cur().isOp("*")) {
                std::vector<QString> parts;
                parts.push_back(oracleName(cur()));
                m_p += 2;
                // After the first name and its dot comes either the star or the second name.
                if (isIdent(cur())) {
                    parts.push_back(oracleName(cur()));
                    m_p += 2;
                }
                qualifier = parts.size() == 1 ? parts[0] : parts[0] + QLatin1Char('.') + parts[1];
            }
            ++m_p; // *
            // A bare star takes every source, so it needs no match; a qualified one must name at
            // least one source.
            bool found = qualifier.isEmpty();
            for (const Source &src : b.scope->sources) {
                if (!qualifier.isEmpty() && src.alias != qualifier && src.qualified != qualifier)
                    continue;
                found = true;
                if (!src.known) {
                    // The server expands this star itself, and no names or types are recorded for
                    // its columns.
                    items << src.emitted + QStringLiteral(".*");
                    continue;
                }
                for (const Col &c : src.cols) {
                    // The star is written out column by column, in FROM order, so each output
                    // column carries its Oracle name and the names and types line up with the
                    // items.
                    items << src.emitted + QLatin1Char('.') + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName) + QStringLiteral(" AS ") + quoteIdent(c.name);
                    b.out.names.push_back(c.name);
                    b.out.types.push_back(c.type);
                }
            }
            if (!found)
                invalidIdentifier(quoteIdent(qualifier));
        } else {
            const size_t start = m_p;
            Ex e = expr(*b.scope);
            QString name;
            // After AS any identifier is accepted, even a reserved word. Without AS a reserved
            // word doesn't count as an alias.
            if (acceptWord("AS")) {
                if (!isIdent(cur()))
                    fail(923, "FROM keyword not found where expected");
                name = oracleName(cur());
                ++m_p;
            } else if (isIdent(cur()) && !isReserved(cur())) {
                name = oracleName(cur());
                ++m_p;
            } else {
                // A plain column t.name gets the heading NAME from its label; a + 1 has no label
                // and becomes A+1.
                name = e.label.isEmpty() ? labelFrom(start) : e.label;
            }
            items << e.sql + QStringLiteral(" AS ") + quoteIdent(name);
            b.out.names.push_back(name);
            b.out.types.push_back(e.type);
        }
        // The list has to end exactly at the FROM found above. A comma right before it is a
        // missing expression, any other leftover token a misplaced FROM.
        if (m_p == fromPos)
            break;
        if (!acceptOp(","))
            fail(923, "FROM keyword not found where expected");
        if (m_p == fromPos)
            fail(936, "missing expression");
    }
    m_p = fromEnd;

    QString sql = QStringLiteral("SELECT ") + distinct + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
    if (acceptWord("WHERE"))
        sql += QStringLiteral(" WHERE ") + expr(*b.scope).sql;
    // Hierarchical queries are not translated, so they are refused.
    if (cur().isWord("CONNECT") || cur().isWord("START"))
        fail(900, "invalid SQL statement");
    if (acceptWord("GROUP")) {
        expectWord("BY");
        QStringList groups;
        // The keys are kept as separate texts, because groupedByKeys() recognizes columns by
        // comparing them.
        do
            groups << expr(*b.scope).sql;
        while (acceptOp(","));
        sql += QStringLiteral(" GROUP BY ") + groupedByKeys(*b.scope, groups).join(QStringLiteral(", "));
    }
    if (acceptWord("HAVING"))
        sql += QStringLiteral(" HAVING ") + expr(*b.scope).sql;
    b.out.sql = sql;
    return b;
}

// Reads the sources from left to right. tableRef() adds each one to the scope as it goes, so a
// join condition can use the table just joined and those before it. Afterwards the scope is
// complete for the select list and WHERE.
QString Parser::fromClause(Scope &scope)
{
    QString sql = tableRef(scope);
    for (;;) {
        if (acceptOp(",")) {
            sql += QStringLiteral(", ") + tableRef(scope);
            continue;
        }
        QString join;
        bool needsOn = true;
        // The comma operator makes JOIN mandatory after INNER and still yields true for the
        // condition.
        if (acceptWord("JOIN") || (acceptWord("INNER") && (expectWord("JOIN"), true))) {
            join = QStringLiteral(" JOIN ");
        } else if (cur().isWord("LEFT") || cur().isWord("RIGHT") || cur().isWord("FULL")) {
            const QString kind = cur().upper();
            ++m_p;
            acceptWord("OUTER");
            expectWord("JOIN");
            join = QLatin1Char(' ') + kind + QStringLiteral(" JOIN ");
        } else if (acceptWord("CROSS")) {
            expectWord("JOIN");
            join = QStringLiteral(" CROSS JOIN ");
            needsOn = false;
        } else {
            break;
        }
        sql += join + tableRef(scope);
        if (needsOn) {
            if (acceptWord("ON")) {
                sql += QStringLiteral(" ON ") + expr(scope).sql;
            } else if (acceptWord("USING")) {
                if (!acceptOp("("))
                    fail(906, "missing left parenthesis");
                QStringList cols;
                do {
                    if (!isIdent(cur()))
                        fail(904, "invalid identifier");
                    // The names aren't looked up in the scope: a USING column exists on both
                    // sides, and resolveColumn() would call it ambiguous.
                    cols << m_gen->unknownColumn(oracleName(cur()));
                    ++m_p;
                } while (acceptOp(","));
                expectClose();
                sql += QStringLiteral(" USING (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
            } else {
                fail(905, "missing keyword");
            }
        }
    }
    return sql;
}

// Reads an optional alias, with or without AS. Words that can follow a table, such as WHERE or ON,
// must count as reserved, or they would be taken for the alias. Without an alias nothing is
// consumed.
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

// Reads name, name.name and longer forms, leaving the limit on parts to the caller. quoted, when
// given, gets one entry per part, in the same order.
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

// Where the grouped columns of a table include one of its keys, the other
// grouped columns of that table depend on the key and add nothing to the
// groups: they are left out, and the key is grouped by the row's number
// where the table has one, so the groups are sorted by one whole number
// instead of by texts. Same groups (rows left out by an outer join have
// every column null, key and row number alike); the columns left out still
// read the same value on every row of a group.
QStringList Parser::groupedByKeys(const Scope &scope, const QStringList &groups)
{
    // With a key ID and a row number on c, the keys c.id, c.name, o.year become the row number of
    // c and o.year; without a row number they become c.id and o.year. Each source works on the
    // list the previous one left.
    QStringList out = groups;
    for (const Source &src : scope.sources) {
        if (!src.table || src.parts.empty())
            continue;
        const QString prefix = src.emitted + QLatin1Char('.');
        auto columnText = [&](const Col &c) { return prefix + (c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName); };
        std::vector<int> positions;
        QStringList grouped;
        for (int i = 0; i < int(out.size()); ++i) {
            for (const Col &c : src.cols) {
                // Only a plain column has exactly this text. An expression such as upper(c.name)
                // doesn't match and stays in the list.
                if (out[i] == columnText(c)) {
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
            // The whole key must be grouped, otherwise several rows share a group and the other
            // columns could differ. The shortest such key wins. The pointer refers into keys,
            // which therefore has to stay alive until the replacement is built.
            if (all && (!key || k.size() < key->size()))
                key = &k;
        }
        if (!key)
            continue;
        QStringList replacement;
        auto textOf = [&](const QString &name) {
            for (const Col &c : src.cols)
                if (c.name == name)
                    return columnText(c);
            // Reached when the name isn't among the listed columns, which can be so for the row
            // number.
            return prefix + quoteIdent(name);
        };
        if (!keys.rowNumber.isEmpty())
            replacement << textOf(keys.rowNumber);
        else
            for (const QString &c : *key)
                replacement << textOf(c);
        QStringList next;
        for (int i = 0; i < int(out.size()); ++i) {
            // The replacement takes the place of the table's first grouped column; its other
            // columns drop out and foreign terms keep their order.
            if (i == positions.front())
                next << replacement;
            else if (std::find(positions.begin(), positions.end(), i) == positions.end())
                next << out[i];
        }
        out = next;
    }
    return out;
}

// Builds the source for a real table. For HR.EMP qualified is HR.EMP and the alias EMP; given the
// alias E, columns are reached as E.X or HR.EMP.X but no longer as EMP.X.
Source Parser::tableSource(std::vector<QString> parts, const QString &alias)
{
    Source src;
    src.table = true;
    src.parts = parts;
    src.qualified = parts.size() > 1 ? parts[parts.size() - 2] + QLatin1Char('.') + parts.back() : parts.back();
    src.alias = alias.isEmpty() ? parts.back() : alias;
    src.emitted = quoteIdent(src.alias);
    src.cols = m_cat->tableColumns(parts);
    // The catalog gives no columns for a table it doesn't know, so an empty list is reported as a
    // missing table.
    if (src.cols.empty())
        fail(942, "table or view does not exist");
    return src;
}

// Reads one item of the FROM clause, returns its text and adds its Source to the scope. It takes
// an inline view, a table function, DUAL or a named table.
QString Parser::tableRef(Scope &scope)
{
    Source src;
    QString sql;
    if (cur().isOp("(") && (peek().isWord("SELECT") || peek().isOp("("))) {
        ++m_p;
        // Passing scope.outer means an inline view sees the enclosing queries but not its
        // neighbours in the same FROM clause.
        SelectOut sub = selectStatement(scope.outer);
        expectClose();
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
        // Without an alias a name is made up, numbered by m_derived so that no two are alike. It
        // goes only into emitted, to prefix columns with; src.alias stays empty, so the statement
        // itself can't refer to it.
        src.emitted = quoteIdent(alias ? *alias : QStringLiteral("GW_SUBQUERY_%1").arg(++m_derived));
        for (size_t i = 0; i < sub.names.size(); ++i)
            src.cols.push_back(Col {sub.names[i], sub.types[i], {}});
        sql = QLatin1Char('(') + sub.sql + QStringLiteral(") AS ") + src.emitted;
    } else if (cur().isWord("TABLE") && peek().isOp("(")) {
        m_p += 2;
        std::vector<bool> quoted;
        const std::vector<QString> parts = dottedName(&quoted);
        const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
        const auto routine = m_cat->routine(name);
        if (!routine || routine->kind != QLatin1String("TABLE"))
            invalidIdentifier(quoteIdent(name));
        std::vector<QString> args;
        // The inner parentheses are optional: TABLE(f) and TABLE(f()) are both calls without
        // arguments.
        if (acceptOp("(")) {
            if (!acceptOp(")")) {
                // Arguments may use the sources already read, since those are in the scope; this
                // one isn't added until the end.
                do
                    args.push_back(expr(scope).sql);
                while (acceptOp(","));
                expectClose();
            }
        }
        expectClose();
        if (args.size() != size_t(routine->params.size()))
            throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
        src.emitted = quoteIdent(alias ? *alias : QStringLiteral("GW_TABLE_%1").arg(++m_derived));
        src.cols = m_cat->routineColumns(*routine);
        if (m_gen->inlinesRoutines())
            sql = QLatin1Char('(') + substituteBody(*routine, args) + QStringLiteral(") AS ") + src.emitted;
        else
            sql = m_gen->routineCall(name, args) + QStringLiteral(" AS ") + src.emitted;
    } else {
        const std::vector<QString> parts = dottedName();
        const auto alias = tableAlias();
        // DUAL is recognized by name before the catalog is asked. It gets its single column DUMMY
        // and whatever text the target uses for a one-row table.
        if (parts.size() == 1 && parts[0] == QLatin1String("DUAL")) {
            src.alias = alias.value_or(QStringLiteral("DUAL"));
            src.qualified = QStringLiteral("DUAL");
            src.emitted = quoteIdent(src.alias);
            src.cols.push_back(Col {QStringLiteral("DUMMY"), VType::Text, {}});
            sql = m_gen->dual() + QStringLiteral(" AS ") + src.emitted;
        } else {
            if (parts.size() > 2)
                fail(933, "SQL command not properly ended");
            src = tableSource(parts, alias.value_or(QString()));
            sql = m_gen->tableName(parts) + QStringLiteral(" AS ") + src.emitted;
        }
    }
    // Sources are kept in the order they were read, which is also the order in which a star lists
    // their columns.
    scope.sources.push_back(std::move(src));
    return sql;
}

} // namespace db::sql

// Expressions: operators with Oracle's implicit conversions, columns,
// literals, binds, CASE, subqueries and function calls.

#include "db/sql/parser.h"

#include "db/errors.h"
#include "db/sql/function_table.h"

#include <QDate>
#include <QStringList>

namespace db::sql {

// ---------------------------------------------------------------- expressions

QString Parser::labelFrom(size_t first) const
{
    // Joins the tokens from first up to, not including, m_p, so it must be called right after the
    // expression is parsed and before m_p moves on. Spacing is lost and unquoted text is folded to
    // upper case: nvl( a , 1 ) becomes NVL(A,1). Strings and quoted identifiers keep their case
    // and get their quotes back.
    QString label;
    for (size_t i = first; i < m_p; ++i) {
        const Token &t = m_t[i];
        switch (t.kind) {
        case TokenKind::String:
            label += quoteString(t.text);
            break;
        case TokenKind::QuotedIdent:
            label += quoteIdent(t.text);
            break;
        case TokenKind::Bind:
            label += QLatin1Char(':') + t.text.toUpper();
            break;
        default:
            label += t.text.toUpper();
        }
    }
    // Oracle's classic limit for an identifier is 30 characters; a longer call text is cut there.
    return label.left(30);
}

// Entry point for a full expression, also used again for parentheses, arguments, IN lists and CASE
// parts. The Nesting object counts a level for as long as this call lives, which bounds the
// recursion. Below it, each method handles one precedence level and calls the next tighter one:
// OR, AND, NOT, predicates, additive, multiplicative, sign, primary.
NodePtr Parser::exprNode(Scope &s)
{
    const Nesting nesting(*this);
    return orExpr(s);
}

// A lone operand is returned as it is, without a wrapping node. Otherwise all operands of the same
// level go into one flat node, with one letter in ops per operator, so kids has one entry more
// than ops: a OR b OR c gives three kids and ops "OO". Long chains therefore add no depth to the
// tree.
NodePtr Parser::orExpr(Scope &s)
{
    NodePtr e = andExpr(s);
    if (!cur().isWord("OR"))
        return e;
    NodePtr chain = makeNode(NodeKind::Logical);
    chain->kids.push_back(std::move(e));
    while (acceptWord("OR")) {
        chain->ops += QLatin1Char('O');
        chain->kids.push_back(andExpr(s));
    }
    return chain;
}

// Called for each operand of OR, which makes AND bind tighter: a OR b AND c becomes an OR node
// whose second kid is the AND node. The AND inside BETWEEN never reaches this loop, since
// predicateRest() consumes it first.
NodePtr Parser::andExpr(Scope &s)
{
    NodePtr e = notExpr(s);
    if (!cur().isWord("AND"))
        return e;
    NodePtr chain = makeNode(NodeKind::Logical);
    chain->kids.push_back(std::move(e));
    while (acceptWord("AND")) {
        chain->ops += QLatin1Char('A');
        chain->kids.push_back(notExpr(s));
    }
    return chain;
}

// NOT applies to a whole predicate, so NOT a = b negates the comparison. A run of NOTs recurses
// here without passing through exprNode(), hence its own Nesting.
NodePtr Parser::notExpr(Scope &s)
{
    if (acceptWord("NOT")) {
        const Nesting nesting(*this);
        NodePtr n = makeNode(NodeKind::Not);
        n->kids.push_back(notExpr(s));
        return n;
    }
    return predicate(s);
}

// The left operand, then what follows it in predicateRest(): the parser
// recurses through here for every parenthesis, so this frame stays small.
NodePtr Parser::predicate(Scope &s)
{
    NodePtr l = additive(s);
    if (cur().kind != TokenKind::Op && cur().kind != TokenKind::Word)
        return l;
    return predicateRest(s, std::move(l));
}

// Takes ownership of the left operand and either wraps it in a predicate node or hands it back
// unchanged when no predicate follows. One predicate at most is read: in a = b = c the second =
// stays unread for the caller. Kept out of line so that its locals do not enlarge the frame of
// predicate().
[[gnu::noinline]] NodePtr Parser::predicateRest(Scope &s, NodePtr l)
{
    static const char *const comparisons[] = {"=", "<>", "!=", "^=", "<", "<=", ">", ">="};
    for (const char *op : comparisons) {
        if (cur().isOp(op)) {
            ++m_p;
            // Oracle's other spellings of inequality are folded into <>, so later stages have a
            // single form to handle.
            QString sqlOp = QString::fromLatin1(op);
            if (sqlOp == QLatin1String("!=") || sqlOp == QLatin1String("^="))
                sqlOp = QStringLiteral("<>");
            // Quantified comparisons such as = ANY (...) are refused here; otherwise the keyword
            // would be taken for the start of an ordinary operand.
            if (cur().isWord("ANY") || cur().isWord("SOME") || cur().isWord("ALL"))
                fail(900, "invalid SQL statement");
            NodePtr n = makeNode(NodeKind::Compare, sqlOp);
            n->kids.push_back(std::move(l));
            n->kids.push_back(additive(s));
            return n;
        }
    }
    // NOT is consumed only when LIKE, BETWEEN or IN comes right after it. The flag is then stored
    // in the node itself instead of wrapping the node in a Not.
    const bool negated = cur().isWord("NOT") && (peek().isWord("LIKE") || peek().isWord("BETWEEN") || peek().isWord("IN"));
    if (negated)
        ++m_p;
    if (acceptWord("LIKE")) {
        NodePtr n = makeNode(NodeKind::Like);
        n->negated = negated;
        n->kids.push_back(std::move(l));
        // The pattern is the second kid; a third kid exists only when ESCAPE was given, which is
        // how the two forms are told apart.
        n->kids.push_back(additive(s));
        if (acceptWord("ESCAPE"))
            n->kids.push_back(additive(s));
        return n;
    }
    if (acceptWord("BETWEEN")) {
        NodePtr n = makeNode(NodeKind::Between);
        n->negated = negated;
        n->kids.push_back(std::move(l));
        // Both bounds are read with additive(), which stops at AND. In a BETWEEN 1 AND 2 AND b = 3
        // the first AND separates the bounds and the second is left for andExpr(). Reading the
        // bounds with exprNode() would swallow the separator.
        n->kids.push_back(additive(s));
        expectWord("AND");
        n->kids.push_back(additive(s));
        return n;
    }
    if (acceptWord("IN")) {
        if (!acceptOp("("))
            fail(906, "missing left parenthesis");
        NodePtr n;
        // A subquery may itself start with a parenthesis, so both "(SELECT" and "((SELECT" lead to
        // the query form. The current scope is passed as the outer one, so the subquery can refer
        // to columns of the enclosing query.
        if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
            n = makeNode(NodeKind::InQuery);
            n->query = selectStatement(&s);
            n->kids.push_back(std::move(l));
        } else {
            // The tested operand is the first kid and the list follows it: a IN (1, 2) has three
            // kids. An empty list is an error, because exprNode() needs an expression.
            n = makeNode(NodeKind::InList);
            n->kids.push_back(std::move(l));
            do
                n->kids.push_back(exprNode(s));
            while (acceptOp(","));
        }
        expectClose();
        n->negated = negated;
        return n;
    }
    if (negated)
        fail(905, "missing keyword");
    if (acceptWord("IS")) {
        NodePtr n = makeNode(NodeKind::IsNull);
        n->negated = acceptWord("NOT");
        expectWord("NULL");
        n->kids.push_back(std::move(l));
        return n;
    }
    return l;
}

// Concatenation shares one level with plus and minus, as in Oracle, and the order in ops is the
// order of evaluation from left to right. For a - b + c, ops is "-+" and kids holds a, b and c;
// regrouping them as a - (b + c) would change the result.
NodePtr Parser::additive(Scope &s)
{
    NodePtr e = multiplicative(s);
    if (!cur().isOp("||") && !cur().isOp("+") && !cur().isOp("-"))
        return e;
    NodePtr chain = makeNode(NodeKind::Additive);
    chain->kids.push_back(std::move(e));
    for (;;) {
        if (acceptOp("||"))
            chain->ops += QLatin1Char('|');
        else if (acceptOp("+"))
            chain->ops += QLatin1Char('+');
        else if (acceptOp("-"))
            chain->ops += QLatin1Char('-');
        else
            break;
        chain->kids.push_back(multiplicative(s));
    }
    return chain;
}

// Same layout as additive(), one level tighter: a + b * c puts the product in a node of its own,
// as the second kid of the sum.
NodePtr Parser::multiplicative(Scope &s)
{
    NodePtr e = unary(s);
    if (!cur().isOp("*") && !cur().isOp("/"))
        return e;
    NodePtr chain = makeNode(NodeKind::Multiplicative);
    chain->kids.push_back(std::move(e));
    for (;;) {
        if (acceptOp("*"))
            chain->ops += QLatin1Char('*');
        else if (acceptOp("/"))
            chain->ops += QLatin1Char('/');
        else
            break;
        chain->kids.push_back(unary(s));
    }
    return chain;
}

NodePtr Parser::unary(Scope &s)
{
    // Both signs produce a Negate node; flag is true for minus and false for plus, so the node
    // kind alone does not mean a change of sign. Repeated signs recurse here directly, which is
    // why this branch counts a nesting level too.
    if (cur().isOp("-") || cur().isOp("+")) {
        NodePtr n = makeNode(NodeKind::Negate);
        n->flag = cur().isOp("-");
        ++m_p;
        const Nesting nesting(*this);
        n->kids.push_back(unary(s));
        return n;
    }
    return primary(s);
}

NodePtr Parser::primary(Scope &s)
{
    // The reference keeps pointing at this token while m_p moves on, so t.text below is still the
    // text of the token just consumed.
    const Token &t = cur();
    switch (t.kind) {
    case TokenKind::Number:
        ++m_p;
        return makeNode(NodeKind::Number, t.text);
    case TokenKind::String:
        ++m_p;
        // Oracle treats the empty string as NULL, so '' becomes a Null node and not a String node
        // with no text.
        if (t.text.isEmpty())
            return makeNode(NodeKind::Null);
        return makeNode(NodeKind::String, t.text);
    case TokenKind::Bind: {
        ++m_p;
        NodePtr n = makeNode(NodeKind::Bind);
        // Bind names are case-insensitive: :id and :ID both ask bindSlot() for the name ID. The
        // slot is requested while parsing, so requests follow the order of parsing, in which a
        // FROM clause comes before its select list.
        n->index = bindSlot(Slot::UserBind, t.text.toUpper());
        return n;
    }
    case TokenKind::Op:
        if (t.isOp("(")) {
            ++m_p;
            if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
                NodePtr n = makeNode(NodeKind::Subquery);
                n->query = selectStatement(&s);
                expectClose();
                // A subquery used as a value must deliver exactly one column; this is checked on
                // the headings collected while it was parsed.
                if (n->query->names.size() != 1)
                    fail(913, "too many values");
                return n;
            }
            // The parentheses stay in the tree as a node. With one kid it is a grouped expression,
            // with several it is a value list such as (a, b).
            NodePtr n = makeNode(NodeKind::Parenthesis);
            n->kids.push_back(exprNode(s));
            // a value list, as on the right of IN
            while (acceptOp(","))
                n->kids.push_back(exprNode(s));
            expectClose();
            return n;
        }
        fail(936, "missing expression");
    case TokenKind::Word:
    case TokenKind::QuotedIdent:
        return identifierExpr(s);
    case TokenKind::End:
        break;
    }
    fail(936, "missing expression");
}

NodePtr Parser::identifierExpr(Scope &s)
{
    const Token &t = cur();
    // Keywords and pseudo-columns are recognised only as unquoted words with no dot after them, so
    // T.USER or "SYSDATE" goes straight to name resolution below. SET is let through the
    // reserved-word test and can be an ordinary name.
    if (t.kind == TokenKind::Word && !peek().isOp(".")) {
        if (isReserved(t) && !t.isWord("SET"))
            fail(936, "missing expression");
        if (t.isWord("NULL")) {
            ++m_p;
            return makeNode(NodeKind::Null);
        }
        // The parenthesis test leaves SYSDATE(...) to the function path. The value comes from a
        // slot, not from text in the statement, and the label keeps the word that was written, for
        // the column heading.
        if ((t.isWord("SYSDATE") || t.isWord("CURRENT_DATE")) && !peek().isOp("(")) {
            ++m_p;
            NodePtr n = makeNode(NodeKind::Sysdate);
            n->index = bindSlot(Slot::Sysdate);
            n->label = t.upper();
            return n;
        }
        if (t.isWord("USER") && !peek().isOp("(")) {
            ++m_p;
            NodePtr n = makeNode(NodeKind::User);
            n->index = bindSlot(Slot::User);
            n->label = QStringLiteral("USER");
            return n;
        }
        if (t.isWord("CASE")) {
            ++m_p;
            return caseExpr(s);
        }
        if (t.isWord("EXISTS") && peek().isOp("(")) {
            m_p += 2;
            NodePtr n = makeNode(NodeKind::Exists);
            n->query = selectStatement(&s);
            expectClose();
            return n;
        }
        // DATE starts a literal only when a string follows; otherwise it is resolved like other
        // names. The string must be a real calendar day in yyyy-MM-dd form: DATE '2024-02-29'
        // passes, DATE '2023-02-29' fails with 1861.
        if (t.isWord("DATE") && peek().kind == TokenKind::String) {
            const QDate d = QDate::fromString(peek().text, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                fail(1861, "literal does not match format string");
            m_p += 2;
            NodePtr n = makeNode(NodeKind::DateLiteral);
            n->date = d;
            return n;
        }
    }
    const size_t start = m_p;
    std::vector<QString> parts;
    bool quotedName = false;
    for (;;) {
        // One quoted part marks the whole name as quoted, which keeps functionCall() from treating
        // it as a built-in.
        quotedName = quotedName || cur().kind == TokenKind::QuotedIdent;
        parts.push_back(oracleName(cur()));
        ++m_p;
        // A dot is consumed only if an identifier follows, so a trailing ".*" is left unread.
        if (cur().isOp(".") && isIdent(peek()))
            ++m_p;
        else
            break;
    }
    if (cur().isOp("(")) {
        NodePtr f = functionCall(s, parts, quotedName);
        f->label = labelFrom(start);
        return f;
    }
    // Columns win over routines: a function written without parentheses is looked up only after no
    // scope offered a column of that name, and it must take no parameters.
    if (NodePtr col = resolveColumn(s, parts))
        return col;
    // A routine without parentheses.
    const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
    if (auto routine = m_cat->routine(name); routine && routine->kind == QLatin1String("FUNCTION")) {
        if (!routine->params.isEmpty())
            throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
        NodePtr f = storedFunction(routine, {});
        f->label = labelFrom(start);
        return f;
    }
    QStringList quoted;
    for (const QString &p : parts)
        quoted << quoteIdent(p);
    invalidIdentifier(quoted.join(QLatin1Char('.')));
}

// Searches from the innermost scope outwards, so an inner column hides an outer one of the same
// name. One part is a column, two are table and column, three are schema, table and column.
// Returns null when nothing matches, which lets identifierExpr() try a routine; an ambiguous name
// or a wrong column of a matched source fails at once.
NodePtr Parser::resolveColumn(Scope &s, const std::vector<QString> &parts)
{
    const QString column = parts.back();
    QString qualifier;
    if (parts.size() == 2)
        qualifier = parts[0];
    else if (parts.size() == 3)
        qualifier = parts[0] + QLatin1Char('.') + parts[1];
    else if (parts.size() > 3)
        return nullptr;
    bool unknownSources = false;
    for (Scope *scope = &s; scope; scope = scope->outer) {
        const Source *found = nullptr;
        size_t foundCol = 0;
        bool qualifierMatched = false;
        for (const Source &src : scope->sources) {
            if (!qualifier.isEmpty()) {
                const bool match = parts.size() == 2 ? (src.alias == qualifier || (src.table && src.qualified == qualifier && src.alias == src.qualified.section(QLatin1Char('.'), -1)))
                                                     : src.qualified == qualifier;
                if (!match)
                    continue;
                qualifierMatched = true;
            }
            if (!src.known) {
                unknownSources = true;
                continue;
            }
            for (size_t i = 0; i < src.cols.size(); ++i) {
                if (src.cols[i].name == column) {
                    // found is already set only if an earlier source of the same scope has the
                    // column too. The search goes through all sources before it accepts a match,
                    // so a clash is noticed whatever the order in FROM.
                    if (found)
                        fail(918, "column ambiguously defined");
                    found = &src;
                    foundCol = i;
                    break;
                }
            }
        }
        if (found)
            return columnNode(*found, foundCol);
        // ROWID is not among the catalog's columns, so it is handled after the normal search.
        // Views and table functions are left out, and exactly one table must remain to give the
        // node its alias.
        if (column == QLatin1String("ROWID")) {
            const Source *table = nullptr;
            int tables = 0;
            for (const Source &src : scope->sources) {
                if (!src.table)
                    continue;
                if (!qualifier.isEmpty() && src.alias != qualifier && src.qualified != qualifier)
                    continue;
                table = &src;
                ++tables;
            }
            if (tables == 1) {
                NodePtr e = makeNode(NodeKind::Rowid, table->emitted);
                e->type = VType::Text;
                e->label = QStringLiteral("ROWID");
                return e;
            }
        }
        // The qualifier named a source of this scope, and that source hides outer ones with the
        // same alias. The search must stop here, or the name could bind to a different table
        // further out.
        if (qualifierMatched) {
            QStringList quoted;
            for (const QString &p : parts)
                quoted << quoteIdent(p);
            invalidIdentifier(quoted.join(QLatin1Char('.')));
        }
    }
    // Reached only after all scopes were searched. If a source with unknown columns was passed
    // over, the name might belong to it, so it is kept by name instead of being rejected.
    if (unknownSources) {
        NodePtr e = makeNode(NodeKind::UnresolvedColumn, qualifier.isEmpty() ? quoteIdent(column) : quoteIdent(parts[parts.size() - 2]) + QLatin1Char('.') + quoteIdent(column));
        e->label = column;
        return e;
    }
    return nullptr;
}

// Expects the current token to be the opening parenthesis and leaves m_p after the closing one.
// star and distinct are null where the call does not allow them; the words and the asterisk are
// then not given special treatment.
std::vector<NodePtr> Parser::arguments(Scope &s, bool *star, bool *distinct)
{
    std::vector<NodePtr> args;
    ++m_p; // (
    if (acceptOp(")"))
        return args;
    if (distinct) {
        if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
            *distinct = true;
        else
            acceptWord("ALL");
    }
    if (star && cur().isOp("*") && peek().isOp(")")) {
        *star = true;
        m_p += 2;
        return args;
    }
    do
        args.push_back(exprNode(s));
    while (acceptOp(","));
    expectClose();
    return args;
}

// CASE itself is already consumed. flag means that the first kid is the operand of a simple CASE,
// flag2 that the last kid is the ELSE value; WHEN and THEN pairs lie between. CASE x WHEN 1 THEN
// 'a' ELSE 'b' END gives four kids with both flags set. Without the flags the kids cannot be told
// apart.
NodePtr Parser::caseExpr(Scope &s)
{
    NodePtr n = makeNode(NodeKind::Case);
    if (!cur().isWord("WHEN")) {
        n->flag = true;
        n->kids.push_back(exprNode(s));
    }
    while (acceptWord("WHEN")) {
        n->kids.push_back(exprNode(s));
        expectWord("THEN");
        n->kids.push_back(exprNode(s));
    }
    if (acceptWord("ELSE")) {
        n->flag2 = true;
        n->kids.push_back(exprNode(s));
    }
    expectWord("END");
    return n;
}

// A stored function: inlined from its SQL body where the target does that
// (one statement instead of a call per row), else called by name.
NodePtr Parser::storedFunction(const std::shared_ptr<const Routine> &r, std::vector<NodePtr> args)
{
    // The count must match exactly, so parameters cannot be left out of a call.
    if (args.size() != size_t(r->params.size()))
        throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'")
                                      .arg(r->name.section(QLatin1Char('.'), -1)));
    NodePtr n = makeNode(NodeKind::Routine);
    n->routine = r;
    n->kids = std::move(args);
    const std::vector<Col> cols = m_cat->routineColumns(*r);
    // The first column the catalog reports for the routine gives the result type; with none, the
    // type stays Unknown.
    n->type = cols.empty() ? VType::Unknown : cols.front().type;
    return n;
}

// The comparison is exact, so the name must already be folded to upper case.
static bool isAggregate(const QString &name)
{
    static const QStringList aggregates {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                         QStringLiteral("MIN"), QStringLiteral("MAX")};
    return aggregates.contains(name);
}

// Parses the arguments, then builds the call in builtinCall(): the parser
// recurses through here for every nested call, so this frame stays small.
NodePtr Parser::functionCall(Scope &s, const std::vector<QString> &parts, bool quotedName)
{
    // An empty name stands for a dotted or quoted one. Such a name can mean only a catalog
    // function, never a built-in, and it is looked up before its arguments are parsed.
    const QString name = parts.size() == 1 && !quotedName ? parts[0] : QString();
    if (name.isEmpty()) {
        const QString routineName = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
        auto routine = m_cat->routine(routineName);
        if (!routine || routine->kind != QLatin1String("FUNCTION")) {
            QStringList quoted;
            for (const QString &p : parts)
                quoted << quoteIdent(p);
            invalidIdentifier(quoted.join(QLatin1Char('.')));
        }
        return storedFunction(routine, arguments(s));
    }
    bool star = false;
    bool distinct = false;
    // Only aggregates accept DISTINCT, and only COUNT accepts the asterisk; null pointers switch
    // these forms off for the others.
    std::vector<NodePtr> args = isAggregate(name) ? arguments(s, name == QLatin1String("COUNT") ? &star : nullptr, &distinct)
                                                  : arguments(s);
    return builtinCall(name, std::move(args), star, distinct);
}

// A call of a built-in function, or of a stored function with a one-part
// name, or of one of the server's.
[[gnu::noinline]] NodePtr Parser::builtinCall(const QString &name, std::vector<NodePtr> args, bool star, bool distinct)
{
    // Both limits are inclusive.
    auto argCount = [&](size_t min, size_t max) {
        if (args.size() < min || args.size() > max)
            fail(909, "invalid number of arguments");
    };
    NodePtr n;
    // The order of the tests decides who owns a name: aggregates, then the function table, then
    // the catalog, and last the server. A stored function that shares its name with a built-in is
    // therefore reached only by a quoted or dotted name.
    if (isAggregate(name)) {
        if (!star)
            argCount(1, 1);
        n = makeNode(NodeKind::Aggregate, name);
        n->flag = distinct;
        n->flag2 = star;
    } else if (auto it = m_functions.constFind(name); it != m_functions.constEnd()) {
        argCount(it->minArgs, it->maxArgs);
        n = makeNode(NodeKind::Function, name);
        // Points into the function table, so the table must outlive the tree and must not change
        // while the tree is in use.
        n->function = &*it;
    } else if (auto routine = m_cat->routine(name); routine && routine->kind == QLatin1String("FUNCTION")) {
        // A stored function with a one-part name
        return storedFunction(routine, std::move(args));
    } else {
        // or one of the server's.
        n = makeNode(NodeKind::ServerFunction, name.toLower());
    }
    n->kids = std::move(args);
    return n;
}

} // namespace db::sql

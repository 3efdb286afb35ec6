// Expressions: operators with Oracle's implicit conversions, columns,
// literals, binds, CASE, subqueries and function calls.

#include "db/parser.h"

#include "db/errors.h"
#include "db/function_table.h"

#include <QDate>
#include <QStringList>

namespace db::sql {

// ---------------------------------------------------------------- expressions

QString Parser::labelFrom(size_t first) const
{
    // Rebuilds the text of the tokens from first up to the current position as a column heading,
    // the way Oracle names an unaliased expression: no blanks and upper case outside quotes. So
    // substr(name, 1, 3) gives SUBSTR(NAME,1,3), while a string literal keeps its case. It has to
    // be called after the expression was parsed, since m_p marks the end.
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
    // Thirty characters is Oracle's classic limit for identifiers; longer headings are cut, not
    // refused.
    return label.left(30);
}

// One side of a comparison: a string literal compared with a date is read
// as a date, and text compared with a number is read as a number.
QString Parser::comparedText(const Ex &e, const Ex &other) const
{
    // Callers pass the operands twice, swapped, so each side is converted with regard to the
    // other. A signed NULL is typed Number but keeps nullLiteral (see unary()), and it must not
    // force the other side into a number.
    if (other.type == VType::Number && e.type != VType::Number && e.type != VType::Date && !other.nullLiteral)
        return m_gen->asNumber(e);
    return comparable(*m_gen, e, other);
}

// Turns an open concatenation into one expression. Oracle takes an empty string for NULL, so
// additive() replaces NULL operands by '' and nullif() turns an all-empty result back into NULL:
// NULL || 'a' yields 'a', and two NULL columns yield NULL. While concat is set, e.sql still holds
// only the first operand, so this has to run before anyone reads sql.
Ex Parser::finishConcat(Ex e) const
{
    if (!e.concat)
        return e;
    e.sql = QStringLiteral("nullif(") + e.parts.front();
    for (size_t i = 1; i < e.parts.size(); ++i)
        e.sql += QStringLiteral(" || ") + e.parts[i];
    e.sql += QStringLiteral(", '')");
    // With the flag and the parts cleared a second call changes nothing, so callers may finish an
    // expression without knowing whether it was done already.
    e.concat = false;
    e.parts.clear();
    return e;
}

// Entry for a whole expression. Each level calls the next tighter one: OR, AND, NOT, predicate,
// additive, multiplicative, sign, primary. The result comes through predicate(), which finishes
// concatenations, so its sql can be used directly. The Nesting object must stay a named local: as
// a temporary it would end before the recursion it covers.
Ex Parser::expr(Scope &s)
{
    const Nesting nesting(*this);
    return orExpr(s);
}

// Operands are joined from the left with a pair of parentheses per operator, a OR b OR c becoming
// ((a OR b) OR c), so the grouping doesn't rest on the target's precedence. A lone operand passes
// through unchanged and keeps its label and plainColumn, which only hold for a single column.
Ex Parser::orExpr(Scope &s)
{
    Ex e = andExpr(s);
    while (acceptWord("OR")) {
        Ex r = andExpr(s);
        e.sql = QLatin1Char('(') + e.sql + QStringLiteral(" OR ") + r.sql + QLatin1Char(')');
        e.type = VType::Number;
        // An empty label makes the select list build the heading from the tokens with labelFrom().
        e.label.clear();
        e.plainColumn = false;
    }
    return e;
}

// Called by orExpr() for its operands, so AND binds tighter: a OR b AND c becomes (a OR (b AND
// c)).
Ex Parser::andExpr(Scope &s)
{
    Ex e = notExpr(s);
    while (acceptWord("AND")) {
        Ex r = notExpr(s);
        e.sql = QLatin1Char('(') + e.sql + QStringLiteral(" AND ") + r.sql + QLatin1Char(')');
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = false;
    }
    return e;
}

// NOT takes a whole predicate as its operand: NOT a = b becomes (NOT (a = b)). It calls itself for
// NOT NOT x without passing through expr(), hence its own Nesting.
Ex Parser::notExpr(Scope &s)
{
    if (acceptWord("NOT")) {
        const Nesting nesting(*this);
        Ex e = notExpr(s);
        e.sql = QStringLiteral("(NOT ") + e.sql + QLatin1Char(')');
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = false;
        return e;
    }
    return predicate(s);
}

// The left operand, then what follows it in predicateRest(): the parser
// recurses through here for every parenthesis, so this frame stays small.
Ex Parser::predicate(Scope &s)
{
    Ex l = finishConcat(additive(s));
    if (cur().kind != TokenKind::Op && cur().kind != TokenKind::Word)
        return l;
    return predicateRest(s, l);
}

// Handles at most one comparison, LIKE, BETWEEN, IN or IS NULL after the left operand. When none
// follows, as before FROM or a closing parenthesis, it returns l untouched, so type, label and
// literal flags survive. noinline keeps these locals out of the frame of predicate().
[[gnu::noinline]] Ex Parser::predicateRest(Scope &s, const Ex &l)
{
    Ex res;
    res.type = VType::Number;
    static const char *const comparisons[] = {"=", "<>", "!=", "^=", "<", "<=", ">", ">="};
    for (const char *op : comparisons) {
        if (cur().isOp(op)) {
            ++m_p;
            QString sqlOp = QString::fromLatin1(op);
            // Oracle's other spellings of "not equal" are written as the standard <>.
            if (sqlOp == QLatin1String("!=") || sqlOp == QLatin1String("^="))
                sqlOp = QStringLiteral("<>");
            Ex r;
            // Quantified comparisons such as = ANY (...) are not translated; they are refused
            // before the right side is read.
            if (cur().isWord("ANY") || cur().isWord("SOME") || cur().isWord("ALL"))
                fail(900, "invalid SQL statement");
            r = finishConcat(additive(s));
            // The conversion depends on both types: with a text column code, code = 5 reads code
            // as a number and leaves the 5 a number.
            res.sql = QLatin1Char('(') + comparedText(l, r) + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') + comparedText(r, l) + QLatin1Char(')');
            return res;
        }
    }
    // NOT is consumed only when LIKE, BETWEEN or IN comes right after it; otherwise it stays for
    // the caller to deal with.
    const bool negated = cur().isWord("NOT") && (peek().isWord("LIKE") || peek().isWord("BETWEEN") || peek().isWord("IN"));
    if (negated)
        ++m_p;
    const QString neg = negated ? QStringLiteral(" NOT") : QString();
    if (acceptWord("LIKE")) {
        Ex r = finishConcat(additive(s));
        // LIKE works on text, so numbers and dates on either side are converted first.
        res.sql = QLatin1Char('(') + m_gen->asText(l) + neg + QStringLiteral(" LIKE ") + m_gen->asText(r);
        if (acceptWord("ESCAPE"))
            res.sql += QStringLiteral(" ESCAPE ") + finishConcat(additive(s)).sql;
        res.sql += QLatin1Char(')');
        return res;
    }
    if (acceptWord("BETWEEN")) {
        // The bounds are read with additive(), not expr(): expr() would take the AND between them
        // for the logical operator and swallow the second bound.
        Ex a = finishConcat(additive(s));
        expectWord("AND");
        Ex b = finishConcat(additive(s));
        // One numeric bound is enough to read the tested value as a number: for a text column
        // code, BETWEEN 1 AND 9 compares its numeric value, so '10' is outside although it sorts
        // between '1' and '9' as text. A date is left as it is.
        const bool numeric = a.type == VType::Number || b.type == VType::Number;
        const QString value = numeric && l.type != VType::Date ? m_gen->asNumber(l) : l.sql;
        res.sql = QLatin1Char('(') + value + neg + QStringLiteral(" BETWEEN ") + comparedText(a, l) + QStringLiteral(" AND ") + comparedText(b, l) + QLatin1Char(')');
        return res;
    }
    if (acceptWord("IN")) {
        if (!acceptOp("("))
            fail(906, "missing left parenthesis");
        QString list;
        QString value = l.sql;
        // The second form covers a query block that has its own parentheses. Passing &s lets the
        // subquery use columns of this query.
        if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
            list = selectStatement(&s).sql;
        } else {
            QStringList values;
            bool numeric = false;
            do {
                const Ex v = finishConcat(expr(s));
                numeric = numeric || v.type == VType::Number;
                values << comparedText(v, l);
            } while (acceptOp(","));
            list = values.join(QStringLiteral(", "));
            // The left side is converted only after the whole list was read, because a later item
            // can be the first number: code IN (:a, 2) needs the numeric reading because of the 2.
            // An empty list never gets here, as expr() already fails on the closing parenthesis.
            if (numeric && l.type != VType::Date)
                value = m_gen->asNumber(l);
        }
        expectClose();
        res.sql = QLatin1Char('(') + value + neg + QStringLiteral(" IN (") + list + QStringLiteral("))");
        return res;
    }
    if (negated)
        fail(905, "missing keyword");
    if (acceptWord("IS")) {
        const bool isNot = acceptWord("NOT");
        expectWord("NULL");
        res.sql = QLatin1Char('(') + l.sql + (isNot ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        return res;
    }
    return l;
}

// The operators ||, + and - share one level and apply from left to right. Concatenated operands
// are gathered in e.parts, so a || b || c ends up in a single nullif() instead of one per
// operator. The result may therefore still be open, and callers have to pass it to finishConcat().
Ex Parser::additive(Scope &s)
{
    Ex e = multiplicative(s);
    for (;;) {
        if (acceptOp("||")) {
            Ex r = multiplicative(s);
            if (!e.concat) {
                // In Oracle NULL || 'x' is 'x', while || in the targets gives NULL as soon as one
                // operand is NULL. Operands are therefore made text and guarded by emptyIfNull().
                // A string literal needs no guard, since an empty one was already turned into a
                // NULL literal.
                const QString first = e.stringLiteral || e.nullLiteral ? e.sql : m_gen->emptyIfNull(m_gen->asText(e));
                e.parts = {e.nullLiteral ? QStringLiteral("''") : first};
                e.concat = true;
            }
            // An operand that is itself an open concatenation is spliced in part by part; its
            // parts were guarded when they were collected.
            if (r.concat) {
                e.parts.insert(e.parts.end(), r.parts.begin(), r.parts.end());
            } else if (r.nullLiteral) {
                // adds nothing
            } else {
                e.parts.push_back(r.stringLiteral ? r.sql : m_gen->emptyIfNull(m_gen->asText(r)));
            }
            e.type = VType::Text;
            e.label.clear();
            e.plainColumn = e.stringLiteral = e.nullLiteral = e.numberLiteral = false;
            continue;
        }
        const bool plus = cur().isOp("+");
        if (!plus && !cur().isOp("-"))
            break;
        ++m_p;
        e = finishConcat(e);
        Ex r = finishConcat(multiplicative(s));
        // Date arithmetic counts in days. SYSDATE - 1 is a Date and SYSDATE - SYSDATE a Number.
        // For :a - :b both types are unknown and either case is possible, so the result stays
        // Unknown; :a + :b counts as a Number. The type is settled first because the generator
        // needs it to write the operation.
        VType type = VType::Number;
        if (plus && (e.type == VType::Date || r.type == VType::Date))
            type = VType::Date;
        else if (!plus && e.type == VType::Date && r.type != VType::Date)
            type = VType::Date;
        else if (!plus && e.type == VType::Unknown && r.type == VType::Unknown)
            type = VType::Unknown;
        e.sql = m_gen->add(e, r, plus, type);
        e.type = type;
        e.label.clear();
        // The flags described the left operand alone. If '1' + 2 || 'x' kept stringLiteral, the
        // next round would take the sum for a literal and concatenate it without converting it to
        // text.
        e.plainColumn = e.stringLiteral = e.nullLiteral = e.numberLiteral = false;
    }
    return e;
}

// Applies * and / from left to right, and the result is a Number whatever the operands were. Their
// conversion is left to the generator, which gets the complete operands with their types.
Ex Parser::multiplicative(Scope &s)
{
    Ex e = unary(s);
    for (;;) {
        const bool times = cur().isOp("*");
        if (!times && !cur().isOp("/"))
            break;
        ++m_p;
        e = finishConcat(e);
        Ex r = finishConcat(unary(s));
        e.sql = times ? m_gen->multiply(e, r) : m_gen->divide(e, r);
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.nullLiteral = e.numberLiteral = false;
    }
    return e;
}

// Reads a sign and its operand, calling itself for repeated signs, hence its own Nesting. Even a
// plus makes the operand numeric, so +'5' is a Number.
Ex Parser::unary(Scope &s)
{
    if (cur().isOp("-") || cur().isOp("+")) {
        const bool minus = cur().isOp("-");
        ++m_p;
        const Nesting nesting(*this);
        Ex e = finishConcat(unary(s));
        // Dates pass without conversion, and a NULL literal needs none.
        if (e.type != VType::Date && !e.nullLiteral)
            e.sql = m_gen->asNumber(e);
        // The parentheses are needed: - -5 becomes (-(-5)), whereas two minus signs in a row would
        // start a comment in the target's SQL.
        if (minus)
            e.sql = QStringLiteral("(-") + e.sql + QLatin1Char(')');
        if (e.type != VType::Date)
            e.type = VType::Number;
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.numberLiteral = false;
        return e;
    }
    return primary(s);
}

// Reads one operand that no operator splits. m_p moves on before the token is used, but t still
// refers to the token that was read.
Ex Parser::primary(Scope &s)
{
    const Token &t = cur();
    Ex e;
    switch (t.kind) {
    case TokenKind::Number:
        ++m_p;
        e.sql = t.text;
        e.type = VType::Number;
        e.numberLiteral = true;
        return e;
    case TokenKind::String:
        ++m_p;
        // Oracle doesn't tell an empty string from NULL, so '' becomes a NULL literal, without a
        // text type.
        if (t.text.isEmpty()) {
            e.sql = QStringLiteral("NULL");
            e.nullLiteral = true;
        } else {
            e.sql = quoteString(t.text);
            e.type = VType::Text;
            e.stringLiteral = true;
        }
        return e;
    case TokenKind::Bind:
        ++m_p;
        // The type stays Unknown, because a bind's value is not known while the statement is
        // translated. Names are matched without regard to case, so :Id and :ID ask for the same
        // name.
        e.sql = bindSlot(Slot::UserBind, t.text.toUpper());
        return e;
    case TokenKind::Op:
        if (t.isOp("(")) {
            ++m_p;
            if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
                SelectOut sub = selectStatement(&s);
                expectClose();
                // A subquery used as a value must have exactly one named output column. The test
                // also guards types.front(), since names and types are filled together.
                if (sub.names.size() != 1)
                    fail(913, "too many values");
                e.sql = QLatin1Char('(') + sub.sql + QLatin1Char(')');
                e.type = sub.types.front();
                return e;
            }
            // A list such as (1, 2) becomes one Ex whose type and flags come from its first value.
            e = finishConcat(expr(s));
            if (cur().isOp(",")) {
                // a value list, as on the right of IN
                QStringList values {e.sql};
                while (acceptOp(","))
                    values << expr(s).sql;
                e.sql = values.join(QStringLiteral(", "));
            }
            expectClose();
            e.sql = QLatin1Char('(') + e.sql + QLatin1Char(')');
            // Clearing the label makes the heading of (a) come from the tokens, parentheses
            // included. The text is no longer a bare literal either, so stringLiteral goes too.
            e.label.clear();
            e.stringLiteral = false;
            return e;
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

// Resolves a name in a fixed order: keywords, function call, column, then a stored function
// written without parentheses. Only an unquoted word with no dot after it can be a keyword, so
// "SYSDATE" in double quotes or t.user is looked up as a name.
Ex Parser::identifierExpr(Scope &s)
{
    const Token &t = cur();
    Ex e;
    if (t.kind == TokenKind::Word && !peek().isOp(".")) {
        // Runs before the keyword tests below, so NULL, CASE, EXISTS and the other words tested
        // there must not count as reserved, or they would never be reached.
        if (isReserved(t) && !t.isWord("SET"))
            fail(936, "missing expression");
        if (t.isWord("NULL")) {
            ++m_p;
            e.sql = QStringLiteral("NULL");
            e.nullLiteral = true;
            return e;
        }
        if ((t.isWord("SYSDATE") || t.isWord("CURRENT_DATE")) && !peek().isOp("(")) {
            ++m_p;
            // The clock goes in as a parameter instead of as text, because translations are
            // cached: the same text can run again later with a new time. USER is handled alike.
            e.sql = bindSlot(Slot::Sysdate);
            e.type = VType::Date;
            e.label = t.upper();
            return e;
        }
        if (t.isWord("USER") && !peek().isOp("(")) {
            ++m_p;
            e.sql = bindSlot(Slot::User);
            e.type = VType::Text;
            e.label = QStringLiteral("USER");
            return e;
        }
        if (t.isWord("CASE")) {
            ++m_p;
            return caseExpr(s);
        }
        if (t.isWord("EXISTS") && peek().isOp("(")) {
            m_p += 2;
            SelectOut sub = selectStatement(&s);
            expectClose();
            e.sql = QStringLiteral("EXISTS (") + sub.sql + QLatin1Char(')');
            e.type = VType::Number;
            return e;
        }
        if (t.isWord("DATE") && peek().kind == TokenKind::String) {
            // The literal is checked here, not by the server, so DATE '2023-02-30' fails with
            // error 1861. Without a string after it, DATE is an ordinary name.
            const QDate d = QDate::fromString(peek().text, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                fail(1861, "literal does not match format string");
            m_p += 2;
            e.sql = m_gen->dateLiteral(d);
            e.type = VType::Date;
            return e;
        }
    }
    // Collects a dotted name. A dot is consumed only when an identifier follows; the start is kept
    // for building the label.
    const size_t start = m_p;
    std::vector<QString> parts;
    bool quotedName = false;
    for (;;) {
        quotedName = quotedName || cur().kind == TokenKind::QuotedIdent;
        parts.push_back(oracleName(cur()));
        ++m_p;
        if (cur().isOp(".") && isIdent(peek()))
            ++m_p;
        else
            break;
    }
    if (cur().isOp("(")) {
        Ex f = functionCall(s, parts, quotedName);
        if (f.label.isEmpty())
            f.label = labelFrom(start);
        return f;
    }
    if (auto col = resolveColumn(s, parts))
        return *col;
    // A routine without parentheses.
    const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
    // Columns were tried first, so a column hides a function of the same name. Without parentheses
    // there are no arguments, hence only a function without parameters is accepted.
    if (auto routine = m_cat->routine(name); routine && routine->kind == QLatin1String("FUNCTION")) {
        if (!routine->params.isEmpty())
            throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
        Ex f = storedFunction(routine, {});
        f.label = labelFrom(start);
        return f;
    }
    QStringList quoted;
    for (const QString &p : parts)
        quoted << quoteIdent(p);
    invalidIdentifier(quoted.join(QLatin1Char('.')));
}

// Looks a name up from the innermost query block outwards; the first scope that has the column
// wins, which is what makes correlated subqueries work. One part is a column, two are
// alias.column, three are schema.table.column, and longer names can't be columns. Returns nothing
// when no scope fits, and the caller then tries routines.
std::optional<Ex> Parser::resolveColumn(Scope &s, const std::vector<QString> &parts)
{
    const QString column = parts.back();
    QString qualifier;
    if (parts.size() == 2)
        qualifier = parts[0];
    else if (parts.size() == 3)
        qualifier = parts[0] + QLatin1Char('.') + parts[1];
    else if (parts.size() > 3)
        return std::nullopt;
    bool unknownSources = false;
    for (Scope *scope = &s; scope; scope = scope->outer) {
        const Source *found = nullptr;
        const Col *foundCol = nullptr;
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
                // Remembered only: the search goes on, because a source with known columns may
                // still have the name.
                unknownSources = true;
                continue;
            }
            for (const Col &c : src.cols) {
                if (c.name == column) {
                    // The break below leaves just this source's columns, so the remaining sources
                    // are still searched and a second match is reported as ambiguous.
                    if (found)
                        fail(918, "column ambiguously defined");
                    found = &src;
                    foundCol = &c;
                    break;
                }
            }
        }
        if (found) {
            Ex e;
            e.sql = found->emitted + QLatin1Char('.') + (foundCol->sqlName.isEmpty() ? quoteIdent(foundCol->name) : foundCol->sqlName);
            e.type = foundCol->type;
            e.label = foundCol->name;
            e.plainColumn = found->table;
            return e;
        }
        // Tried after the real columns, so an inline view that outputs a column called ROWID wins.
        // With two candidate tables the pseudo column is not resolved in this scope.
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
                Ex e;
                e.sql = m_gen->rowid(table->emitted);
                e.type = VType::Text;
                e.label = QStringLiteral("ROWID");
                return e;
            }
        }
        // A qualifier that names a source here hides the same name further out, so the lookup ends
        // with an error instead of going on to outer scopes.
        if (qualifierMatched) {
            QStringList quoted;
            for (const QString &p : parts)
                quoted << quoteIdent(p);
            invalidIdentifier(quoted.join(QLatin1Char('.')));
        }
    }
    // Reached after all scopes failed: the name is passed on quoted, with type Unknown, and the
    // server decides whether it exists.
    if (unknownSources) {
        Ex e;
        e.sql = qualifier.isEmpty() ? quoteIdent(column) : quoteIdent(parts[parts.size() - 2]) + QLatin1Char('.') + quoteIdent(column);
        e.label = column;
        return e;
    }
    return std::nullopt;
}

// Expects the current token to be the opening parenthesis and consumes the closing one as well. A
// null star or distinct means the call doesn't allow that form: DISTINCT is then not treated as a
// keyword, and * fails as a missing expression.
std::vector<Ex> Parser::arguments(Scope &s, bool *star, bool *distinct)
{
    std::vector<Ex> args;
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
        args.push_back(finishConcat(expr(s)));
    while (acceptOp(","));
    expectClose();
    return args;
}

// Entered with CASE already consumed. An operand before the first WHEN makes it the simple form.
// The type is that of the first result that isn't a NULL literal: THEN NULL, then THEN 1, then
// ELSE 'x' gives Number. ELSE decides only when no THEN did.
Ex Parser::caseExpr(Scope &s)
{
    Ex e;
    QString sql = QStringLiteral("CASE");
    if (!cur().isWord("WHEN"))
        sql += QLatin1Char(' ') + finishConcat(expr(s)).sql;
    bool typed = false;
    while (acceptWord("WHEN")) {
        sql += QStringLiteral(" WHEN ") + expr(s).sql;
        expectWord("THEN");
        Ex r = finishConcat(expr(s));
        sql += QStringLiteral(" THEN ") + r.sql;
        if (!typed && !r.nullLiteral) {
            e.type = r.type;
            typed = true;
        }
    }
    if (acceptWord("ELSE")) {
        Ex r = finishConcat(expr(s));
        sql += QStringLiteral(" ELSE ") + r.sql;
        if (!typed)
            e.type = r.type;
    }
    expectWord("END");
    e.sql = sql + QStringLiteral(" END");
    return e;
}

// A stored function: inlined from its SQL body where the target does that
// (one statement instead of a call per row), else called by name.
Ex Parser::storedFunction(const std::shared_ptr<const Routine> &r, const std::vector<Ex> &args)
{
    // The count must match before the arguments are put in for the parameters. Only the last part
    // of the qualified name is shown in the message.
    if (args.size() != size_t(r->params.size()))
        throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'")
                                      .arg(r->name.section(QLatin1Char('.'), -1)));
    std::vector<QString> sqlArgs;
    for (const Ex &a : args)
        sqlArgs.push_back(a.sql);
    Ex e;
    if (m_gen->inlinesRoutines())
        e.sql = QLatin1Char('(') + substituteBody(*r, sqlArgs) + QLatin1Char(')');
    else
        e.sql = m_gen->routineCall(r->name, sqlArgs);
    // The first output column of the routine gives the type of the call's value; without one it
    // stays Unknown.
    const std::vector<Col> cols = m_cat->routineColumns(*r);
    e.type = cols.empty() ? VType::Unknown : cols.front().type;
    return e;
}

static bool isAggregate(const QString &name)
{
    static const QStringList aggregates {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                         QStringLiteral("MIN"), QStringLiteral("MAX")};
    return aggregates.contains(name);
}

// Parses the arguments, then builds the call in builtinCall(): the parser
// recurses through here for every nested call, so this frame stays small.
Ex Parser::functionCall(Scope &s, const std::vector<QString> &parts, bool quotedName)
{
    // A dotted or quoted name is never a built-in: it leaves name empty and must be a stored
    // function. It is looked up before its arguments are parsed, so an unknown function is
    // reported ahead of mistakes inside the parentheses.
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
    // Only aggregates may take DISTINCT, and only COUNT may take *, so SUM(*) already fails while
    // its argument is parsed.
    const std::vector<Ex> args = isAggregate(name) ? arguments(s, name == QLatin1String("COUNT") ? &star : nullptr, &distinct)
                                                   : arguments(s);
    return builtinCall(name, args, star, distinct);
}

// A call of a built-in function, or of a stored function with a one-part
// name, or of one of SQLite's.
[[gnu::noinline]] Ex Parser::builtinCall(const QString &name, const std::vector<Ex> &args, bool star, bool distinct)
{
    Ex e;
    auto argCount = [&](const std::vector<Ex> &args, size_t min, size_t max) {
        if (args.size() < min || args.size() > max)
            fail(909, "invalid number of arguments");
    };

    if (isAggregate(name)) {
        if (!star)
            argCount(args, 1, 1);
        const bool numeric = name == QLatin1String("SUM") || name == QLatin1String("AVG");
        e.sql = name.toLower() + QLatin1Char('(') + (distinct ? QStringLiteral("DISTINCT ") : QString()) + (star ? QStringLiteral("*") : numeric ? m_gen->asNumber(args[0])
                                                                                                                                                 : args[0].sql) +
                QLatin1Char(')');
        // args[0] exists here, because * leaves args empty only for COUNT. MIN and MAX return a
        // value of their argument, so the minimum of dates is a Date; the other aggregates give a
        // Number.
        e.type = (name == QLatin1String("MIN") || name == QLatin1String("MAX")) ? args[0].type : VType::Number;
        return e;
    }

    // The table comes before the catalog, so a stored function can't replace a built-in of the
    // same name. The count is checked first, so the writer only sees a number of arguments within
    // its range.
    if (auto it = m_gen->functions().constFind(name); it != m_gen->functions().constEnd()) {
        argCount(args, it->minArgs, it->maxArgs);
        return it->write(*m_gen, name, args);
    }
    {
        // A stored function with a one-part name, or one of the server's.
        if (auto routine = m_cat->routine(name); routine && routine->kind == QLatin1String("FUNCTION"))
            return storedFunction(routine, args);
        // The name isn't checked here: it goes to the server in lower case with the arguments as
        // written, and the type stays Unknown.
        e.sql = callText(name.toLower(), sqlOf(args));
        return e;
    }
}

} // namespace db::sql

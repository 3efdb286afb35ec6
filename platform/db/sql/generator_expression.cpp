// Expressions to text: the syntax tree walked bottom-up, each node written
// with Oracle's implicit conversions in the target's dialect through the
// generator's hooks and function table, its inferred type kept on the node.

#include "db/errors.h"
#include "db/sql/function_table.h"
#include "db/sql/generator.h"
#include "db/sql/syntax_query.h"
#include "db/sql/tokenizer.h"

#include <QStringList>

namespace db::sql {

// Closes an open concatenation. While concat is set the text lives in parts, and here it becomes
// one expression: parts p1, p2, p3 give nullif(p1 || p2 || p3, ''). The nullif keeps Oracle's rule
// that an empty string is null. An Ex without concat comes back unchanged, so calling this twice
// is harmless. When concat is set, parts must hold at least one entry.
Ex finishConcat(Ex e)
{
    if (!e.concat)
        return e;
    e.sql = QStringLiteral("nullif(") + e.parts.front();
    for (size_t i = 1; i < e.parts.size(); ++i)
        e.sql += QStringLiteral(" || ") + e.parts[i];
    e.sql += QStringLiteral(", '')");
    e.concat = false;
    e.parts.clear();
    return e;
}

// Copies the body and replaces each bind token with its argument, using token offsets so that the
// text between binds stays as it is. Names are looked up in upper case, so r.params must hold
// upper-case names, and args needs an entry for each parameter. A parameter used twice has its
// argument's text written twice.
QString substituteBody(const Routine &r, const std::vector<QString> &args)
{
    const std::vector<Token> tokens = tokenize(r.body, true);
    QString out;
    int last = 0;
    for (const Token &t : tokens) {
        if (t.kind != TokenKind::Bind)
            continue;
        out += r.body.mid(last, t.offset - last);
        const qsizetype index = r.params.indexOf(t.text.toUpper());
        // The parentheses keep an argument whole: x + 1 put into a body that doubles its parameter
        // gives (x + 1) * 2, not x + 1 * 2. A bind that names no parameter becomes NULL.
        out += index >= 0 ? QLatin1Char('(') + args[size_t(index)] + QLatin1Char(')') : QStringLiteral("NULL");
        last = t.offset + t.length;
    }
    out += r.body.mid(last);
    QString trimmed = out.trimmed();
    // Callers put the result inside parentheses, where a closing semicolon would be a syntax
    // error.
    while (trimmed.endsWith(QLatin1Char(';')))
        trimmed.chop(1);
    return trimmed;
}

namespace {

// One side of a comparison: a string literal compared with a date is read
// as a date, and text compared with a number is read as a number.
QString comparedText(const Generator &g, const Ex &e, const Ex &other)
{
    // An Unknown type, such as a bind's, is converted as text is. The other side can be a Number
    // and a null literal at once, because writeNode() gives -NULL the type Number and leaves
    // nullLiteral set; it then forces no conversion.
    if (other.type == VType::Number && e.type != VType::Number && e.type != VType::Date && !other.nullLiteral)
        return g.asNumber(e);
    return comparable(g, e, other);
}

class Writer
{
public:
    explicit Writer(const Generator &g)
        : m_g(g)
    {
    }

    Ex write(Node &n)
    {
        // The old n.type must survive until writeNode() returns: leaf() reads it for a column
        // without a derived query and call() reads it for a routine.
        Ex e = writeNode(n);
        n.type = e.type;
        return e;
    }

private:
    Ex writeNode(Node &n);
    Ex leaf(Node &n);
    Ex chain(Node &n);
    Ex predicate(Node &n);
    Ex caseExpr(Node &n);
    Ex call(Node &n);
    std::vector<Ex> args(Node &n);

    const Generator &m_g;
};

Ex Writer::leaf(Node &n)
{
    Ex e;
    switch (n.kind) {
    case NodeKind::Number:
        e.sql = m_g.numberLiteral(n.text);
        e.type = VType::Number;
        e.numberLiteral = true;
        break;
    case NodeKind::String:
        e.sql = quoteString(n.text);
        e.type = VType::Text;
        e.stringLiteral = true;
        break;
    case NodeKind::Null:
        e.sql = QStringLiteral("NULL");
        e.nullLiteral = true;
        break;
    case NodeKind::Bind:
        // A bind gets no type here, so the operators and comparisons around it decide how it is
        // converted.
        e.sql = m_g.bind(n.index);
        e.bind = n.index;
        break;
    case NodeKind::Sysdate:
        // A nonzero index means the value arrives as a bind; zero means the target's own
        // expression is written. The same holds for User below.
        e.sql = n.index ? m_g.bind(n.index) : m_g.sysdate();
        e.type = VType::Date;
        e.label = n.label;
        break;
    case NodeKind::User:
        e.sql = n.index ? m_g.bind(n.index) : m_g.user();
        e.type = VType::Text;
        e.label = n.label;
        break;
    case NodeKind::DateLiteral:
        e.sql = m_g.dateLiteral(n.date);
        e.type = VType::Date;
        break;
    case NodeKind::Column:
    case NodeKind::UnresolvedColumn:
        e.sql = n.text;
        // For a column of an inline view the type comes from the view's query, which must have
        // been written by now. Before that its types are empty and the column would read as
        // Unknown, losing its conversions.
        e.type = n.derived ? columnType(*n.derived, n.index) : n.type;
        e.label = n.label;
        e.plainColumn = n.plainColumn;
        break;
    case NodeKind::Rowid:
        e.sql = m_g.rowid(n.text);
        e.type = VType::Text;
        e.label = n.label;
        break;
    case NodeKind::Subquery:
        // writeQuery() has to run before columnType() on the next line, since it fills the types
        // that columnType() reads. A scalar subquery takes the type of its first column.
        e.sql = QLatin1Char('(') + writeQuery(m_g, *n.query) + QLatin1Char(')');
        e.type = columnType(*n.query, 0);
        break;
    case NodeKind::Exists:
        e.sql = QStringLiteral("EXISTS (") + writeQuery(m_g, *n.query) + QLatin1Char(')');
        // Conditions have no type group of their own and are marked Number, as in predicate(),
        // AND, OR and NOT.
        e.type = VType::Number;
        break;
    default:
        break;
    }
    return e;
}

// AND, OR, || + - and * /: left to right, as Oracle groups them.
Ex Writer::chain(Node &n)
{
    // The accumulator e holds everything to the left of the current operator, and each turn of the
    // loop folds one more operand into it. There is one operator fewer than operands: a - b + c
    // has three kids and the ops - and +, with ops[i - 1] standing before kids[i].
    Ex e = write(*n.kids.front());
    // The run of number operations with the same operator that the left
    // side ends with (numberOperation's run).
    char runOp = 0;
    int run = 0;
    for (size_t i = 1; i < n.kids.size(); ++i) {
        const QChar op = n.ops[qsizetype(i - 1)];
        Node &right = *n.kids[i];
        if (op == QLatin1Char('A') || op == QLatin1Char('O')) {
            const Ex r = write(right);
            // Each step is wrapped, so a AND b AND c becomes ((a AND b) AND c) and the grouping
            // does not depend on the target's precedence.
            e.sql = QLatin1Char('(') + e.sql + (op == QLatin1Char('A') ? QStringLiteral(" AND ") : QStringLiteral(" OR ")) + r.sql + QLatin1Char(')');
            e.type = VType::Number;
            e.label.clear();
            e.plainColumn = false;
            continue;
        }
        if (op == QLatin1Char('|')) {
            const Ex r = write(right);
            if (!e.concat) {
                // Oracle lets a null operand of || add nothing, where standard SQL makes the whole
                // result null, so operands that may be null go through emptyIfNull(). A string
                // literal needs no such wrapping, and a leading NULL literal is written as ''.
                const QString first = e.stringLiteral || e.nullLiteral ? e.sql : m_g.emptyIfNull(m_g.asText(e));
                e.parts = {e.nullLiteral ? QStringLiteral("''") : first};
                e.concat = true;
            }
            if (r.concat) {
                // Splicing the parts in keeps a single nullif around the whole: {a, b} followed by
                // {c, d} ends as nullif(a || b || c || d, '').
                e.parts.insert(e.parts.end(), r.parts.begin(), r.parts.end());
            } else if (r.nullLiteral) {
                // adds nothing
            } else {
                e.parts.push_back(r.stringLiteral ? r.sql : m_g.emptyIfNull(m_g.asText(r)));
            }
            // From here until finishConcat() runs, e.sql is out of date and only e.parts counts.
            // The literal flags described the first operand alone and must not outlive it.
            e.type = VType::Text;
            e.label.clear();
            e.plainColumn = e.stringLiteral = e.nullLiteral = e.numberLiteral = false;
            continue;
        }
        // Arithmetic needs finished text on both sides. Since || and + are taken left to right, a
        // || b + 1 adds 1 to the closed concatenation of a and b.
        e = finishConcat(e);
        const Ex r = finishConcat(write(right));
        // A number literal on the left is rewritten as an operand once, and clearing the flag
        // stops a second rewrite. Division and date arithmetic skip this, so divide() and add()
        // still see the flag.
        if (e.numberLiteral && op != QLatin1Char('/') && r.type != VType::Date) {
            e.sql = m_g.arithmeticOperand(e);
            e.numberLiteral = false;
        }
        const auto numberOperation = [&](char o) {
            // Counts how many operations with the same operator directly precede this one. With
            // numbers throughout, a + b + c - d passes the runs 0, 1 and 0.
            run = runOp == o ? run + 1 : 0;
            runOp = o;
            m_g.numberOperation(e.sql, o, r, run);
        };
        // The run is cleared first and restored only on the two paths that reach
        // numberOperation(). A division, or a step left to multiply() or add(), therefore ends it.
        const char before = runOp;
        runOp = 0;
        if (op == QLatin1Char('*') && e.type == VType::Number) {
            runOp = before;
            numberOperation('*'); // multiply(), without copying the left side
        } else if (op == QLatin1Char('*') || op == QLatin1Char('/')) {
            e.sql = op == QLatin1Char('*') ? m_g.multiply(e, r) : m_g.divide(e, r);
            e.type = VType::Number;
        } else {
            const bool plus = op == QLatin1Char('+');
            // Date plus anything is a date, and a date minus a non-date is a date. Date minus date
            // is a number of days. Unknown minus Unknown stays Unknown, as two binds could be
            // either; what remains is a number.
            VType type = VType::Number;
            if (plus && (e.type == VType::Date || r.type == VType::Date))
                type = VType::Date;
            else if (!plus && e.type == VType::Date && r.type != VType::Date)
                type = VType::Date;
            else if (!plus && e.type == VType::Unknown && r.type == VType::Unknown)
                type = VType::Unknown;
            // A number minus a date also has the type Number, so the right side is tested
            // separately and that case goes to add().
            if (type == VType::Number && e.type == VType::Number && r.type != VType::Date) {
                runOp = before;
                numberOperation(plus ? '+' : '-'); // what add() writes for two numbers, without copying the left side
            } else
                e.sql = m_g.add(e, r, plus, type);
            e.type = type;
        }
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.nullLiteral = e.numberLiteral = false;
    }
    return finishConcat(e);
}

// Comparisons, LIKE, BETWEEN, IN and IS NULL.
Ex Writer::predicate(Node &n)
{
    const Ex l = finishConcat(write(*n.kids.front()));
    const QString neg = n.negated ? QStringLiteral(" NOT") : QString();
    Ex res;
    res.type = VType::Number;
    switch (n.kind) {
    case NodeKind::Compare: {
        const Ex r = finishConcat(write(*n.kids[1]));
        // Each side is converted in view of the other, hence the two calls with swapped arguments:
        // a text column compared with 5 is read as a number, and the 5 stays as written.
        res.sql = QLatin1Char('(') + comparedText(m_g, l, r) + QLatin1Char(' ') + n.text + QLatin1Char(' ') + comparedText(m_g, r, l) + QLatin1Char(')');
        break;
    }
    case NodeKind::Like: {
        const Ex r = finishConcat(write(*n.kids[1]));
        res.sql = QLatin1Char('(') + m_g.asText(l) + neg + QStringLiteral(" LIKE ") + m_g.asText(r);
        // Oracle has no escape character in LIKE unless one is named, while other servers may
        // assume one, so the generator can add a clause here.
        if (n.kids.size() > 2)
            res.sql += QStringLiteral(" ESCAPE ") + finishConcat(write(*n.kids[2])).sql;
        else
            res.sql += m_g.likeWithoutEscape();
        res.sql += QLatin1Char(')');
        break;
    }
    case NodeKind::Between: {
        const Ex a = finishConcat(write(*n.kids[1]));
        const Ex b = finishConcat(write(*n.kids[2]));
        // One numeric bound is enough to read the tested value as a number. The bounds themselves
        // are converted only in view of the value's type, and a date value is left alone.
        const bool numeric = a.type == VType::Number || b.type == VType::Number;
        const QString value = numeric && l.type != VType::Date ? m_g.asNumber(l) : l.sql;
        res.sql = QLatin1Char('(') + value + neg + QStringLiteral(" BETWEEN ") + comparedText(m_g, a, l) + QStringLiteral(" AND ") + comparedText(m_g, b, l) + QLatin1Char(')');
        break;
    }
    case NodeKind::InList:
    case NodeKind::InQuery: {
        QString list;
        QString value = l.sql;
        if (n.kind == NodeKind::InQuery) {
            list = writeQuery(m_g, *n.query);
        } else {
            QStringList values;
            bool numeric = false;
            for (size_t i = 1; i < n.kids.size(); ++i) {
                const Ex v = finishConcat(write(*n.kids[i]));
                numeric = numeric || v.type == VType::Number;
                values << comparedText(m_g, v, l);
            }
            list = values.join(QStringLiteral(", "));
            // The loop must finish before the tested value is converted, since a number may stand
            // anywhere in the list. With a text column, name IN (1, 2) tests asNumber(name).
            if (numeric && l.type != VType::Date)
                value = m_g.asNumber(l);
        }
        res.sql = QLatin1Char('(') + value + neg + QStringLiteral(" IN (") + list + QStringLiteral("))");
        break;
    }
    case NodeKind::IsNull:
        res.sql = QLatin1Char('(') + l.sql + (n.negated ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)"));
        break;
    default:
        break;
    }
    return res;
}

// Names a type group for the ORA-00932 message. Unknown would come out as CHAR, but caseExpr()
// drops untyped results before it asks for a name.
const char *typeName(VType t)
{
    return t == VType::Number ? "NUMBER" : t == VType::Date ? "DATE"
                                                            : "CHAR";
}

// The results of a CASE are of one type group, the first typed one's;
// another is ORA-00932.
Ex Writer::caseExpr(Node &n)
{
    Ex e;
    QString sql = QStringLiteral("CASE");
    size_t i = 0;
    if (n.flag)
        sql += QLatin1Char(' ') + finishConcat(write(*n.kids[i++])).sql;
    // The kids are laid out as an optional operand (flag), WHEN and THEN pairs, and an optional
    // ELSE (flag2). CASE x WHEN 1 THEN 'a' ELSE 'b' END has four kids; the loop starts at 1 and
    // pairsEnd is 3, which leaves one pair.
    const size_t pairsEnd = n.kids.size() - (n.flag2 ? 1 : 0);
    const auto result = [&e](const Ex &r) {
        // NULL and untyped results such as binds fit any group. If there are no others, the CASE
        // itself stays Unknown.
        if (r.nullLiteral || r.type == VType::Unknown)
            return;
        if (e.type == VType::Unknown)
            e.type = r.type;
        else if (r.type != e.type)
            throw DatabaseError(932, QStringLiteral("inconsistent datatypes: expected %1 got %2").arg(QLatin1String(typeName(e.type)), QLatin1String(typeName(r.type))));
    };
    for (; i < pairsEnd; i += 2) {
        sql += QStringLiteral(" WHEN ") + write(*n.kids[i]).sql;
        const Ex r = finishConcat(write(*n.kids[i + 1]));
        sql += QStringLiteral(" THEN ") + r.sql;
        result(r);
    }
    if (n.flag2) {
        const Ex r = finishConcat(write(*n.kids.back()));
        sql += QStringLiteral(" ELSE ") + r.sql;
        result(r);
    }
    e.sql = sql + QStringLiteral(" END");
    return e;
}

std::vector<Ex> Writer::args(Node &n)
{
    std::vector<Ex> out;
    out.reserve(n.kids.size());
    for (NodePtr &k : n.kids)
        out.push_back(finishConcat(write(*k)));
    return out;
}

// Writes the arguments first, left to right and with concatenations closed, then builds the call
// for the node's kind. Staying out of line keeps its locals out of the frame of writeNode(), which
// recurses at each level of the tree.
[[gnu::noinline]] Ex Writer::call(Node &n)
{
    const std::vector<Ex> a = args(n);
    Ex e;
    switch (n.kind) {
    case NodeKind::Aggregate: {
        const bool star = n.flag2;
        const bool numeric = n.text == QLatin1String("SUM") || n.text == QLatin1String("AVG");
        // COUNT(*) has no argument, so star must be tested before a[0] is touched; the other
        // aggregates need one. SUM and AVG read text as numbers.
        e.sql = n.text.toLower() + QLatin1Char('(') + (n.flag ? QStringLiteral("DISTINCT ") : QString()) + (star ? QStringLiteral("*") : numeric ? m_g.asNumber(a[0])
                                                                                                                                                 : a[0].sql) +
                QLatin1Char(')');
        e.type = (n.text == QLatin1String("MIN") || n.text == QLatin1String("MAX")) ? a[0].type : VType::Number;
        break;
    }
    case NodeKind::Function:
        e = n.function->write(m_g, n.text, a);
        break;
    case NodeKind::Routine: {
        const std::vector<QString> sqlArgs = sqlOf(a);
        if (m_g.inlinesRoutines())
            e.sql = QLatin1Char('(') + substituteBody(*n.routine, sqlArgs) + QLatin1Char(')');
        else
            e.sql = m_g.routineCall(n.routine->name, sqlArgs);
        // A routine's type cannot be inferred from its text, so the one already on the node is
        // kept.
        e.type = n.type;
        break;
    }
    case NodeKind::ServerFunction:
        e.sql = callText(n.text, sqlOf(a));
        break;
    default:
        break;
    }
    // A label set by the function's own writer takes precedence over the node's.
    if (e.label.isEmpty())
        e.label = n.label;
    return e;
}

Ex Writer::writeNode(Node &n)
{
    switch (n.kind) {
    case NodeKind::Logical:
    case NodeKind::Additive:
    case NodeKind::Multiplicative:
        return chain(n);
    case NodeKind::Compare:
    case NodeKind::Like:
    case NodeKind::Between:
    case NodeKind::InList:
    case NodeKind::InQuery:
    case NodeKind::IsNull:
        return predicate(n);
    case NodeKind::Not: {
        Ex e = write(*n.kids.front());
        e.sql = QStringLiteral("(NOT ") + e.sql + QLatin1Char(')');
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = false;
        return e;
    }
    case NodeKind::Negate: {
        Ex e = finishConcat(write(*n.kids.front()));
        // Serves both signs: flag marks a minus, and a plus leaves only the conversion to a
        // number. Dates and NULL are not converted.
        if (e.type != VType::Date && !e.nullLiteral)
            e.sql = m_g.asNumber(e);
        // The parentheses matter: without them a - -5 could run together as --, which starts a
        // comment in SQL.
        if (n.flag && n.kids.front()->kind == NodeKind::Number) // a negative literal, as the target writes one
            e.sql = QLatin1Char('(') + m_g.numberLiteral(QLatin1Char('-') + n.kids.front()->text) + QLatin1Char(')');
        else if (n.flag)
            e.sql = QStringLiteral("(-") + e.sql + QLatin1Char(')');
        if (e.type != VType::Date)
            e.type = VType::Number;
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.numberLiteral = false;
        return e;
    }
    case NodeKind::Parenthesis: {
        Ex e = finishConcat(write(*n.kids.front()));
        if (n.kids.size() > 1) {
            // a value list, as on the right of IN
            QStringList values {e.sql};
            for (size_t i = 1; i < n.kids.size(); ++i)
                values << write(*n.kids[i]).sql;
            e.sql = values.join(QStringLiteral(", "));
        }
        e.sql = QLatin1Char('(') + e.sql + QLatin1Char(')');
        e.label.clear();
        // Only the label and stringLiteral are dropped. The type, nullLiteral and numberLiteral
        // survive, so (NULL) still counts as a null literal. A value list carries the type of its
        // first value.
        e.stringLiteral = false;
        return e;
    }
    case NodeKind::Case:
        return caseExpr(n);
    case NodeKind::Aggregate:
    case NodeKind::Function:
    case NodeKind::Routine:
    case NodeKind::ServerFunction:
        return call(n);
    default:
        return leaf(n);
    }
}

} // namespace

// Entry point for the query and statement writers. It is mutually recursive with writeQuery(): a
// subquery inside an expression goes there and comes back here for its own expressions.
Ex writeExpression(const Generator &g, Node &n)
{
    return Writer(g).write(n);
}

} // namespace db::sql

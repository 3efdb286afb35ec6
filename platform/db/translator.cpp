// Rewrites Oracle-dialect statements into SQLite statements.
//
// A recursive-descent parser over the token stream that emits SQLite text
// as it goes. Name resolution follows Oracle's rules (unquoted names fold to
// upper case, quoted ones are exact) so that the output columns carry
// Oracle's names, and every expression carries an inferred type so that
// dates stay dates through derived tables, NVL, DECODE and arithmetic.

#include "db/errors.h"
#include "db/handle_p.h"
#include "db/tokenizer.h"

#include <QDate>
#include <QHash>

#include <optional>

namespace db::sql {

VType typeOfDeclared(const QString &declType)
{
    const QString t = declType.toUpper();
    if (t.isEmpty())
        return VType::Unknown;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return VType::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return VType::Text;
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("RAW")))
        return VType::Unknown;
    return VType::Number;
}

namespace {

[[noreturn]] void fail(int code, const char *text)
{
    throw DatabaseError(code, QString::fromLatin1(text));
}

[[noreturn]] void invalidIdentifier(const QString &name)
{
    throw DatabaseError(904, name + QStringLiteral(": invalid identifier"));
}

struct Col
{
    QString name; // Oracle name
    VType type = VType::Unknown;
};

struct Source
{
    QString alias;     // Oracle alias
    QString qualified; // SCHEMA.TABLE of a table, upper case
    QString emitted;   // alias as emitted
    std::vector<Col> cols;
    bool known = true;
    bool table = false;
};

struct Scope
{
    Scope *outer = nullptr;
    std::vector<Source> sources;
};

struct Ex
{
    QString sql;
    VType type = VType::Unknown;
    QString label; // Oracle heading when there is no alias
    bool nullLiteral = false;
    bool stringLiteral = false;
    bool plainColumn = false; // a column of a table (storage keeps whole numbers whole)
    bool concat = false;
    std::vector<QString> parts; // concatenation operands, already made null-safe
};

struct SelectOut
{
    QString sql;
    std::vector<QString> names;
    std::vector<VType> types;
};

struct Block
{
    SelectOut out;
    std::unique_ptr<Scope> scope;
    std::vector<Ex> items;
    bool compoundable = true;
};

const char *const reservedWords[] = {
    "FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT", "CONNECT", "START",
    "INTO", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "NATURAL", "USING",
    "AND", "OR", "NOT", "FOR", "SET", "VALUES", "WHEN", "THEN", "ELSE", "END", "AS", "IS", "IN",
    "LIKE", "BETWEEN", "ASC", "DESC", "NULLS", "BY", "SELECT", "WITH", "RETURNING", "EXCEPT"};

bool isReserved(const Token &t)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char *w : reservedWords)
        if (t.isWord(w))
            return true;
    return false;
}

QString oracleName(const Token &t)
{
    return t.kind == TokenKind::QuotedIdent ? t.text : t.text.toUpper();
}

// How deep expressions and subqueries may nest. The parser recurses once per
// level (about ten frames for a parenthesis, more for a subquery), so the
// limits keep the stack well inside the 8 MB a thread has, sanitizers
// included (under 2 MB at the limits in a debug build with AddressSanitizer,
// under 512 KB in a release build); real statements nest a few levels.
constexpr int maxNesting = 100;
constexpr int maxSubqueries = 32;

class Translator
{
public:
    Translator(kevra_db_handle &h, const QString &text)
        : m_h(h)
        , m_src(text)
        , m_t(tokenize(text))
    {
    }

    std::shared_ptr<Translation> run();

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
        explicit Nesting(Translator &t, bool subquery = false)
            : m_t(t)
            , m_subquery(subquery)
        {
            if (m_t.m_depth >= maxNesting)
                throw DatabaseError(3095, QStringLiteral("expression level is too deep, maximum %1").arg(maxNesting));
            if (m_subquery && m_t.m_subqueries >= maxSubqueries)
                throw DatabaseError(1778, QStringLiteral("maximum subquery nesting level exceeded"));
            ++m_t.m_depth;
            if (m_subquery)
                ++m_t.m_subqueries;
        }
        ~Nesting()
        {
            --m_t.m_depth;
            if (m_subquery)
                --m_t.m_subqueries;
        }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Translator &m_t;
        bool m_subquery;
    };

    // parameters
    QString bindSlot(Slot::Kind kind, const QString &name = QString());

    // statements
    SelectOut selectStatement(Scope *outer);
    Block queryBlock(Scope *outer);
    QString orderBy(const Block *single, const SelectOut &out);
    QString fromClause(Scope &scope);
    QString tableRef(Scope &scope);
    Source tableSource(std::vector<QString> parts, const QString &alias);
    std::optional<QString> tableAlias();
    std::vector<QString> dottedName(std::vector<bool> *quoted = nullptr);
    void dml(Translation &tr, Scope *outer);
    QString targetTable(Scope &scope);
    void block(Translation &tr);
    void setRole(Translation &tr);
    QString ddl();

    // expressions
    Ex expr(Scope &s);
    Ex orExpr(Scope &s);
    Ex andExpr(Scope &s);
    Ex notExpr(Scope &s);
    Ex predicate(Scope &s);
    Ex predicateRest(Scope &s, const Ex &l);
    Ex additive(Scope &s);
    Ex multiplicative(Scope &s);
    Ex unary(Scope &s);
    Ex primary(Scope &s);
    Ex identifierExpr(Scope &s);
    Ex functionCall(Scope &s, const std::vector<QString> &parts, bool quotedName);
    Ex builtinCall(const QString &name, const std::vector<Ex> &args, bool star, bool distinct);
    Ex caseExpr(Scope &s);
    std::vector<Ex> arguments(Scope &s, bool *star = nullptr, bool *distinct = nullptr);
    std::optional<Ex> resolveColumn(Scope &s, const std::vector<QString> &parts);
    Ex inlineFunction(const std::shared_ptr<const Routine> &r, const std::vector<Ex> &args);
    QString substituteBody(const Routine &r, const std::vector<QString> &args);

    static QString asText(const Ex &e);
    static QString asNumber(const Ex &e);
    static QString comparable(const Ex &e, const Ex &other);
    static QString compared(const Ex &e, const Ex &other);
    static QString assigned(const Ex &e, const std::vector<Col> &columns, const QString &column);
    static Ex finishConcat(Ex e);
    QString labelFrom(size_t first) const;

    std::vector<Col> tableColumns(const QString &sqliteName);
    std::vector<Col> statementColumns(const QString &sqlite);

    kevra_db_handle &m_h;
    const QString &m_src;
    std::vector<Token> m_t;
    size_t m_p = 0;
    Translation *m_tr = nullptr;
    QHash<QString, int> m_bindIndex;
    int m_sysdateIndex = 0;
    int m_userIndex = 0;
    int m_derived = 0;
    int m_depth = 0;
    int m_subqueries = 0;
};

QString Translator::bindSlot(Slot::Kind kind, const QString &name)
{
    int *fixed = kind == Slot::Sysdate ? &m_sysdateIndex : kind == Slot::User ? &m_userIndex
                                                                              : nullptr;
    int index = 0;
    if (fixed && *fixed) {
        index = *fixed;
    } else if (!fixed && m_bindIndex.contains(name)) {
        index = m_bindIndex.value(name);
    } else {
        m_tr->bindSlots_.push_back(Slot {kind, name});
        index = int(m_tr->bindSlots_.size());
        if (fixed)
            *fixed = index;
        else
            m_bindIndex.insert(name, index);
    }
    return QStringLiteral("?%1").arg(index);
}

std::shared_ptr<Translation> Translator::run()
{
    auto tr = std::make_shared<Translation>();
    m_tr = tr.get();
    if (atEnd())
        fail(900, "invalid SQL statement");
    const Token &first = cur();
    if (first.isWord("SELECT") || first.isOp("(")) {
        tr->kind = Translation::Query;
        SelectOut out = selectStatement(nullptr);
        tr->sqlite = out.sql;
        tr->columnNames = out.names;
        tr->columnTypes = out.types;
    } else if (first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE")) {
        dml(*tr, nullptr);
    } else if (first.isWord("BEGIN") || first.isWord("CALL")) {
        block(*tr);
    } else if (first.isWord("SET") && peek().isWord("ROLE")) {
        setRole(*tr);
    } else if (first.isWord("SET") && peek().isWord("TRANSACTION")) {
        tr->kind = Translation::Nothing;
        while (!atEnd() && !cur().isOp(";"))
            ++m_p;
    } else if (first.isWord("COMMIT") || first.isWord("ROLLBACK")) {
        tr->kind = first.isWord("COMMIT") ? Translation::Commit : Translation::Rollback;
        ++m_p;
        acceptWord("WORK");
    } else if (first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER")) {
        tr->kind = Translation::Ddl;
        tr->sqlite = ddl();
    } else if (first.isWord("TRUNCATE")) {
        ++m_p;
        expectWord("TABLE");
        Scope scope;
        tr->kind = Translation::Dml;
        tr->sqlite = QStringLiteral("DELETE FROM ") + targetTable(scope);
    } else {
        fail(900, "invalid SQL statement");
    }
    acceptOp(";");
    if (!atEnd())
        fail(933, "SQL command not properly ended");
    return tr;
}

// ---------------------------------------------------------------- SELECT

SelectOut Translator::selectStatement(Scope *outer)
{
    const Nesting nesting(*this, true);
    Block first = queryBlock(outer);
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
        if (member.out.names.size() != out.names.size())
            fail(1789, "query block has incorrect number of result columns");
        for (size_t i = 0; i < out.types.size(); ++i) {
            if (out.types[i] == VType::Unknown)
                out.types[i] = member.out.types[i];
        }
        out.sql += op + member.out.sql;
        compound = true;
    }
    if (cur().isWord("ORDER"))
        out.sql += orderBy(compound ? nullptr : &first, out);
    if (acceptWord("FOR")) {
        expectWord("UPDATE");
        while (!atEnd() && !cur().isOp(")") && !cur().isOp(";"))
            ++m_p;
    }
    return out;
}

QString Translator::orderBy(const Block *single, const SelectOut &out)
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
            const int n = t.text.toInt();
            if (n < 1 || n > int(out.names.size()))
                fail(1785, "ORDER BY item must be the number of a SELECT-list expression");
            ++m_p;
            term = QString::number(n);
        } else if (!single) {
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

Block Translator::queryBlock(Scope *outer)
{
    Block b;
    b.scope = std::make_unique<Scope>();
    b.scope->outer = outer;
    if (acceptOp("(")) {
        SelectOut inner = selectStatement(outer);
        expectClose();
        b.out = inner;
        b.out.sql = QStringLiteral("SELECT * FROM (") + inner.sql + QLatin1Char(')');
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
    const QString from = fromClause(*b.scope);
    const size_t fromEnd = m_p;

    m_p = listStart;
    QStringList items;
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
            for (const Source &src : b.scope->sources) {
                if (!qualifier.isEmpty() && src.alias != qualifier && src.qualified != qualifier)
                    continue;
                found = true;
                if (!src.known) {
                    items << src.emitted + QStringLiteral(".*");
                    continue;
                }
                for (const Col &c : src.cols) {
                    items << src.emitted + QLatin1Char('.') + quoteIdent(c.name) + QStringLiteral(" AS ") + quoteIdent(c.name);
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
            if (acceptWord("AS")) {
                if (!isIdent(cur()))
                    fail(923, "FROM keyword not found where expected");
                name = oracleName(cur());
                ++m_p;
            } else if (isIdent(cur()) && !isReserved(cur())) {
                name = oracleName(cur());
                ++m_p;
            } else {
                name = e.label.isEmpty() ? labelFrom(start) : e.label;
            }
            items << e.sql + QStringLiteral(" AS ") + quoteIdent(name);
            b.out.names.push_back(name);
            b.out.types.push_back(e.type);
        }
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
    if (cur().isWord("CONNECT") || cur().isWord("START"))
        fail(900, "invalid SQL statement");
    if (acceptWord("GROUP")) {
        expectWord("BY");
        QStringList groups;
        do
            groups << expr(*b.scope).sql;
        while (acceptOp(","));
        sql += QStringLiteral(" GROUP BY ") + groups.join(QStringLiteral(", "));
    }
    if (acceptWord("HAVING"))
        sql += QStringLiteral(" HAVING ") + expr(*b.scope).sql;
    b.out.sql = sql;
    return b;
}

QString Translator::fromClause(Scope &scope)
{
    QString sql = tableRef(scope);
    for (;;) {
        if (acceptOp(",")) {
            sql += QStringLiteral(", ") + tableRef(scope);
            continue;
        }
        QString join;
        bool needsOn = true;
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
                    cols << quoteIdent(oracleName(cur()));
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

std::optional<QString> Translator::tableAlias()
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

std::vector<QString> Translator::dottedName(std::vector<bool> *quoted)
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

Source Translator::tableSource(std::vector<QString> parts, const QString &alias)
{
    Source src;
    src.table = true;
    src.qualified = parts.size() > 1 ? parts[parts.size() - 2] + QLatin1Char('.') + parts.back() : parts.back();
    src.alias = alias.isEmpty() ? parts.back() : alias;
    src.emitted = quoteIdent(src.alias);
    QStringList names;
    for (const QString &p : parts)
        names << p;
    src.cols = tableColumns(names.join(QStringLiteral("__")));
    if (src.cols.empty())
        fail(942, "table or view does not exist");
    return src;
}

QString Translator::tableRef(Scope &scope)
{
    Source src;
    QString sql;
    if (cur().isOp("(") && (peek().isWord("SELECT") || peek().isOp("("))) {
        ++m_p;
        SelectOut sub = selectStatement(scope.outer);
        expectClose();
        const auto alias = tableAlias();
        src.alias = alias.value_or(QString());
        src.emitted = quoteIdent(alias ? *alias : QStringLiteral("GW_SUBQUERY_%1").arg(++m_derived));
        for (size_t i = 0; i < sub.names.size(); ++i)
            src.cols.push_back(Col {sub.names[i], sub.types[i]});
        sql = QLatin1Char('(') + sub.sql + QStringLiteral(") AS ") + src.emitted;
    } else if (cur().isWord("TABLE") && peek().isOp("(")) {
        m_p += 2;
        std::vector<bool> quoted;
        const std::vector<QString> parts = dottedName(&quoted);
        const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
        const auto routine = findRoutine(m_h, name);
        if (!routine || routine->kind != QLatin1String("TABLE"))
            invalidIdentifier(quoteIdent(name));
        std::vector<QString> args;
        if (acceptOp("(")) {
            if (!acceptOp(")")) {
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
        src.cols = statementColumns(routine->body);
        const QString body = substituteBody(*routine, args);
        sql = QLatin1Char('(') + body + QStringLiteral(") AS ") + src.emitted;
    } else {
        const std::vector<QString> parts = dottedName();
        const auto alias = tableAlias();
        if (parts.size() == 1 && parts[0] == QLatin1String("DUAL")) {
            src.alias = alias.value_or(QStringLiteral("DUAL"));
            src.qualified = QStringLiteral("DUAL");
            src.emitted = quoteIdent(src.alias);
            src.cols.push_back(Col {QStringLiteral("DUMMY"), VType::Text});
            sql = QStringLiteral("(SELECT 'X' AS \"DUMMY\") AS ") + src.emitted;
        } else {
            if (parts.size() > 2)
                fail(933, "SQL command not properly ended");
            src = tableSource(parts, alias.value_or(QString()));
            sql = quoteIdent(QStringList(parts.begin(), parts.end()).join(QStringLiteral("__"))) + QStringLiteral(" AS ") + src.emitted;
        }
    }
    scope.sources.push_back(std::move(src));
    return sql;
}

std::vector<Col> Translator::tableColumns(const QString &sqliteName)
{
    std::vector<Col> cols;
    Prepared st(prepare(m_h, QStringLiteral("PRAGMA table_info(") + quoteIdent(sqliteName) + QLatin1Char(')')));
    while (sqlite3_step(st.stmt) == SQLITE_ROW) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1)));
        const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2)));
        cols.push_back(Col {name.toUpper(), typeOfDeclared(type)});
    }
    return cols;
}

std::vector<Col> Translator::statementColumns(const QString &sqlite)
{
    std::vector<Col> cols;
    Prepared st(prepare(m_h, sqlite));
    const int n = sqlite3_column_count(st.stmt);
    for (int i = 0; i < n; ++i) {
        const char *decl = sqlite3_column_decltype(st.stmt, i);
        cols.push_back(Col {QString::fromUtf8(sqlite3_column_name(st.stmt, i)).toUpper(),
                            decl ? typeOfDeclared(QString::fromUtf8(decl)) : VType::Unknown});
    }
    return cols;
}

QString Translator::substituteBody(const Routine &r, const std::vector<QString> &args)
{
    const std::vector<Token> tokens = tokenize(r.body, true);
    QString out;
    int last = 0;
    for (const Token &t : tokens) {
        if (t.kind != TokenKind::Bind)
            continue;
        out += r.body.mid(last, t.offset - last);
        const qsizetype index = r.params.indexOf(t.text.toUpper());
        out += index >= 0 ? QLatin1Char('(') + args[size_t(index)] + QLatin1Char(')') : QStringLiteral("NULL");
        last = t.offset + t.length;
    }
    out += r.body.mid(last);
    QString trimmed = out.trimmed();
    while (trimmed.endsWith(QLatin1Char(';')))
        trimmed.chop(1);
    return trimmed;
}

// ---------------------------------------------------------------- DML

QString Translator::targetTable(Scope &scope)
{
    const std::vector<QString> parts = dottedName();
    if (parts.size() > 2)
        fail(933, "SQL command not properly ended");
    const auto alias = tableAlias();
    Source src = tableSource(parts, alias.value_or(QString()));
    const QString sql = quoteIdent(QStringList(parts.begin(), parts.end()).join(QStringLiteral("__"))) + QStringLiteral(" AS ") + src.emitted;
    scope.sources.push_back(std::move(src));
    return sql;
}

void Translator::dml(Translation &tr, Scope *outer)
{
    tr.kind = Translation::Dml;
    Scope scope;
    scope.outer = outer;
    if (acceptWord("DELETE")) {
        acceptWord("FROM");
        QString sql = QStringLiteral("DELETE FROM ") + targetTable(scope);
        if (acceptWord("WHERE"))
            sql += QStringLiteral(" WHERE ") + expr(scope).sql;
        tr.sqlite = sql;
    } else if (acceptWord("UPDATE")) {
        QString sql = QStringLiteral("UPDATE ") + targetTable(scope) + QStringLiteral(" SET ");
        expectWord("SET");
        QStringList sets;
        const std::vector<Col> columns = scope.sources.back().cols;
        do {
            std::vector<QString> parts = dottedName();
            if (!acceptOp("="))
                fail(927, "missing equal sign");
            sets << quoteIdent(parts.back()) + QStringLiteral(" = ") + assigned(finishConcat(expr(scope)), columns, parts.back());
        } while (acceptOp(","));
        sql += sets.join(QStringLiteral(", "));
        if (acceptWord("WHERE"))
            sql += QStringLiteral(" WHERE ") + expr(scope).sql;
        tr.sqlite = sql;
    } else {
        expectWord("INSERT");
        expectWord("INTO");
        const std::vector<QString> parts = dottedName();
        if (parts.size() > 2)
            fail(933, "SQL command not properly ended");
        const std::vector<Col> columns = tableSource(parts, QString()).cols; // must exist
        QString sql = QStringLiteral("INSERT INTO ") + quoteIdent(QStringList(parts.begin(), parts.end()).join(QStringLiteral("__")));
        std::vector<QString> targets;
        for (const Col &c : columns)
            targets.push_back(c.name);
        if (cur().isOp("(") && !peek().isWord("SELECT")) {
            ++m_p;
            QStringList cols;
            targets.clear();
            do {
                if (!isIdent(cur()))
                    fail(928, "missing SELECT keyword");
                targets.push_back(oracleName(cur()));
                cols << quoteIdent(oracleName(cur()));
                ++m_p;
            } while (acceptOp(","));
            expectClose();
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        Scope empty;
        empty.outer = outer;
        if (acceptWord("VALUES")) {
            if (!acceptOp("("))
                fail(906, "missing left parenthesis");
            QStringList values;
            do {
                const QString target = size_t(values.size()) < targets.size() ? targets[size_t(values.size())] : QString();
                values << assigned(finishConcat(expr(empty)), columns, target);
            } while (acceptOp(","));
            expectClose();
            sql += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            sql += QLatin1Char(' ') + selectStatement(outer).sql;
        }
        tr.sqlite = sql;
    }
}

// ---------------------------------------------------------------- blocks, roles, DDL

void Translator::block(Translation &tr)
{
    tr.kind = Translation::Block;
    const bool isCall = acceptWord("CALL");
    if (!isCall)
        expectWord("BEGIN");
    auto position = [this](const Token &t) {
        const QString before = m_src.left(t.offset);
        const int line = int(before.count(QLatin1Char('\n'))) + 1;
        const int column = int(t.offset - (before.lastIndexOf(QLatin1Char('\n')) + 1)) + 1;
        return QStringLiteral("line %1, column %2:\n").arg(line).arg(column);
    };
    for (;;) {
        if (!isCall && acceptWord("END")) {
            break;
        }
        if (atEnd()) {
            if (isCall && !tr.steps.empty())
                break;
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
        }
        if (acceptOp(";"))
            continue;
        if (cur().isWord("NULL") && peek().isOp(";")) {
            m_p += 2;
            continue;
        }
        BlockStep step;
        if (cur().isWord("INSERT") || cur().isWord("UPDATE") || cur().isWord("DELETE")) {
            step.statement = std::make_shared<Translation>();
            Translation *saved = m_tr;
            // the statement's binds share the block's bindSlots_
            dml(*step.statement, nullptr);
            m_tr = saved;
        } else if (cur().isWord("COMMIT") || cur().isWord("ROLLBACK")) {
            step.statement = std::make_shared<Translation>();
            step.statement->kind = cur().isWord("COMMIT") ? Translation::Commit : Translation::Rollback;
            ++m_p;
            acceptWord("WORK");
        } else if (isIdent(cur())) {
            const Token &at = cur();
            const std::vector<QString> parts = dottedName();
            const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
            step.procedure = findRoutine(m_h, name);
            if (!step.procedure || step.procedure->kind != QLatin1String("PROCEDURE"))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
            Scope empty;
            if (acceptOp("(")) {
                if (!acceptOp(")")) {
                    do
                        step.arguments.push_back(expr(empty).sql);
                    while (acceptOp(","));
                    expectClose();
                }
            }
            if (step.arguments.size() != size_t(step.procedure->params.size()))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
        } else {
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol"));
        }
        tr.steps.push_back(std::move(step));
        if (isCall)
            break;
        if (!acceptOp(";"))
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol; expected \";\""));
    }
}

void Translator::setRole(Translation &tr)
{
    tr.kind = Translation::SetRole;
    m_p += 2;
    if (acceptWord("NONE")) {
        tr.roleNone = true;
        return;
    }
    do {
        if (!isIdent(cur()))
            fail(1919, "role does not exist");
        const QString role = oracleName(cur());
        ++m_p;
        QString password;
        if (acceptWord("IDENTIFIED")) {
            expectWord("BY");
            if (!isIdent(cur()) && cur().kind != TokenKind::Number)
                throw DatabaseError(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
            password = cur().text;
            ++m_p;
        }
        tr.roles.emplace_back(role, password);
    } while (acceptOp(","));
}

QString Translator::ddl()
{
    // Passed on with schema-qualified names joined. The statement ends at the
    // first ';': one call runs one statement.
    QString out;
    while (!atEnd() && !cur().isOp(";")) {
        const Token &t = cur();
        if (isIdent(t) && peek().isOp(".") && isIdent(peek(2))) {
            out += quoteIdent(oracleName(t) + QStringLiteral("__") + oracleName(peek(2))) + QLatin1Char(' ');
            m_p += 3;
            continue;
        }
        switch (t.kind) {
        case TokenKind::String:
            out += quoteString(t.text);
            break;
        case TokenKind::QuotedIdent:
            out += quoteIdent(t.text);
            break;
        case TokenKind::Bind:
            fail(1027, "bind variables not allowed for data definition operations");
        default:
            out += t.text;
        }
        out += QLatin1Char(' ');
        ++m_p;
    }
    return out;
}

// ---------------------------------------------------------------- expressions

QString Translator::labelFrom(size_t first) const
{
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
    return label.left(30);
}

QString Translator::asText(const Ex &e)
{
    if (e.type == VType::Date)
        return QStringLiteral("gw_date_text(") + e.sql + QLatin1Char(')');
    if (e.type == VType::Number && !e.plainColumn)
        return QStringLiteral("gw_number_text(") + e.sql + QLatin1Char(')');
    return e.sql;
}

// An operand where Oracle wants a number: text is read as a number (ORA-01722
// when it is not one). Numbers and dates pass unchanged, so typed columns
// cost nothing.
QString Translator::asNumber(const Ex &e)
{
    if (e.type == VType::Number || e.type == VType::Date || e.nullLiteral)
        return e.sql;
    return QStringLiteral("gw_num(") + e.sql + QLatin1Char(')');
}

// A string literal compared with a date is read as a date, as Oracle does.
QString Translator::comparable(const Ex &e, const Ex &other)
{
    if (e.stringLiteral && other.type == VType::Date)
        return QStringLiteral("gw_to_date(") + e.sql + QLatin1Char(')');
    return e.sql;
}

// A value stored in a column: text stored in a number column is read as a
// number, as Oracle does.
QString Translator::assigned(const Ex &e, const std::vector<Col> &columns, const QString &column)
{
    for (const Col &c : columns)
        if (c.name == column)
            return c.type == VType::Number ? asNumber(e) : e.sql;
    return e.sql;
}

// One side of a comparison: as comparable(), and text compared with a number
// is read as a number.
QString Translator::compared(const Ex &e, const Ex &other)
{
    if (other.type == VType::Number && e.type != VType::Number && e.type != VType::Date && !other.nullLiteral)
        return asNumber(e);
    return comparable(e, other);
}

Ex Translator::finishConcat(Ex e)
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

Ex Translator::expr(Scope &s)
{
    const Nesting nesting(*this);
    return orExpr(s);
}

Ex Translator::orExpr(Scope &s)
{
    Ex e = andExpr(s);
    while (acceptWord("OR")) {
        Ex r = andExpr(s);
        e.sql = QLatin1Char('(') + e.sql + QStringLiteral(" OR ") + r.sql + QLatin1Char(')');
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = false;
    }
    return e;
}

Ex Translator::andExpr(Scope &s)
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

Ex Translator::notExpr(Scope &s)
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
Ex Translator::predicate(Scope &s)
{
    Ex l = finishConcat(additive(s));
    if (cur().kind != TokenKind::Op && cur().kind != TokenKind::Word)
        return l;
    return predicateRest(s, l);
}

[[gnu::noinline]] Ex Translator::predicateRest(Scope &s, const Ex &l)
{
    Ex res;
    res.type = VType::Number;
    static const char *const comparisons[] = {"=", "<>", "!=", "^=", "<", "<=", ">", ">="};
    for (const char *op : comparisons) {
        if (cur().isOp(op)) {
            ++m_p;
            QString sqlOp = QString::fromLatin1(op);
            if (sqlOp == QLatin1String("!=") || sqlOp == QLatin1String("^="))
                sqlOp = QStringLiteral("<>");
            Ex r;
            if (cur().isWord("ANY") || cur().isWord("SOME") || cur().isWord("ALL"))
                fail(900, "invalid SQL statement");
            r = finishConcat(additive(s));
            res.sql = QLatin1Char('(') + compared(l, r) + QLatin1Char(' ') + sqlOp + QLatin1Char(' ') + compared(r, l) + QLatin1Char(')');
            return res;
        }
    }
    const bool negated = cur().isWord("NOT") && (peek().isWord("LIKE") || peek().isWord("BETWEEN") || peek().isWord("IN"));
    if (negated)
        ++m_p;
    const QString neg = negated ? QStringLiteral(" NOT") : QString();
    if (acceptWord("LIKE")) {
        Ex r = finishConcat(additive(s));
        res.sql = QLatin1Char('(') + asText(l) + neg + QStringLiteral(" LIKE ") + asText(r);
        if (acceptWord("ESCAPE"))
            res.sql += QStringLiteral(" ESCAPE ") + finishConcat(additive(s)).sql;
        res.sql += QLatin1Char(')');
        return res;
    }
    if (acceptWord("BETWEEN")) {
        Ex a = finishConcat(additive(s));
        expectWord("AND");
        Ex b = finishConcat(additive(s));
        const bool numeric = a.type == VType::Number || b.type == VType::Number;
        const QString value = numeric && l.type != VType::Date ? asNumber(l) : l.sql;
        res.sql = QLatin1Char('(') + value + neg + QStringLiteral(" BETWEEN ") + compared(a, l) + QStringLiteral(" AND ") + compared(b, l) + QLatin1Char(')');
        return res;
    }
    if (acceptWord("IN")) {
        if (!acceptOp("("))
            fail(906, "missing left parenthesis");
        QString list;
        QString value = l.sql;
        if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
            list = selectStatement(&s).sql;
        } else {
            QStringList values;
            bool numeric = false;
            do {
                const Ex v = finishConcat(expr(s));
                numeric = numeric || v.type == VType::Number;
                values << compared(v, l);
            } while (acceptOp(","));
            list = values.join(QStringLiteral(", "));
            if (numeric && l.type != VType::Date)
                value = asNumber(l);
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

Ex Translator::additive(Scope &s)
{
    Ex e = multiplicative(s);
    for (;;) {
        if (acceptOp("||")) {
            Ex r = multiplicative(s);
            if (!e.concat) {
                const QString first = e.stringLiteral || e.nullLiteral ? e.sql : QStringLiteral("ifnull(") + asText(e) + QStringLiteral(", '')");
                e.parts = {e.nullLiteral ? QStringLiteral("''") : first};
                e.concat = true;
            }
            if (r.concat) {
                e.parts.insert(e.parts.end(), r.parts.begin(), r.parts.end());
            } else if (r.nullLiteral) {
                // adds nothing
            } else {
                e.parts.push_back(r.stringLiteral ? r.sql : QStringLiteral("ifnull(") + asText(r) + QStringLiteral(", '')"));
            }
            e.type = VType::Text;
            e.label.clear();
            e.plainColumn = e.stringLiteral = e.nullLiteral = false;
            continue;
        }
        const bool plus = cur().isOp("+");
        if (!plus && !cur().isOp("-"))
            break;
        ++m_p;
        e = finishConcat(e);
        Ex r = finishConcat(multiplicative(s));
        VType type = VType::Number;
        if (plus && (e.type == VType::Date || r.type == VType::Date))
            type = VType::Date;
        else if (!plus && e.type == VType::Date && r.type != VType::Date)
            type = VType::Date;
        else if (!plus && e.type == VType::Unknown && r.type == VType::Unknown)
            type = VType::Unknown;
        e.sql = QLatin1Char('(') + asNumber(e) + (plus ? QStringLiteral(" + ") : QStringLiteral(" - ")) + asNumber(r) + QLatin1Char(')');
        e.type = type;
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.nullLiteral = false;
    }
    return e;
}

Ex Translator::multiplicative(Scope &s)
{
    Ex e = unary(s);
    for (;;) {
        const bool times = cur().isOp("*");
        if (!times && !cur().isOp("/"))
            break;
        ++m_p;
        e = finishConcat(e);
        Ex r = finishConcat(unary(s));
        if (times)
            e.sql = QLatin1Char('(') + asNumber(e) + QStringLiteral(" * ") + asNumber(r) + QLatin1Char(')');
        else
            e.sql = QStringLiteral("(CAST(") + asNumber(e) + QStringLiteral(" AS REAL) / ") + asNumber(r) + QLatin1Char(')');
        e.type = VType::Number;
        e.label.clear();
        e.plainColumn = e.stringLiteral = e.nullLiteral = false;
    }
    return e;
}

Ex Translator::unary(Scope &s)
{
    if (cur().isOp("-") || cur().isOp("+")) {
        const bool minus = cur().isOp("-");
        ++m_p;
        const Nesting nesting(*this);
        Ex e = finishConcat(unary(s));
        if (e.type != VType::Date && !e.nullLiteral)
            e.sql = asNumber(e);
        if (minus)
            e.sql = QStringLiteral("(-") + e.sql + QLatin1Char(')');
        if (e.type != VType::Date)
            e.type = VType::Number;
        e.label.clear();
        e.plainColumn = e.stringLiteral = false;
        return e;
    }
    return primary(s);
}

Ex Translator::primary(Scope &s)
{
    const Token &t = cur();
    Ex e;
    switch (t.kind) {
    case TokenKind::Number:
        ++m_p;
        e.sql = t.text;
        e.type = VType::Number;
        return e;
    case TokenKind::String:
        ++m_p;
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
        e.sql = bindSlot(Slot::UserBind, t.text.toUpper());
        return e;
    case TokenKind::Op:
        if (t.isOp("(")) {
            ++m_p;
            if (cur().isWord("SELECT") || (cur().isOp("(") && peek().isWord("SELECT"))) {
                SelectOut sub = selectStatement(&s);
                expectClose();
                if (sub.names.size() != 1)
                    fail(913, "too many values");
                e.sql = QLatin1Char('(') + sub.sql + QLatin1Char(')');
                e.type = sub.types.front();
                return e;
            }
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

Ex Translator::identifierExpr(Scope &s)
{
    const Token &t = cur();
    Ex e;
    if (t.kind == TokenKind::Word && !peek().isOp(".")) {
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
            const QDate d = QDate::fromString(peek().text, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                fail(1861, "literal does not match format string");
            m_p += 2;
            e.sql = QString::number(QDate(1899, 12, 30).daysTo(d));
            e.type = VType::Date;
            return e;
        }
    }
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
    if (auto routine = findRoutine(m_h, name); routine && routine->kind == QLatin1String("FUNCTION")) {
        if (!routine->params.isEmpty())
            throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
        Ex f = inlineFunction(routine, {});
        f.label = labelFrom(start);
        return f;
    }
    QStringList quoted;
    for (const QString &p : parts)
        quoted << quoteIdent(p);
    invalidIdentifier(quoted.join(QLatin1Char('.')));
}

std::optional<Ex> Translator::resolveColumn(Scope &s, const std::vector<QString> &parts)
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
                unknownSources = true;
                continue;
            }
            for (const Col &c : src.cols) {
                if (c.name == column) {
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
            e.sql = found->emitted + QLatin1Char('.') + quoteIdent(foundCol->name);
            e.type = foundCol->type;
            e.label = foundCol->name;
            e.plainColumn = found->table;
            return e;
        }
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
                e.sql = table->emitted + QStringLiteral(".rowid");
                e.type = VType::Text;
                e.label = QStringLiteral("ROWID");
                return e;
            }
        }
        if (qualifierMatched) {
            QStringList quoted;
            for (const QString &p : parts)
                quoted << quoteIdent(p);
            invalidIdentifier(quoted.join(QLatin1Char('.')));
        }
    }
    if (unknownSources) {
        Ex e;
        e.sql = qualifier.isEmpty() ? quoteIdent(column) : quoteIdent(parts[parts.size() - 2]) + QLatin1Char('.') + quoteIdent(column);
        e.label = column;
        return e;
    }
    return std::nullopt;
}

std::vector<Ex> Translator::arguments(Scope &s, bool *star, bool *distinct)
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

Ex Translator::caseExpr(Scope &s)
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

Ex Translator::inlineFunction(const std::shared_ptr<const Routine> &r, const std::vector<Ex> &args)
{
    if (args.size() != size_t(r->params.size()))
        throw DatabaseError(6553, QStringLiteral("PLS-306: wrong number or types of arguments in call to '%1'")
                                      .arg(r->name.section(QLatin1Char('.'), -1)));
    std::vector<QString> sqlArgs;
    for (const Ex &a : args)
        sqlArgs.push_back(a.sql);
    Ex e;
    e.sql = QLatin1Char('(') + substituteBody(*r, sqlArgs) + QLatin1Char(')');
    const std::vector<Col> cols = statementColumns(r->body);
    e.type = cols.empty() ? VType::Unknown : cols.front().type;
    return e;
}

bool isAggregate(const QString &name)
{
    static const QStringList aggregates {QStringLiteral("COUNT"), QStringLiteral("SUM"), QStringLiteral("AVG"),
                                         QStringLiteral("MIN"), QStringLiteral("MAX")};
    return aggregates.contains(name);
}

// Parses the arguments, then builds the call in builtinCall(): the parser
// recurses through here for every nested call, so this frame stays small.
Ex Translator::functionCall(Scope &s, const std::vector<QString> &parts, bool quotedName)
{
    const QString name = parts.size() == 1 && !quotedName ? parts[0] : QString();
    if (name.isEmpty()) {
        const QString routineName = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
        auto routine = findRoutine(m_h, routineName);
        if (!routine || routine->kind != QLatin1String("FUNCTION")) {
            QStringList quoted;
            for (const QString &p : parts)
                quoted << quoteIdent(p);
            invalidIdentifier(quoted.join(QLatin1Char('.')));
        }
        return inlineFunction(routine, arguments(s));
    }
    bool star = false;
    bool distinct = false;
    const std::vector<Ex> args = isAggregate(name) ? arguments(s, name == QLatin1String("COUNT") ? &star : nullptr, &distinct)
                                                   : arguments(s);
    return builtinCall(name, args, star, distinct);
}

// A call of a built-in function, or of a stored function with a one-part
// name, or of one of SQLite's.
[[gnu::noinline]] Ex Translator::builtinCall(const QString &name, const std::vector<Ex> &args, bool star, bool distinct)
{
    Ex e;
    auto argCount = [&](const std::vector<Ex> &args, size_t min, size_t max) {
        if (args.size() < min || args.size() > max)
            fail(909, "invalid number of arguments");
    };
    auto call = [](const QString &fn, const std::vector<QString> &args) {
        return fn + QLatin1Char('(') + QStringList(args.begin(), args.end()).join(QStringLiteral(", ")) + QLatin1Char(')');
    };
    auto sqls = [](const std::vector<Ex> &args) {
        std::vector<QString> out;
        for (const Ex &a : args)
            out.push_back(a.sql);
        return out;
    };

    if (isAggregate(name)) {
        if (!star)
            argCount(args, 1, 1);
        const bool numeric = name == QLatin1String("SUM") || name == QLatin1String("AVG");
        e.sql = name.toLower() + QLatin1Char('(') + (distinct ? QStringLiteral("DISTINCT ") : QString()) + (star ? QStringLiteral("*") : numeric ? asNumber(args[0])
                                                                                                                                                 : args[0].sql) +
                QLatin1Char(')');
        e.type = (name == QLatin1String("MIN") || name == QLatin1String("MAX")) ? args[0].type : VType::Number;
        return e;
    }

    {
        auto firstTyped = [](const std::vector<Ex> &list, size_t from, size_t step) {
            for (size_t i = from; i < list.size(); i += step)
                if (!list[i].nullLiteral && list[i].type != VType::Unknown)
                    return list[i].type;
            return VType::Unknown;
        };
        if (name == QLatin1String("NVL")) {
            argCount(args, 2, 2);
            e.sql = call(QStringLiteral("ifnull"), {args[0].sql, comparable(args[1], args[0])});
            e.type = args[0].type != VType::Unknown ? args[0].type : args[1].type;
            return e;
        }
        if (name == QLatin1String("NVL2")) {
            argCount(args, 3, 3);
            e.sql = QStringLiteral("(CASE WHEN ") + args[0].sql + QStringLiteral(" IS NOT NULL THEN ") + args[1].sql + QStringLiteral(" ELSE ") + args[2].sql + QStringLiteral(" END)");
            e.type = firstTyped(args, 1, 1);
            return e;
        }
        if (name == QLatin1String("COALESCE")) {
            argCount(args, 2, 255);
            e.sql = call(QStringLiteral("coalesce"), sqls(args));
            e.type = firstTyped(args, 0, 1);
            return e;
        }
        if (name == QLatin1String("DECODE")) {
            argCount(args, 3, 255);
            QString sql = QStringLiteral("(CASE");
            size_t i = 1;
            for (; i + 1 < args.size(); i += 2) {
                const QString test = args[i].nullLiteral ? QStringLiteral(" IS NULL")
                                                         : QStringLiteral(" IS ") + comparable(args[i], args[0]);
                sql += QStringLiteral(" WHEN ") + args[0].sql + test + QStringLiteral(" THEN ") + args[i + 1].sql;
            }
            if (i < args.size())
                sql += QStringLiteral(" ELSE ") + args[i].sql;
            e.sql = sql + QStringLiteral(" END)");
            e.type = firstTyped(args, 2, 2);
            if (e.type == VType::Unknown && i < args.size())
                e.type = args[i].type;
            return e;
        }
        if (name == QLatin1String("TRUNC")) {
            argCount(args, 1, 2);
            const bool date = args[0].type == VType::Date || (args.size() == 2 && args[1].stringLiteral);
            if (args.size() == 1)
                e.sql = QStringLiteral("CAST(") + asNumber(args[0]) + QStringLiteral(" AS INTEGER)");
            else
                e.sql = call(date ? QStringLiteral("gw_trunc_date") : QStringLiteral("gw_trunc"), sqls(args));
            e.type = date ? VType::Date : VType::Number;
            return e;
        }
        if (name == QLatin1String("ROUND")) {
            argCount(args, 1, 2);
            if (args[0].type == VType::Date) {
                e.sql = call(QStringLiteral("gw_round_date"), sqls(args));
                e.type = VType::Date;
            } else {
                std::vector<QString> a;
                for (const Ex &arg : args)
                    a.push_back(asNumber(arg));
                e.sql = call(QStringLiteral("round"), a);
                e.type = VType::Number;
            }
            return e;
        }
        if (name == QLatin1String("UPPER") || name == QLatin1String("LOWER") || name == QLatin1String("INITCAP")) {
            argCount(args, 1, 1);
            e.sql = call(name == QLatin1String("INITCAP") ? QStringLiteral("gw_initcap") : name.toLower(), {asText(args[0])});
            e.type = VType::Text;
            return e;
        }
        if (name == QLatin1String("SUBSTR")) {
            argCount(args, 2, 3);
            std::vector<QString> a {asText(args[0]), args[1].sql == QLatin1String("0") ? QStringLiteral("1") : args[1].sql};
            if (args.size() == 3)
                a.push_back(args[2].sql);
            e.sql = QStringLiteral("nullif(") + call(QStringLiteral("substr"), a) + QStringLiteral(", '')");
            e.type = VType::Text;
            return e;
        }
        if (name == QLatin1String("LTRIM") || name == QLatin1String("RTRIM") || name == QLatin1String("TRIM")) {
            argCount(args, 1, name == QLatin1String("TRIM") ? 1 : 2);
            std::vector<QString> a {asText(args[0])};
            if (args.size() == 2)
                a.push_back(args[1].sql);
            e.sql = QStringLiteral("nullif(") + call(name.toLower(), a) + QStringLiteral(", '')");
            e.type = VType::Text;
            return e;
        }
        if (name == QLatin1String("REPLACE")) {
            argCount(args, 2, 3);
            e.sql = QStringLiteral("nullif(") + call(QStringLiteral("replace"), {asText(args[0]), args[1].sql, args.size() == 3 ? QStringLiteral("ifnull(") + args[2].sql + QStringLiteral(", '')") : QStringLiteral("''")}) + QStringLiteral(", '')");
            e.type = VType::Text;
            return e;
        }
        if (name == QLatin1String("CONCAT")) {
            argCount(args, 2, 2);
            e.sql = QStringLiteral("nullif(ifnull(") + asText(args[0]) + QStringLiteral(", '') || ifnull(") + asText(args[1]) + QStringLiteral(", ''), '')");
            e.type = VType::Text;
            return e;
        }
        if (name == QLatin1String("GREATEST") || name == QLatin1String("LEAST")) {
            argCount(args, 1, 255);
            e.sql = args.size() == 1 ? args[0].sql : call(name == QLatin1String("GREATEST") ? QStringLiteral("max") : QStringLiteral("min"), sqls(args));
            e.type = args[0].type;
            return e;
        }
        if (name == QLatin1String("TO_CHAR")) {
            argCount(args, 1, 2);
            std::vector<QString> a {args[0].sql, args.size() == 2 ? args[1].sql : QStringLiteral("NULL"),
                                    args[0].type == VType::Date ? QStringLiteral("1") : QStringLiteral("0")};
            e.sql = call(QStringLiteral("gw_to_char"), a);
            e.type = VType::Text;
            return e;
        }
        struct Simple
        {
            const char *oracle;
            const char *sqlite;
            size_t min, max;
            VType type;
        };
        static const Simple simple[] = {
            {"LENGTH", "length", 1, 1, VType::Number},
            {"INSTR", "gw_instr", 2, 4, VType::Number},
            {"ABS", "abs", 1, 1, VType::Number},
            {"SIGN", "gw_sign", 1, 1, VType::Number},
            {"MOD", "gw_mod", 2, 2, VType::Number},
            {"POWER", "gw_power", 2, 2, VType::Number},
            {"SQRT", "gw_sqrt", 1, 1, VType::Number},
            {"CEIL", "gw_ceil", 1, 1, VType::Number},
            {"FLOOR", "gw_floor", 1, 1, VType::Number},
            {"TO_NUMBER", "gw_to_number", 1, 1, VType::Number},
            {"TO_DATE", "gw_to_date", 1, 2, VType::Date},
            {"ADD_MONTHS", "gw_add_months", 2, 2, VType::Date},
            {"LAST_DAY", "gw_last_day", 1, 1, VType::Date},
            {"MONTHS_BETWEEN", "gw_months_between", 2, 2, VType::Number},
            {"LPAD", "gw_lpad", 2, 3, VType::Text},
            {"RPAD", "gw_rpad", 2, 3, VType::Text},
            {"CHR", "char", 1, 1, VType::Text},
            {"ASCII", "unicode", 1, 1, VType::Number},
        };
        for (const Simple &f : simple) {
            if (name == QLatin1String(f.oracle)) {
                argCount(args, f.min, f.max);
                std::vector<QString> a = sqls(args);
                if (f.type == VType::Text || name == QLatin1String("LENGTH") || name == QLatin1String("INSTR"))
                    a[0] = asText(args[0]);
                else if (name == QLatin1String("ABS"))
                    a[0] = asNumber(args[0]);
                e.sql = call(QString::fromLatin1(f.sqlite), a);
                e.type = f.type;
                return e;
            }
        }
        // A stored function with a one-part name, or one of SQLite's.
        if (auto routine = findRoutine(m_h, name); routine && routine->kind == QLatin1String("FUNCTION"))
            return inlineFunction(routine, args);
        e.sql = call(name.toLower(), sqls(args));
        return e;
    }
}

} // namespace

std::shared_ptr<Translation> translateStatement(kevra_db_handle &h, const QString &text)
{
    Translator t(h, text);
    return t.run();
}

} // namespace db::sql

// Statements: the kind of statement, then the syntax tree of DML,
// anonymous blocks, SET ROLE, DDL and transaction ends
// (db/sql/syntax_statement.h), which the target's generator writes.

#include "db/sql/parser.h"

#include "db/errors.h"
#include "db/sql/syntax_statement.h"

#include <QStringList>

namespace db::sql {

// Never returns, so a function may end with a call to it without a return value, as statement()
// does. The text is read as Latin-1; messages that carry a name are built as a DatabaseError
// directly.
[[noreturn]] void fail(int code, const char *text)
{
    throw DatabaseError(code, QString::fromLatin1(text));
}

[[noreturn]] void invalidIdentifier(const QString &name)
{
    throw DatabaseError(904, name + QStringLiteral(": invalid identifier"));
}

const char *const reservedWords[] = {
    "FROM", "WHERE", "GROUP", "ORDER", "HAVING", "UNION", "MINUS", "INTERSECT", "CONNECT", "START",
    "INTO", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "FULL", "CROSS", "OUTER", "NATURAL", "USING",
    "AND", "OR", "NOT", "FOR", "SET", "VALUES", "WHEN", "THEN", "ELSE", "END", "AS", "IS", "IN",
    "LIKE", "BETWEEN", "ASC", "DESC", "NULLS", "BY", "SELECT", "WITH", "RETURNING", "EXCEPT"};

bool isReserved(const Token &t)
{
    // A quoted identifier has another token kind, so a quoted "ORDER" stays usable as a name.
    if (t.kind != TokenKind::Word)
        return false;
    for (const char *w : reservedWords)
        if (t.isWord(w))
            return true;
    return false;
}

// An unquoted name is folded to upper case and a quoted one keeps its case: emp gives EMP, "emp"
// gives emp. Names must pass through here before they are compared with the catalog's.
QString oracleName(const Token &t)
{
    return t.kind == TokenKind::QuotedIdent ? t.text : t.text.toUpper();
}

QString quotedPath(const std::vector<QString> &parts)
{
    QStringList quoted;
    // Each part is quoted on its own, so the joining dots stay outside the quotes.
    for (const QString &p : parts)
        quoted << quoteIdent(p);
    return quoted.join(QLatin1Char('.'));
}

// The catalog is kept by address and must outlive the parser. The text is kept beside its tokens
// because block() works out error positions from token offsets.
Parser::Parser(CatalogReader &catalog, const FunctionTable &functions, BindSlots &parameters, const QString &text)
    : m_cat(&catalog)
    , m_functions(functions)
    , m_slots(parameters)
    , m_src(text)
    , m_t(tokenize(text))
{
}

Parser::Nesting::Nesting(Parser &p, bool subquery)
    : m_parser(p)
    , m_subquery(subquery)
{
    // Both limits are checked before either counter is raised: a constructor that throws gets no
    // destructor call, so a count raised earlier would never be taken back.
    if (m_parser.m_depth >= maxNesting)
        throw DatabaseError(3095, QStringLiteral("expression level is too deep, maximum %1").arg(maxNesting));
    if (m_subquery && m_parser.m_subqueries >= maxSubqueries)
        throw DatabaseError(1778, QStringLiteral("maximum subquery nesting level exceeded"));
    ++m_parser.m_depth;
    if (m_subquery)
        ++m_parser.m_subqueries;
}

// Runs during exception unwinding too, so the counters match the levels still open even after a
// failed parse.
Parser::Nesting::~Nesting()
{
    --m_parser.m_depth;
    if (m_subquery)
        --m_parser.m_subqueries;
}

ParsedStatement Parser::parse()
{
    ParsedStatement parsed;
    if (atEnd())
        fail(900, "invalid SQL statement");
    const Token &first = cur();
    if (first.isWord("SELECT") || first.isOp("("))
        parsed.query = selectStatement(nullptr);
    else
        parsed.statement = statement();
    // One closing semicolon is optional and nothing may follow it: "COMMIT;" parses, "COMMIT;;"
    // ends in error 933.
    acceptOp(";");
    if (!atEnd())
        fail(933, "SQL command not properly ended");
    return parsed;
}

Statement Parser::statement()
{
    const Token &first = cur();
    if (first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE"))
        return {dml(nullptr)};
    if (first.isWord("BEGIN") || first.isWord("CALL"))
        return {block()};
    if (first.isWord("SET") && peek().isWord("ROLE"))
        return {setRole()};
    if (first.isWord("SET") && peek().isWord("TRANSACTION")) {
        // The options are skipped without being looked at, up to the semicolon that parse() takes.
        while (!atEnd() && !cur().isOp(";"))
            ++m_p;
        return {SetTransactionStatement {}};
    }
    if (first.isWord("COMMIT") || first.isWord("ROLLBACK"))
        return {transactionEnd()};
    if (first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER"))
        return {ddl()};
    if (first.isWord("TRUNCATE")) {
        // every row goes: a DELETE without condition
        ++m_p;
        expectWord("TABLE");
        // Needed only because targetTable() registers its table in a scope; no expression is
        // parsed against it.
        Scope scope;
        return {DmlStatement {DeleteStatement {targetTable(scope), nullptr}}};
    }
    fail(900, "invalid SQL statement");
}

TransactionEnd Parser::transactionEnd()
{
    const TransactionEnd e = cur().isWord("COMMIT") ? TransactionEnd::Commit : TransactionEnd::Rollback;
    ++m_p;
    // Words after this are left for the caller to reject: "ROLLBACK TO x" stops at TO, and parse()
    // raises 933.
    acceptWord("WORK");
    return e;
}

// ---------------------------------------------------------------- DML

TargetTable Parser::targetTable(Scope &scope)
{
    const std::vector<QString> parts = dottedName();
    // At most a schema and a table name.
    if (parts.size() > 2)
        fail(933, "SQL command not properly ended");
    const auto alias = tableAlias();
    Source src = tableSource(parts, alias.value_or(QString()));
    // Copies the emitted name before the source is moved into the scope on the next step; the
    // other order would read a moved-from object.
    TargetTable t {parts, src.emitted};
    scope.sources.push_back(std::move(src));
    return t;
}

// A column of a DML target as the catalog knows it.
ColumnRef Parser::columnOf(const std::vector<Col> &columns, const QString &name) const
{
    // The comparison is exact, so the name must already have the catalog's case.
    for (const Col &c : columns)
        if (c.name == name)
            return ColumnRef {name, c.sqlName, true, c.type == VType::Number};
    // An unknown column raises no error here; the caller gets its name with an empty target name
    // and both flags false.
    return ColumnRef {name, QString(), false, false};
}

DmlStatement Parser::dml(Scope *outer)
{
    Scope scope;
    scope.outer = outer;
    if (acceptWord("DELETE")) {
        acceptWord("FROM");
        // The table must be parsed before WHERE, because it fills the scope in which the
        // condition's columns are looked up.
        DeleteStatement d {targetTable(scope), nullptr};
        if (acceptWord("WHERE"))
            d.where = exprNode(scope);
        return d;
    }
    if (acceptWord("UPDATE")) {
        UpdateStatement u {targetTable(scope), {}, nullptr};
        expectWord("SET");
        // A copy, so the list does not depend on what parsing the assigned expressions does to the
        // scope.
        const std::vector<Col> columns = scope.sources.back().cols;
        do {
            std::vector<QString> parts = dottedName();
            if (!acceptOp("="))
                fail(927, "missing equal sign");
            // Only the last part of the name is looked up, so "SET e.sal = 1" and "SET sal = 1"
            // assign the same column.
            u.assignments.push_back(Assignment {columnOf(columns, parts.back()), exprNode(scope)});
        } while (acceptOp(","));
        if (acceptWord("WHERE"))
            u.where = exprNode(scope);
        return u;
    }
    expectWord("INSERT");
    expectWord("INTO");
    InsertStatement ins;
    ins.table.name = dottedName();
    if (ins.table.name.size() > 2)
        fail(933, "SQL command not properly ended");
    const std::vector<Col> columns = tableSource(ins.table.name, QString()).cols; // must exist
    // Without a column list, values go to the table's columns in the order tableSource() gives
    // them.
    std::vector<QString> targets;
    for (const Col &c : columns)
        targets.push_back(c.name);
    // A parenthesis here opens a column list unless SELECT follows it; then it belongs to the
    // query that supplies the rows and is left for selectStatement().
    if (cur().isOp("(") && !peek().isWord("SELECT")) {
        ++m_p;
        ins.columnList = true;
        targets.clear();
        do {
            if (!isIdent(cur()))
                fail(928, "missing SELECT keyword");
            targets.push_back(oracleName(cur()));
            ins.columns.push_back(columnOf(columns, oracleName(cur())));
            ++m_p;
        } while (acceptOp(","));
        expectClose();
    }
    // The inserted table is not a source for the values: their expressions see no table of this
    // statement, only the outer scope if there is one.
    Scope empty;
    empty.outer = outer;
    if (acceptWord("VALUES")) {
        if (!acceptOp("("))
            fail(906, "missing left parenthesis");
        do {
            const size_t i = ins.values.size();
            // Values pair with targets by position. With targets A and B and three values, indexes
            // 0 and 1 get A and B, and index 2 gets an empty ColumnRef instead of reading past the
            // list.
            ColumnRef target = i < targets.size() ? columnOf(columns, targets[i]) : ColumnRef {};
            ins.values.push_back(Assignment {std::move(target), exprNode(empty)});
        } while (acceptOp(","));
        expectClose();
    } else {
        ins.query = selectStatement(outer);
    }
    return ins;
}

// ---------------------------------------------------------------- blocks, roles, DDL

AnonymousBlock Parser::block()
{
    AnonymousBlock b;
    // CALL shares the loop below but stops after one step and needs neither END nor a semicolon of
    // its own.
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
        // The semicolon after END is left for parse().
        if (!isCall && acceptWord("END")) {
            break;
        }
        if (atEnd()) {
            if (isCall && !b.steps.empty())
                break;
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered the symbol \"end-of-file\""));
        }
        if (acceptOp(";"))
            continue;
        // Does nothing, so it leaves no step; a block holding only NULL has an empty step list.
        if (cur().isWord("NULL") && peek().isOp(";")) {
            m_p += 2;
            continue;
        }
        if (cur().isWord("INSERT") || cur().isWord("UPDATE") || cur().isWord("DELETE")) {
            // the statement's binds are the block's
            b.steps.emplace_back(dml(nullptr));
        } else if (cur().isWord("COMMIT") || cur().isWord("ROLLBACK")) {
            b.steps.emplace_back(transactionEnd());
        } else if (isIdent(cur())) {
            // Kept because dottedName() moves on, and the errors below should point at the start
            // of the name.
            const Token &at = cur();
            const std::vector<QString> parts = dottedName();
            ProcedureCall call;
            call.name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
            call.procedure = m_cat->routine(call.name);
            // A routine of another kind, such as a function, is reported just like a missing one.
            if (!call.procedure || call.procedure->kind != QLatin1String("PROCEDURE"))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(call.name));
            Scope empty;
            if (acceptOp("(")) {
                // "p" and "p()" both give an empty argument list.
                if (!acceptOp(")")) {
                    do
                        call.arguments.push_back(exprNode(empty));
                    while (acceptOp(","));
                    expectClose();
                }
            }
            // Compares the count alone, and it must match the declared parameters exactly.
            if (call.arguments.size() != size_t(call.procedure->params.size()))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
            b.steps.emplace_back(std::move(call));
        } else {
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol"));
        }
        if (isCall)
            break;
        if (!acceptOp(";"))
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol; expected \";\""));
    }
    return b;
}

SetRoleStatement Parser::setRole()
{
    SetRoleStatement r;
    // Steps over SET and ROLE, which statement() has already checked.
    m_p += 2;
    if (acceptWord("NONE")) {
        r.none = true;
        return r;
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
            // Taken as the token's text without oracleName(), so an unquoted password is not
            // folded to upper case as the role name is.
            password = cur().text;
            ++m_p;
        }
        r.roles.emplace_back(role, password);
    } while (acceptOp(","));
    return r;
}

DdlStatement Parser::ddl()
{
    // Passed on word by word, schema-qualified names joined. The statement
    // ends at the first ';': one call runs one statement.
    DdlStatement d;
    while (!atEnd() && !cur().isOp(";")) {
        const Token &t = cur();
        // Both parts are folded by oracleName(), so hr.emp becomes one item with HR and EMP, while
        // a single word below keeps its text. Of a.b.c only the first two parts are joined; the
        // second dot and c follow as items of their own.
        if (isIdent(t) && peek().isOp(".") && isIdent(peek(2))) {
            d.items.push_back(DdlItem {DdlItem::QualifiedName, oracleName(t), oracleName(peek(2))});
            m_p += 3;
            continue;
        }
        switch (t.kind) {
        case TokenKind::String:
            d.items.push_back(DdlItem {DdlItem::String, t.text, QString()});
            break;
        case TokenKind::QuotedIdent:
            d.items.push_back(DdlItem {DdlItem::QuotedName, t.text, QString()});
            break;
        case TokenKind::Bind:
            // Needs no break, since fail() does not return.
            fail(1027, "bind variables not allowed for data definition operations");
        case TokenKind::Word:
            d.items.push_back(DdlItem {DdlItem::Word, t.text, QString()});
            break;
        default:
            d.items.push_back(DdlItem {DdlItem::Other, t.text, QString()});
        }
        // Reached only for single tokens; the qualified name above has already moved on by three.
        ++m_p;
    }
    return d;
}

} // namespace db::sql

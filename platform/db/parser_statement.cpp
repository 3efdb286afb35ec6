// Statements: the kind of statement, DML, anonymous blocks, SET ROLE, DDL.

#include "db/parser.h"

#include "db/errors.h"

#include <QStringList>

namespace db::sql {

// Parses one Oracle-style statement and turns it into a Translation whose SQL text the generator
// writes for the target database. run() chooses the branch by the leading words, and dml, block,
// setRole and ddl then fill in the kind, text, steps or roles. These methods share the cursor m_p,
// which moves forward as tokens are taken, so the order of the calls is the grammar. Bind slots
// are collected in the Translation that m_tr points to, so run() sets it before any expression is
// parsed. Bad input ends in a DatabaseError with an Oracle error number, never in a partial
// result.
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

// Only unquoted words can be reserved, so a quoted "FROM" can still serve as a name.
bool isReserved(const Token &t)
{
    if (t.kind != TokenKind::Word)
        return false;
    for (const char *w : reservedWords)
        if (t.isWord(w))
            return true;
    return false;
}

// Unquoted names fold to upper case and quoted ones keep their case: emp becomes EMP, while "emp"
// stays emp.
QString oracleName(const Token &t)
{
    return t.kind == TokenKind::QuotedIdent ? t.text : t.text.toUpper();
}

// Each part is quoted on its own before joining, so a dot inside a part is not mistaken for a
// separator.
QString quotedPath(const std::vector<QString> &parts)
{
    QStringList quoted;
    for (const QString &p : parts)
        quoted << quoteIdent(p);
    return quoted.join(QLatin1Char('.'));
}

// Any target other than PostgreSQL gets the SQLite catalog. The whole text is tokenized here, and
// m_src keeps the original because block() counts lines and columns in it for its error messages.
Parser::Parser(kevra_db_handle &h, const QString &text)
    : m_h(h)
    , m_cat(h.target == Target::PostgreSQL ? makePostgresCatalog(h) : makeSqliteCatalog(h))
    , m_gen(makeGenerator(h))
    , m_src(text)
    , m_t(tokenize(text))
{
}

// Scope guard that counts expression and subquery levels. Both limits are tested before either
// counter is raised: a constructor that throws never gets its destructor run, so a count raised
// earlier would stay too high for the rest of the parse.
Parser::Nesting::Nesting(Parser &p, bool subquery)
    : m_parser(p)
    , m_subquery(subquery)
{
    if (m_parser.m_depth >= maxNesting)
        throw DatabaseError(3095, QStringLiteral("expression level is too deep, maximum %1").arg(maxNesting));
    if (m_subquery && m_parser.m_subqueries >= maxSubqueries)
        throw DatabaseError(1778, QStringLiteral("maximum subquery nesting level exceeded"));
    ++m_parser.m_depth;
    if (m_subquery)
        ++m_parser.m_subqueries;
}

// Takes back exactly what the constructor added; m_subquery keeps a plain expression level from
// lowering the subquery count.
Parser::Nesting::~Nesting()
{
    --m_parser.m_depth;
    if (m_subquery)
        --m_parser.m_subqueries;
}

// Returns the position, counted from 1, of a slot in the current Translation, and adds the slot on
// first use. The user binds :a, :b, :a therefore give 1, 2, 1. Sysdate and User have one
// remembered index each, where 0 means not assigned yet; other kinds are looked up by name.
int Parser::bindSlot(Slot::Kind kind, const QString &name)
{
    int *fixed = kind == Slot::Sysdate ? &m_sysdateIndex : kind == Slot::User ? &m_userIndex
                                                                              : nullptr;
    // Without a bound clock only user binds take a slot. The 0 returned for the rest cannot be
    // confused with a real position, as those start at 1.
    if (kind != Slot::UserBind && !m_gen->clockIsBound())
        return 0;
    int index = 0;
    if (fixed && *fixed) {
        index = *fixed;
    } else if (!fixed && m_bindIndex.contains(name)) {
        index = m_bindIndex.value(name);
    } else {
        m_tr->bindSlots_.push_back(Slot {kind, name});
        // The size after the push is the position of the new slot, counted from 1.
        index = int(m_tr->bindSlots_.size());
        if (fixed)
            *fixed = index;
        else
            m_bindIndex.insert(name, index);
    }
    return index;
}

std::shared_ptr<Translation> Parser::run()
{
    auto tr = std::make_shared<Translation>();
    // m_tr only borrows the object; tr keeps it alive while the parse methods add slots to it.
    m_tr = tr.get();
    if (atEnd())
        fail(900, "invalid SQL statement");
    const Token &first = cur();
    // An opening parenthesis also starts a query, as in (SELECT ...) UNION (SELECT ...).
    if (first.isWord("SELECT") || first.isOp("(")) {
        tr->kind = Translation::Query;
        const QueryPtr q = selectStatement(nullptr);
        tr->text = writeQuery(*m_gen, *q);
        tr->columnNames = q->names;
        tr->columnTypes = q->types;
    } else if (first.isWord("INSERT") || first.isWord("UPDATE") || first.isWord("DELETE")) {
        dml(*tr, nullptr);
    } else if (first.isWord("BEGIN") || first.isWord("CALL")) {
        block(*tr);
    } else if (first.isWord("SET") && peek().isWord("ROLE")) {
        setRole(*tr);
    } else if (first.isWord("SET") && peek().isWord("TRANSACTION")) {
        // SET TRANSACTION is accepted without effect: its words are skipped up to the semicolon
        // and the text stays empty.
        tr->kind = Translation::Nothing;
        while (!atEnd() && !cur().isOp(";"))
            ++m_p;
    } else if (first.isWord("COMMIT") || first.isWord("ROLLBACK")) {
        tr->kind = first.isWord("COMMIT") ? Translation::Commit : Translation::Rollback;
        ++m_p;
        acceptWord("WORK");
    } else if (first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER")) {
        tr->kind = Translation::Ddl;
        tr->text = ddl();
    } else if (first.isWord("TRUNCATE")) {
        ++m_p;
        expectWord("TABLE");
        // TRUNCATE becomes a DELETE without WHERE and counts as ordinary DML. The scope is needed
        // only because targetTable() records its source there.
        Scope scope;
        tr->kind = Translation::Dml;
        tr->text = QStringLiteral("DELETE FROM ") + targetTable(scope);
    } else {
        fail(900, "invalid SQL statement");
    }
    acceptOp(";");
    // One closing semicolon is allowed and nothing after it, so a text holding two statements is
    // refused as a whole.
    if (!atEnd())
        fail(933, "SQL command not properly ended");
    return tr;
}

// ---------------------------------------------------------------- DML

QString Parser::targetTable(Scope &scope)
{
    const std::vector<QString> parts = dottedName();
    if (parts.size() > 2)
        fail(933, "SQL command not properly ended");
    // The alias has to be read before the lookup, because tableSource() takes it as an argument.
    const auto alias = tableAlias();
    Source src = tableSource(parts, alias.value_or(QString()));
    // The text is built before src is moved into the scope, since src.emitted may no longer be
    // read afterwards. The pushed source is what later expressions of the statement find in the
    // scope.
    const QString sql = m_gen->tableName(parts) + QStringLiteral(" AS ") + src.emitted;
    scope.sources.push_back(std::move(src));
    return sql;
}

// A column of a DML target as the target names it.
QString Parser::columnOf(const std::vector<Col> &columns, const QString &name) const
{
    // A column without an sqlName is written under its own quoted name. A name that is not in the
    // list goes to the generator, which decides what happens.
    for (const Col &c : columns)
        if (c.name == name)
            return c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName;
    return m_gen->unknownColumn(name);
}

// A value stored in a column: text stored in a number column is read as a
// number, as Oracle does.
QString Parser::assigned(const Ex &e, const std::vector<Col> &columns, const QString &column) const
{
    // Only number columns convert: '12' goes through asNumber() for a number column and stays as
    // it is for a text column. A column that is not found leaves the value unchanged.
    for (const Col &c : columns)
        if (c.name == column)
            return c.type == VType::Number ? m_gen->asNumber(e) : e.sql;
    return e.sql;
}

// Writes one DELETE, UPDATE or INSERT into tr. Bind slots go to m_tr instead, which is a different
// object when block() passes the Translation of a single step. The scope gets outer as its parent;
// null means there is none.
void Parser::dml(Translation &tr, Scope *outer)
{
    tr.kind = Translation::Dml;
    Scope scope;
    scope.outer = outer;
    if (acceptWord("DELETE")) {
        acceptWord("FROM");
        QString sql = QStringLiteral("DELETE FROM ") + targetTable(scope);
        if (acceptWord("WHERE"))
            sql += QStringLiteral(" WHERE ") + expr(scope).sql;
        tr.text = sql;
    } else if (acceptWord("UPDATE")) {
        QString sql = QStringLiteral("UPDATE ") + targetTable(scope) + QStringLiteral(" SET ");
        expectWord("SET");
        QStringList sets;
        // back() is valid because targetTable() has just pushed the target's source. The copy does
        // not depend on what parsing the expressions does to scope.sources.
        const std::vector<Col> columns = scope.sources.back().cols;
        do {
            std::vector<QString> parts = dottedName();
            if (!acceptOp("="))
                fail(927, "missing equal sign");
            // Only the last part of the name is written, because SET targets are unqualified in
            // the generated SQL: e.sal = '5' assigns to SAL, with the text read as a number if SAL
            // is a number column.
            sets << columnOf(columns, parts.back()) + QStringLiteral(" = ") + assigned(finishConcat(expr(scope)), columns, parts.back());
        } while (acceptOp(","));
        sql += sets.join(QStringLiteral(", "));
        if (acceptWord("WHERE"))
            sql += QStringLiteral(" WHERE ") + expr(scope).sql;
        tr.text = sql;
    } else {
        expectWord("INSERT");
        expectWord("INTO");
        const std::vector<QString> parts = dottedName();
        if (parts.size() > 2)
            fail(933, "SQL command not properly ended");
        const std::vector<Col> columns = tableSource(parts, QString()).cols; // must exist
        QString sql = QStringLiteral("INSERT INTO ") + m_gen->tableName(parts);
        // Holds the column that each value goes to, by position: the table's own columns in
        // catalog order, unless an explicit list replaces them below.
        std::vector<QString> targets;
        for (const Col &c : columns)
            targets.push_back(c.name);
        // A parenthesis before SELECT opens the source query, as in INSERT INTO t (SELECT ...),
        // and is left for selectStatement().
        if (cur().isOp("(") && !peek().isWord("SELECT")) {
            ++m_p;
            QStringList cols;
            targets.clear();
            do {
                if (!isIdent(cur()))
                    fail(928, "missing SELECT keyword");
                targets.push_back(oracleName(cur()));
                cols << columnOf(columns, oracleName(cur()));
                ++m_p;
            } while (acceptOp(","));
            expectClose();
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // Values see no columns of the target table: this scope has no sources of its own, only
        // the outer one.
        Scope empty;
        empty.outer = outer;
        if (acceptWord("VALUES")) {
            if (!acceptOp("("))
                fail(906, "missing left parenthesis");
            QStringList values;
            do {
                // The number of values parsed so far is the index of the next one. With targets ID
                // and NAME a third value has index 2, past the end, and gets an empty name, so
                // assigned() finds no column to convert it for.
                const QString target = size_t(values.size()) < targets.size() ? targets[size_t(values.size())] : QString();
                values << assigned(finishConcat(expr(empty)), columns, target);
            } while (acceptOp(","));
            expectClose();
            sql += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            sql += QLatin1Char(' ') + writeQuery(*m_gen, *selectStatement(outer));
        }
        tr.text = sql;
    }
}

// ---------------------------------------------------------------- blocks, roles, DDL

void Parser::block(Translation &tr)
{
    // A BEGIN block collects steps until END, and a CALL holds exactly one. The closing semicolon
    // of either is left to run().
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
        // NULL; does nothing and leaves no step behind.
        if (cur().isWord("NULL") && peek().isOp(";")) {
            m_p += 2;
            continue;
        }
        BlockStep step;
        if (cur().isWord("INSERT") || cur().isWord("UPDATE") || cur().isWord("DELETE")) {
            // Slot numbers run on through the block: if the first statement uses :a and the second
            // :a and :b, the second refers to 1 and 2.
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
            // Taken before dottedName() moves the cursor, so that errors point at the start of the
            // name.
            const Token &at = cur();
            const std::vector<QString> parts = dottedName();
            const QString name = QStringList(parts.begin(), parts.end()).join(QLatin1Char('.'));
            step.procedure = m_cat->routine(name);
            // A routine of any other kind, such as a function, is refused just like an unknown
            // name.
            if (!step.procedure || step.procedure->kind != QLatin1String("PROCEDURE"))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00201: identifier '%1' must be declared").arg(name));
            Scope empty;
            if (acceptOp("(")) {
                // p and p() both mean a call without arguments.
                if (!acceptOp(")")) {
                    do
                        step.arguments.push_back(expr(empty).sql);
                    while (acceptOp(","));
                    expectClose();
                }
            }
            // Every parameter needs an argument. The check comes before the two ways of running
            // the procedure part, so it holds for both.
            if (step.arguments.size() != size_t(step.procedure->params.size()))
                throw DatabaseError(6550, position(at) + QStringLiteral("PLS-00306: wrong number or types of arguments in call to '%1'").arg(parts.back()));
            if (!m_gen->inlinesRoutines()) {
                // The server runs the procedure itself: a CALL statement.
                step.statement = std::make_shared<Translation>();
                step.statement->kind = Translation::Dml;
                step.statement->text = QStringLiteral("CALL ") + m_gen->routineCall(name, step.arguments);
                // A step carries either a statement or a procedure with its arguments. These are
                // cleared only after routineCall() has put them into the text.
                step.procedure.reset();
                step.arguments.clear();
            }
        } else {
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol"));
        }
        tr.steps.push_back(std::move(step));
        // A CALL ends here without asking for a semicolon, which is required only between the
        // statements of a block.
        if (isCall)
            break;
        if (!acceptOp(";"))
            throw DatabaseError(6550, position(cur()) + QStringLiteral("PLS-00103: Encountered an unexpected symbol; expected \";\""));
    }
}

void Parser::setRole(Translation &tr)
{
    tr.kind = Translation::SetRole;
    // run() has already seen both SET and ROLE, so they are skipped unchecked.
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
            // The password may be a name or a number. Its token text is kept as it stands, without
            // the upper-casing that the role name gets; with no IDENTIFIED BY it stays empty.
            if (!isIdent(cur()) && cur().kind != TokenKind::Number)
                throw DatabaseError(1979, QStringLiteral("missing or invalid password for role '%1'").arg(role));
            password = cur().text;
            ++m_p;
        }
        tr.roles.emplace_back(role, password);
    } while (acceptOp(","));
}

// Copies the statement token by token with a space after each, so neighbours never run together;
// the original spacing is lost.
QString Parser::ddl()
{
    // Passed on with schema-qualified names joined. The statement ends at the
    // first ';': one call runs one statement.
    QString out;
    while (!atEnd() && !cur().isOp(";")) {
        const Token &t = cur();
        // Takes name, dot and name as one unit: hr.emp reaches ddlName() as HR and EMP, and all
        // three tokens are skipped.
        if (isIdent(t) && peek().isOp(".") && isIdent(peek(2))) {
            out += m_gen->ddlName(oracleName(t), oracleName(peek(2))) + QLatin1Char(' ');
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
            // fail() does not return, so this case cannot run on into the next one.
            fail(1027, "bind variables not allowed for data definition operations");
        case TokenKind::Word:
            // Keywords and unqualified names alike pass through here, so ddlWord() sees them all.
            out += m_gen->ddlWord(t.text);
            break;
        default:
            out += t.text;
        }
        out += QLatin1Char(' ');
        ++m_p;
    }
    return out;
}

// A fresh Parser for each text starts the slot numbering anew; the shared result outlives it.
std::shared_ptr<Translation> translateStatement(kevra_db_handle &h, const QString &text)
{
    Parser p(h, text);
    return p.run();
}

} // namespace db::sql

// The statement walker shared by both targets: writes a statement's syntax
// tree (db/sql/syntax_statement.h) into the translation the executor runs, with
// the target's names, conversions and procedure calls from its generator.

#include "db/sql/generator.h"
#include "db/sql/syntax_query.h"
#include "db/sql/syntax_statement.h"
#include "db/sql/tokenizer.h"

#include <QStringList>

namespace db::sql {

namespace {

// Joins several lambdas into one visitor for std::visit, which picks the overload by the
// alternative held. As the lambdas below name their types, a new statement kind without a matching
// one fails to compile.
template<class... Fs>
struct Overloaded : Fs...
{
    using Fs::operator()...;
};
// Lets the lambdas' types be deduced from the braces, since they cannot be spelled out.
template<class... Fs>
Overloaded(Fs...) -> Overloaded<Fs...>;

// Walks one statement and fills a Translation. The kind tells which other members count: text for
// Dml and Ddl, roles for SetRole, steps for Block.
class StatementWriter
{
public:
    explicit StatementWriter(const Generator &g)
        : m_g(g)
    {
    }

    void write(Statement &s, Translation &tr)
    {
        std::visit(Overloaded {
                       [&](DmlStatement &d) { dml(d, tr); },
                       [&](AnonymousBlock &b) { block(b, tr); },
                       [&](SetRoleStatement &r) {
                           tr.kind = Translation::SetRole;
                           // The roles are moved out of the syntax tree, so a SET ROLE statement
                           // can be written only once.
                           tr.roles = std::move(r.roles);
                           tr.roleNone = r.none;
                       },
                       [&](DdlStatement &d) {
                           tr.kind = Translation::Ddl;
                           tr.text = ddl(d);
                       },
                       [&](TransactionEnd e) { transactionEnd(e, tr); },
                       [&](SetTransactionStatement &) { tr.kind = Translation::Nothing; },
                   },
                   s.node);
    }

private:
    // There are three cases: a column not known to the schema goes through the generator's hook, a
    // known one with a sqlName uses it as it stands, and any other known one is quoted by its own
    // name.
    QString column(const ColumnRef &c) const
    {
        if (!c.known)
            return m_g.unknownColumn(c.name);
        return c.sqlName.isEmpty() ? quoteIdent(c.name) : c.sqlName;
    }

    // A value stored in a column: text stored in a number column is read
    // as a number, as Oracle does.
    QString assigned(Assignment &a) const
    {
        const Ex e = finishConcat(writeExpression(m_g, *a.value));
        // The conversion needs a known column. For an unknown one there is no type to go by, so
        // the value is written as it is.
        return a.column.known && a.column.number ? m_g.asNumber(e) : e.sql;
    }

    QString target(const TargetTable &t) const { return m_g.tableName(t.name) + QStringLiteral(" AS ") + t.alias; }

    // Brings its own leading space and is empty without a WHERE, so callers can append it
    // unconditionally.
    QString condition(const NodePtr &where) const
    {
        return where ? QStringLiteral(" WHERE ") + writeExpression(m_g, *where).sql : QString();
    }

    // Used for a statement on its own and for a step inside a block, so it writes only to the
    // Translation it is handed.
    void dml(DmlStatement &d, Translation &tr)
    {
        tr.kind = Translation::Dml;
        tr.text = std::visit(Overloaded {
                                 [&](InsertStatement &s) { return insert(s); },
                                 [&](UpdateStatement &s) { return update(s); },
                                 [&](DeleteStatement &s) { return QStringLiteral("DELETE FROM ") + target(s.table) + condition(s.where); },
                             },
                             d);
    }

    QString insert(InsertStatement &s)
    {
        QString sql = QStringLiteral("INSERT INTO ") + m_g.tableName(s.table.name);
        // The list appears only if the statement had one; without it the values follow the table's
        // own column order.
        if (s.columnList) {
            QStringList cols;
            for (const ColumnRef &c : s.columns)
                cols << column(c);
            sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        // INSERT with a query ends here and never looks at s.values.
        if (s.query)
            return sql + QLatin1Char(' ') + writeQuery(m_g, *s.query);
        QStringList values;
        for (Assignment &a : s.values)
            values << assigned(a);
        return sql + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    QString update(UpdateStatement &s)
    {
        QStringList sets;
        // The column decides both halves: its name on the left and the conversion on the right.
        // Setting a known number column to '5' writes the text through asNumber().
        for (Assignment &a : s.assignments)
            sets << column(a.column) + QStringLiteral(" = ") + assigned(a);
        return QStringLiteral("UPDATE ") + target(s.table) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + condition(s.where);
    }

    // Shared by a top-level statement and a block step. Whatever is not Commit becomes Rollback.
    static void transactionEnd(TransactionEnd e, Translation &tr)
    {
        tr.kind = e == TransactionEnd::Commit ? Translation::Commit : Translation::Rollback;
    }

    // The block's binds are the block's own; its statements have none.
    void block(AnonymousBlock &b, Translation &tr)
    {
        tr.kind = Translation::Block;
        // Steps are appended in source order, which is the order they have to run in. The list is
        // not cleared first, so tr should come in fresh.
        for (BlockStatement &s : b.steps) {
            BlockStep step;
            std::visit(Overloaded {
                           [&](DmlStatement &d) {
                               // Each SQL step owns a Translation of its own, with its own kind
                               // and text, apart from that of the block.
                               step.statement = std::make_shared<Translation>();
                               dml(d, *step.statement);
                           },
                           [&](TransactionEnd e) {
                               step.statement = std::make_shared<Translation>();
                               transactionEnd(e, *step.statement);
                           },
                           [&](ProcedureCall &c) { call(c, step); },
                       },
                       s);
            tr.steps.push_back(std::move(step));
        }
    }

    // Inlined targets run the procedure's body themselves; the others call
    // the server's own procedure.
    void call(ProcedureCall &c, BlockStep &step)
    {
        std::vector<QString> args;
        // Both forms need the arguments as text, in the order of the call, so they are written
        // before the choice is made.
        for (NodePtr &a : c.arguments)
            args.push_back(writeExpression(m_g, *a).sql);
        if (m_g.inlinesRoutines()) {
            step.procedure = c.procedure;
            step.arguments = std::move(args);
            return;
        }
        step.statement = std::make_shared<Translation>();
        // The CALL goes out as kind Dml, like any other statement with text to run.
        step.statement->kind = Translation::Dml;
        step.statement->text = QStringLiteral("CALL ") + m_g.routineCall(c.name, args);
    }

    // DDL is not parsed into a tree but kept as a list of tokens. Names and reserved words go
    // through the generator, strings and quoted names are quoted again, and the rest is copied.
    QString ddl(const DdlStatement &d) const
    {
        QString out;
        for (const DdlItem &item : d.items) {
            switch (item.kind) {
            case DdlItem::QualifiedName:
                out += m_g.ddlName(item.text, item.table);
                break;
            case DdlItem::String:
                out += quoteString(item.text);
                break;
            case DdlItem::QuotedName:
                out += quoteIdent(item.text);
                break;
            case DdlItem::Word:
                out += m_g.ddlWord(item.text);
                break;
            case DdlItem::Other:
                out += item.text;
                break;
            }
            // A space after each token keeps neighbouring words apart. NUMBER ( 10 ) reads the
            // same to a server as NUMBER(10), and the trailing space does no harm.
            out += QLatin1Char(' ');
        }
        return out;
    }

    const Generator &m_g;
};

} // namespace

// Changes s as well as tr: inferred types are stored on its nodes and role names are moved out, so
// the tree should not be treated as untouched afterwards.
void writeStatement(const Generator &g, Statement &s, Translation &tr)
{
    StatementWriter(g).write(s, tr);
}

} // namespace db::sql

#pragma once

// Internals of an open connection, shared by the gateway's units.

#include "db/session.h"
#include "db/types.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace db::sql {

// The server a connection talks to; the translator writes that server's text.
enum class Target { SQLite,
                    PostgreSQL };

// Type of a value as the translator infers it.
enum class VType { Unknown,
                   Number,
                   Text,
                   Date };

// What a numbered parameter of a translated statement is bound to.
struct Slot
{
    enum Kind { UserBind,
                Sysdate,
                User } kind = UserBind;
    QString name; // upper case, for UserBind
    // A UserBind where the statement reads the value as a number: text is
    // converted once when it is bound (ORA-01722 when it is not a number)
    // instead of on every row the statement compares.
    bool number = false;
};

struct Routine
{
    QString name;       // upper case, fully qualified
    QString kind;       // FUNCTION, PROCEDURE, TABLE
    QStringList params; // upper case
    QString body;
    std::vector<QString> statements; // PROCEDURE body split at ';'
};

// What a backend keeps with a translation between its runs (SQLite: the
// prepared statement).
struct CachedStatement
{
    virtual ~CachedStatement() = default;
};

class Backend;

struct Translation;

// One step of an anonymous block.
struct BlockStep
{
    std::shared_ptr<const Routine> procedure; // a procedure call, or
    std::vector<QString> arguments;           // its arguments as expressions of the target
    std::shared_ptr<Translation> statement;   // a statement
};

struct Translation
{
    enum Kind { Query,
                Dml,
                Block,
                SetRole,
                Ddl,
                Commit,
                Rollback,
                Nothing } kind = Query;
    QString text; // the statement in the target's dialect
    std::vector<Slot> bindSlots_;
    std::vector<QString> columnNames; // queries: Oracle names of the output columns
    std::vector<VType> columnTypes;
    std::vector<BlockStep> steps;
    // SET ROLE: roles with their passwords (never cached, never shown).
    std::vector<std::pair<QString, QString>> roles;
    bool roleNone = false;
    std::unique_ptr<CachedStatement> prepared; // the backend's, for the next run
    std::vector<int> textWhenNull;             // PostgreSQL: parameters whose NULL goes as text
};

} // namespace db::sql

struct kevra_db_handle
{
    // The server's side: its connection and what runs statements on it.
    std::unique_ptr<db::sql::Backend> backend;
    db::Session *session = nullptr;
    QString path; // the file, or the server's URI (never with a password)
    QString user;
    QStringList roles;
    QHash<QString, QVariant> variables;

    QHash<QString, std::shared_ptr<db::sql::Translation>> translations;
    // The translation found last, by its text: a query object that reopens
    // the same text passes the same string, found without hashing it.
    QString lastText;
    std::shared_ptr<db::sql::Translation> lastTranslation;
    QHash<QString, std::shared_ptr<const db::sql::Routine>> routines;

    // Read snapshots held on the connection, and whether the outermost one
    // began the read transaction that gives it.
    int snapshotDepth = 0;
    bool snapshotTransaction = false;

    // Server clock for the statement running now.
    double statementClock = 0;
    bool statementClockValid = false;

    ~kevra_db_handle();
};

namespace db::sql {

// Bound values by upper-case name.
using Binds = QHash<QString, QVariant>;

// What a bound value is, as the backends send it: NULL (an invalid or null
// QVariant), a real number, a whole number (integers and bool), a date and
// time, a date, bytes, or anything else as text.
enum class BindKind { Null,
                      Real,
                      Integer,
                      DateTime,
                      Date,
                      Bytes,
                      Text };
BindKind bindKindOf(const QVariant &v);

// Text read as a number the way Oracle reads it without a format: blanks
// around, an optional sign, digits with an optional '.', an optional
// exponent ("5", " -1.5 ", ".5", "1e3"). No group separators, no ',', no
// "inf" or "nan".
bool readNumber(const QString &text, double &out);

// Value of the first name=value line whose name matches key (no regard to
// case or surrounding blanks); empty when none.
QString paramValue(const QStringList &params, const QString &key);

// Forgets the cached translations and routines (the schema changed).
void clearCaches(kevra_db_handle &h);

// The server clock (computer clock + CLOCK_OFFSET days, whole seconds),
// fixed for one statement.
double statementClock(kevra_db_handle &h);

// A statement in the Oracle dialect translated for the handle's backend
// (db/sql/translator.cpp).
std::shared_ptr<Translation> translateStatement(kevra_db_handle &h, const QString &text);

} // namespace db::sql

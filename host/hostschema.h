#pragma once

#include "db/session.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace host {

// A stored routine of the host database, kept as a GW_ROUTINE row.
struct StoredRoutine
{
    QString name;       // upper case, fully qualified
    QString kind;       // FUNCTION, PROCEDURE or TABLE
    QStringList params; // in call order
    QString body;       // SQLite SQL over the host tables
};

// CREATE TABLE and CREATE INDEX statements of the host tables.
QStringList hostTableStatements();
// The tables, their indexes and the user texts of the usual server errors,
// as one native script.
QString hostSchemaScript();
// The packages and procedures of the host.
QList<StoredRoutine> hostRoutines();

// The user texts of the usual server errors, as INSERT statements into the
// given table (KEVRA__ERRO_MENSAGEM on a file, kevra.erro_mensagem on a
// server): the one list of those texts for both.
QStringList errorMessageInserts(const QString &table);
// The user text of that list for an Oracle error number and its technical
// text (a row narrowed to a piece of the text wins), as the database's
// kevra.pkg_erro.mensagem_erro gives it; empty when the list has none. For
// the errors met before there is a database to ask (logging in).
QString errorMessageText(int code, const QString &technical);

// What kevra-host tells a user for a database error: the Portuguese text of
// the error table with the ORA code kept ("Usuário ou senha inválidos.
// (ORA-01017)"); an application error (ORA-20000 to 20999) gives its own
// text; any other keeps the server's text after a Portuguese sentence.
QString userErrorMessage(int oraCode, const QString &text);

// The host database on PostgreSQL: host/postgresql/schema.sql (schemas,
// tables, indexes, the role kevra_user) and routines.sql (PL/pgSQL), as
// built into the library.
QString postgresSchemaScript();
QString postgresRoutinesScript();

// Creates the host tables, indexes, messages and routines on a handle to a
// file that holds the gateway's catalog.
void installHostSchema(db::Handle handle);

} // namespace host

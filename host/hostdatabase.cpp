#include "hostdatabase.h"

#include "hostschema.h"
#include "pgconnection.h"
#include "serverlocation.h"

#include "core/errors.h"
#include "core/rolepassword.h"
#include "db/errors.h"
#include "db/gateway.h"

#include <QFile>

namespace host {

namespace {

// A file made before the host databases were created in write-ahead-log
// mode is moved to it by the first host connection that finds it alone;
// while others have it open it stays as it is, and works as before.
void useWriteAheadLog(db::Handle handle)
{
    try {
        db::executeNative(handle, QStringLiteral("PRAGMA journal_mode = WAL"));
    } catch (const std::exception &) {
        // Busy or read-only: the file keeps its journal mode.
    }
}

} // namespace

QStringList loginParams(const Login &login)
{
    return {QStringLiteral("USER NAME=") + login.userName, QStringLiteral("PASSWORD=") + login.password};
}

namespace {

const char kHostSchemas[] = "kevra, kevra_pcp, kevra_mat, kevra_ven, kevra_fis, kevra_gw";

// Refuses, before any change, a database that holds the host already or a
// user without the rights that init-db needs.
void checkServerDatabase(PgConnection &server)
{
    const QString found = server.value(QStringLiteral("SELECT string_agg(nspname, ', ' ORDER BY nspname) FROM pg_namespace"
                                                      " WHERE nspname = ANY (string_to_array('%1', ', '))")
                                           .arg(QLatin1String(kHostSchemas)));
    if (!found.isEmpty())
        throw core::Exception(QStringLiteral("O banco %1 já tem os esquemas %2; o init-db só cria o banco do host num banco "
                                             "vazio (crie outro com createdb, ou remova esses esquemas antes).")
                                  .arg(server.value(QStringLiteral("SELECT current_database()")), found));
    const QString rights = server.value(QStringLiteral(
        "SELECT concat_ws(' e ',"
        " CASE WHEN NOT (r.rolcreaterole OR r.rolsuper) THEN 'CREATEROLE (ALTER ROLE ' || quote_ident(r.rolname) || ' CREATEROLE)' END,"
        " CASE WHEN NOT has_database_privilege(current_database(), 'CREATE') THEN"
        " 'CREATE no banco (GRANT CREATE ON DATABASE ' || quote_ident(current_database()) || ' TO ' || quote_ident(r.rolname) || ')' END,"
        " CASE WHEN NOT r.rolsuper AND NOT pg_has_role(r.oid, d.datdba, 'MEMBER') THEN"
        " 'ser dono do banco, para fechá-lo aos logins de outros bancos (ALTER DATABASE ' || quote_ident(current_database())"
        " || ' OWNER TO ' || quote_ident(r.rolname) || ')' END)"
        " FROM pg_roles r, pg_database d WHERE r.rolname = current_user AND d.datname = current_database()"));
    if (!rights.isEmpty())
        throw core::Exception(QStringLiteral("O usuário %1 do endereço não pode criar o banco do host: falta-lhe %2.")
                                  .arg(server.value(QStringLiteral("SELECT current_user")), rights));
}

void createServerHostDatabase(const QString &uri, const HostDatabaseSetup &setup)
{
    PgConnection server(uri);
    checkServerDatabase(server);
    try {
        db::Session session(QStringLiteral("HostSetup"));
        // Without a login in the parameters: the URI's own user.
        db::Handle handle = session.openHandle(uri, {});
        try {
            db::installCatalog(handle);
            // The role first: the schema grants its tables to it.
            db::createRole(handle, QStringLiteral("KEVRA_USER"), setup.rolePassword, setup.cost);
            server.exec(postgresSchemaScript());
            server.exec(postgresRoutinesScript());
            server.exec(errorMessageInserts(QStringLiteral("kevra.erro_mensagem")).join(QLatin1String(";\n")));
            // Every session sees only the session rows it wrote.
            db::declareSessionTable(handle, QStringLiteral("KEVRA.KEVRA_SESSION"));
            db::createUser(handle, setup.login.userName, setup.login.password, setup.cost);
        } catch (...) {
            session.closeHandle(handle);
            throw;
        }
        session.closeHandle(handle);
    } catch (...) {
        dropHostSchemas(server);
        throw;
    }
}

} // namespace

void dropHostSchemas(PgConnection &server) noexcept
{
    server.rollback();
    try {
        server.exec(QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(QLatin1String(kHostSchemas)));
    } catch (const std::exception &) {
        // The failure that led here is the one to report.
    }
}

void createHostDatabase(const QString &path, const HostDatabaseSetup &setup)
{
    if (!core::isValidRolePassword(setup.rolePassword))
        throw core::Exception(QStringLiteral("A senha do papel KEVRA_USER deve ter 29 letras maiúsculas e dígitos."));
    if (isServerUri(path))
        return createServerHostDatabase(path, setup);
    if (QFile::exists(path))
        throw core::Exception(QStringLiteral("O arquivo %1 já existe; escolha outro caminho ou remova-o antes.").arg(path));

    db::createDatabaseFile(path, setup.login.userName, setup.login.password, setup.cost);
    try {
        db::Session session(QStringLiteral("HostSetup"));
        db::Handle handle = session.openHandle(path, loginParams(setup.login));
        try {
            // Readers keep their picture while writers go on (one report is
            // one picture of the stock).
            db::executeNative(handle, QStringLiteral("PRAGMA journal_mode = WAL"));
            installHostSchema(handle);
            db::createRole(handle, QStringLiteral("KEVRA_USER"), setup.rolePassword, setup.cost);
        } catch (...) {
            session.closeHandle(handle);
            throw;
        }
        session.closeHandle(handle);
    } catch (...) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        throw;
    }
}

namespace {

// A failure to log in or to prepare the session, said in the host's words
// with its ORA code: no database can be asked for the text yet (or any
// longer).
[[noreturn]] void throwInWords(const db::DatabaseError &e)
{
    if (errorMessageText(e.oraCode(), e.message()).isEmpty())
        throw e;
    throw core::Exception(userErrorMessage(e.oraCode(), e.message()));
}

} // namespace

db::Handle openHostSession(db::Session &session, const QString &path, const Login &login,
                           const QString &rolePassword, double company)
{
    db::Handle handle = nullptr;
    try {
        handle = session.openHandle(path, loginParams(login));
    } catch (const db::DatabaseError &e) {
        throwInWords(e);
    }
    try {
        if (!isServerUri(path))
            useWriteAheadLog(handle);
        if (!rolePassword.isEmpty()) {
            // SET ROLE takes no bind variables; the password is checked to be
            // letters and digits only before it goes into the text, quoted
            // because it may begin with a digit.
            if (!core::isValidRolePassword(rolePassword))
                throw core::Exception(QStringLiteral("Senha do papel KEVRA_USER inválida na configuração."));
            db::execute(handle, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"").arg(rolePassword));
        }
        db::execute(handle, QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
        db::execute(handle, QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"),
                    {{QStringLiteral("empresa"), QVariant(company)}});
    } catch (const db::DatabaseError &e) {
        session.closeHandle(handle);
        throwInWords(e);
    } catch (...) {
        session.closeHandle(handle);
        throw;
    }
    return handle;
}

void deleteSessionParameters(db::Handle handle)
{
    db::execute(handle, QStringLiteral("delete from kevra.kevra_session where name like '*BDE*%'"));
}

void writeSessionParameters(db::Handle handle, const QStringList &lines)
{
    const QString insert = QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:name, :value, :n)");
    double order = 0;
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? line : line.left(equals);
        const QString value = equals < 0 ? QString() : line.mid(equals + 1);
        db::execute(handle, insert,
                    {{QStringLiteral("name"), QString(QStringLiteral("*BDE*") + name)},
                     {QStringLiteral("value"), value.isEmpty() ? QVariant() : QVariant(value)},
                     {QStringLiteral("n"), ++order}});
    }
}

} // namespace host

#include "hostdatabase.h"

#include "hostschema.h"

#include "core/errors.h"
#include "core/rolepassword.h"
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

void createHostDatabase(const QString &path, const HostDatabaseSetup &setup)
{
    if (!core::isValidRolePassword(setup.rolePassword))
        throw core::Exception(QStringLiteral("A senha do papel KEVRA_USER deve ter 29 letras maiúsculas e dígitos."));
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

db::Handle openHostSession(db::Session &session, const QString &path, const Login &login,
                           const QString &rolePassword, double company)
{
    db::Handle handle = session.openHandle(path, loginParams(login));
    try {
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

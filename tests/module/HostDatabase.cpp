#include "HostDatabase.h"

#include "db/catalog.h"

#include <QFile>

#include <sys/stat.h>

const QString HostDatabase::kUser = QStringLiteral("OPERADOR");
const QString HostDatabase::kPassword = QStringLiteral("senha do operador");
const QString HostDatabase::kRolePassword = QStringLiteral("7KQX2M9TZP4RW8NB3VJ6HD5LC1YF0");

HostDatabase::HostDatabase()
    : m_path(m_dir.filePath(QStringLiteral("host.db")))
{
    db::createDatabaseFile(m_path, kUser, kPassword, db::HashCost::Minimal);
    m_handle = db::Session::defaultSession().openHandle(m_path, loginParams());
    db::executeNative(m_handle, QStringLiteral(
                                    "CREATE TABLE KEVRA__KEVRA_SESSION (NAME VARCHAR2(100), C_VALUE VARCHAR2(4000), N_VALUE NUMBER);"
                                    "CREATE TABLE KEVRA_FIS__EMPRESA (CODIGO_EMPRESA NUMBER PRIMARY KEY, RAZAO_SOCIAL VARCHAR2(100));"
                                    "CREATE TABLE TESTE_CHAMADA (ID INTEGER PRIMARY KEY AUTOINCREMENT, PASSO TEXT, VALOR NUMBER)"));
    db::createRole(m_handle, QStringLiteral("KEVRA_USER"), kRolePassword, db::HashCost::Minimal);
    db::createRoutine(m_handle, QStringLiteral("KEVRA.SET_NLS_PARAMETERS"), QStringLiteral("PROCEDURE"), {},
                      QStringLiteral("INSERT INTO TESTE_CHAMADA (PASSO, VALOR) "
                                     "VALUES ('NLS', coalesce(gw_session_get('EMPRESA'), 0))"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), QStringLiteral("PROCEDURE"),
                      {QStringLiteral("P_EMPRESA")},
                      QStringLiteral("INSERT INTO TESTE_CHAMADA (PASSO, VALOR) "
                                     "VALUES ('EMPRESA', gw_session_set('EMPRESA', :P_EMPRESA))"));
    db::createRoutine(m_handle, QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), QStringLiteral("FUNCTION"), {},
                      QStringLiteral("SELECT gw_session_get('EMPRESA')"));
    // The host logs in on the finished schema.
    db::Session::defaultSession().closeHandle(m_handle);
    m_handle = db::Session::defaultSession().openHandle(m_path, loginParams());
}

HostDatabase::~HostDatabase()
{
    db::Session::defaultSession().closeHandle(m_handle);
    qunsetenv("KEVRA_MODULE_SETTINGS");
}

QStringList HostDatabase::loginParams() const
{
    return {QStringLiteral("USER NAME=") + kUser, QStringLiteral("PASSWORD=") + kPassword};
}

db::ResultSet HostDatabase::query(const QString &sql, const std::vector<db::BindValue> &binds) const
{
    return db::execute(m_handle, sql, binds);
}

void HostDatabase::exec(const QString &sql, const std::vector<db::BindValue> &binds) const
{
    db::execute(m_handle, sql, binds);
}

void HostDatabase::addSessionRow(const QString &name, const QVariant &value, double order) const
{
    exec(QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:n, :c, :o)"),
         {{QStringLiteral("n"), name}, {QStringLiteral("c"), value}, {QStringLiteral("o"), order}});
}

QStringList HostDatabase::sessionRowNames() const
{
    QStringList names;
    const db::ResultSet result = query(QStringLiteral("select name from kevra.kevra_session order by n_value"));
    for (const auto &row : result.rows)
        names.append(row.at(0).toString());
    return names;
}

QStringList HostDatabase::calls() const
{
    QStringList calls;
    const db::ResultSet result = query(QStringLiteral("select passo, valor from teste_chamada order by id"));
    for (const auto &row : result.rows)
        calls.append(row.at(0).toString() + QLatin1Char('=') + row.at(1).toString());
    return calls;
}

void HostDatabase::clearCalls() const
{
    exec(QStringLiteral("delete from teste_chamada"));
}

void HostDatabase::writeModuleSettings(const QString &rolePassword, const QString &extra) const
{
    const QString settingsPath = m_dir.filePath(QStringLiteral("sumario_inventario.ini"));
    QFile file(settingsPath);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("[Conexao]\nSERVER NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n%4\n[Papel]\nKEVRA_USER=%5\n")
                   .arg(m_path, kUser, kPassword, extra, rolePassword)
                   .toUtf8());
    file.close();
    ::chmod(QFile::encodeName(settingsPath).constData(), 0600);
    qputenv("KEVRA_MODULE_SETTINGS", QFile::encodeName(settingsPath));
}

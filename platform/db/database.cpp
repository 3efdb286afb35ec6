#include "db/database.h"

#include "db/errors.h"
#include "db/handle_p.h"
#include "db/query.h"

namespace db {

TDatabase::TDatabase(QObject *parent, Session &session)
    : QObject(parent)
    , m_session(session)
{
    m_session.registerDatabase(this);
}

TDatabase::~TDatabase()
{
    try {
        close();
    } catch (...) {
    }
    for (TQuery *query : std::as_const(m_dataSets))
        query->m_openOn = nullptr;
    m_session.unregisterDatabase(this);
}

void TDatabase::setDatabaseName(const QString &alias)
{
    m_databaseName = alias;
}

TDatabase *TDatabase::find(const QString &alias, Session &session)
{
    if (alias.isEmpty())
        return nullptr;
    for (TDatabase *database : session.databases()) {
        if (database->databaseName().compare(alias, Qt::CaseInsensitive) == 0)
            return database;
    }
    return nullptr;
}

void TDatabase::setParams(const QStringList &params)
{
    m_params = params;
}

QString TDatabase::paramValue(const QString &name) const
{
    return sql::paramValue(m_params, name);
}

void TDatabase::open()
{
    if (m_handle)
        return;
    Handle handle = m_session.openHandle(paramValue(QStringLiteral("SERVER NAME")), m_params);
    m_handle = handle;
    m_ownsHandle = true;
    Q_EMIT connectionChanged();
    if (!afterConnect)
        return;
    try {
        afterConnect(*this);
    } catch (...) {
        // A connection whose connect-time steps failed (no role, no
        // language, no company) is no connection to work on: closed, so
        // that the next call connects and runs the steps afresh.
        try {
            close();
        } catch (...) {
            // The step's failure is the one to report.
        }
        throw;
    }
}

void TDatabase::close()
{
    closeDataSets();
    if (!m_handle)
        return;
    Handle handle = m_handle;
    const bool owned = m_ownsHandle;
    m_handle = nullptr;
    m_ownsHandle = false;
    if (owned)
        m_session.closeHandle(handle);
    Q_EMIT connectionChanged();
}

void TDatabase::setHandle(Handle handle)
{
    if (handle == m_handle)
        return;
    if (handle && sessionOf(handle) != &m_session)
        throw DatabaseError(0, QStringLiteral("A conexão do banco pertence a outra sessão"));
    close();
    m_handle = handle;
    m_ownsHandle = false;
    Q_EMIT connectionChanged();
}

void TDatabase::closeDataSets()
{
    const QList<TQuery *> open = m_dataSets;
    for (TQuery *query : open)
        query->close();
}

void TDatabase::attachDataSet(TQuery *query)
{
    if (!m_dataSets.contains(query))
        m_dataSets.append(query);
}

void TDatabase::detachDataSet(TQuery *query)
{
    m_dataSets.removeAll(query);
}

void TDatabase::handleClosing(Handle handle)
{
    if (m_handle != handle)
        return;
    closeDataSets();
    m_handle = nullptr;
    m_ownsHandle = false;
    Q_EMIT connectionChanged();
}

} // namespace db

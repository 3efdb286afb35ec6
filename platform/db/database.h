#pragma once

#include "db/export.h"
#include "db/session.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace db {

class TQuery;

// The connection component: an alias, its connection parameters, and a
// handle that it either opened by itself or adopted from its owner.
class KEVRA_DB_EXPORT TDatabase : public QObject
{
    Q_OBJECT
public:
    explicit TDatabase(QObject *parent = nullptr, Session &session = Session::defaultSession());
    ~TDatabase() override;

    Session &session() const { return m_session; }

    QString databaseName() const { return m_databaseName; }
    void setDatabaseName(const QString &alias);
    // The component registered under alias (no regard to case), or nullptr.
    static TDatabase *find(const QString &alias, Session &session = Session::defaultSession());

    // name=value lines.
    QStringList params() const { return m_params; }
    void setParams(const QStringList &params);
    // Value of the first line whose name matches (no regard to case); empty when none.
    QString paramValue(const QString &name) const;

    bool connected() const { return m_handle != nullptr; }
    // Connects by itself with "SERVER NAME" (database file), "USER NAME" and
    // "PASSWORD", then runs afterConnect. Nothing when connected already.
    // When afterConnect fails, the connection is closed again before its
    // failure goes on to the caller.
    void open();
    // Closes the data sets; closes a handle it opened, drops an adopted one.
    void close();

    Handle handle() const { return m_handle; }
    // Adopts a handle opened elsewhere (no afterConnect). Throws DatabaseError
    // when it belongs to another session. nullptr releases the current handle
    // without closing it.
    void setHandle(Handle handle);
    bool ownsHandle() const { return m_ownsHandle; }

    std::function<void(TDatabase &sender)> afterConnect;

    // Closes every query open on this connection.
    void closeDataSets();

    // Queries announce themselves while open.
    void attachDataSet(TQuery *query);
    void detachDataSet(TQuery *query);

Q_SIGNALS:
    void connectionChanged();

private:
    friend class Session;
    void handleClosing(Handle handle);

    Session &m_session;
    QString m_databaseName;
    QStringList m_params;
    Handle m_handle = nullptr;
    bool m_ownsHandle = false;
    QList<TQuery *> m_dataSets;
};

} // namespace db

#pragma once

#include "db/gateway.h"
#include "db/session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A small host database for the module's tests: the session table, the
// company table, the role and the routines the module calls. The routines
// write what they were called with into TESTE_CHAMADA, in call order.
class HostDatabase
{
public:
    static const QString kUser;
    static const QString kPassword;
    static const QString kRolePassword;

    HostDatabase();
    ~HostDatabase();

    QString path() const { return m_path; }
    QString dir() const { return m_dir.path(); }
    QStringList loginParams() const;

    // A handle in the default session, as the host holds it.
    db::Handle hostHandle() const { return m_handle; }
    db::ResultSet query(const QString &sql, const std::vector<db::BindValue> &binds = {}) const;
    void exec(const QString &sql, const std::vector<db::BindValue> &binds = {}) const;

    void addSessionRow(const QString &name, const QVariant &value, double order) const;
    // name of every row of the session table, in n_value order.
    QStringList sessionRowNames() const;
    // Calls recorded by the routines: "STEP=value".
    QStringList calls() const;
    void clearCalls() const;

    // Writes the module's settings file (mode 600) and points
    // KEVRA_MODULE_SETTINGS at it.
    void writeModuleSettings(const QString &rolePassword = kRolePassword, const QString &extra = QString()) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::Handle m_handle = nullptr;
};

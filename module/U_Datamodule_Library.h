#pragma once

#include "ModuleSettings.h"

#include "db/session.h"

#include <QObject>
#include <QString>

namespace db {
class TDatabase;
class TQuery;
}

// The module's one database connection and its translation components.
// Every query of the module reaches Database1 through the alias "Data_Base".
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner);
    ~TDataModule_Library() override;

    db::TDatabase *Database1 = nullptr;

    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);

    // Makes Database1 work through the host's handle: closes what is open,
    // adopts the handle, consumes the host's session rows as the new
    // connection parameters and activates the language they name.
    void AdotaSessaoHost(db::Handle handle);

    // Active language of the dispatcher read from a "LANGUAGE" value: 1
    // Portuguese, 2 Spanish, 3 English; 1 when empty or not one of these.
    static int IdiomaDoParametro(const QString &valor);

    // Raises the reason why the settings file was refused while the
    // connection would still log in with the default parameters.
    void VerificaConfiguracao() const;

private:
    void DataModuleCreate();
    void Database1AfterConnect(db::TDatabase &Sender);
    static void ExecutaSetEmpresa(db::TQuery &query, double codigo_empresa);

    ModuleSettings m_configuracao;
    bool m_parametrosPadrao = true;
};

extern TDataModule_Library *DataModule_Library;

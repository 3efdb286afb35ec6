#pragma once

#include "ModuleSettings.h"

#include "db/session.h"

#include <QObject>
#include <QString>

namespace db {
class TDatabase;
class TQuery;
} // namespace db

namespace i18n {
class LanguageDispatcher;
class Localizer;
} // namespace i18n

// The module's one database connection and its translation components.
// Every query of the module reaches Database1 through the alias "Data_Base".
class TDataModule_Library : public QObject
{
    Q_OBJECT
public:
    explicit TDataModule_Library(QObject *owner);
    ~TDataModule_Library() override;

    db::TDatabase *Database1 = nullptr;
    // Languages of the screens: 1 "Portuguese", 2 "Spanish", 3 "English".
    i18n::LanguageDispatcher *siLangDispatcher_Main = nullptr;
    // Texts of the grid and combo controls from "traducaodevexpress.ini".
    i18n::Localizer *cxLocalizer = nullptr;

    // Sets the session's current company.
    void SetEmpresa(double codigo_empresa);

    // Makes Database1 work through the host's handle: closes what is open,
    // adopts the handle, consumes the host's session rows as the new
    // connection parameters and activates the language they name.
    void AdotaSessaoHost(db::Handle handle);

    // Loads "traducaodevexpress.ini" from the folder, if it is there, and
    // activates the localizer with the language at position 1 of the file. A
    // file that cannot be read goes to the application's error display and
    // leaves the localizer inactive.
    void CarregaTraducoes(const QString &pasta);
    // The folder of the running program (the host's, not the module's).
    static QString PastaDoPrograma();

    // Raises the reason why the settings file was refused while the
    // connection would still log in with the default parameters.
    void VerificaConfiguracao() const;

    const ModuleSettings &configuracao() const { return m_configuracao; }

private:
    void DataModuleCreate();
    void Database1AfterConnect(db::TDatabase &Sender);
    static void ExecutaSetEmpresa(db::TQuery &query, double codigo_empresa);

    ModuleSettings m_configuracao;
    bool m_parametrosPadrao = true;
};

extern TDataModule_Library *DataModule_Library;

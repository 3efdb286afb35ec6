#include "U_Datamodule_Library.h"

#include "C_Print_Form5.h"

#include "U_KEVRA.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/exceptionhandler.h"
#include "core/programlocale.h"
#include "db/database.h"
#include "db/query.h"
#include "i18n/languagedispatcher.h"
#include "i18n/localizer.h"
#include "ui/application.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <QRegularExpression>

TDataModule_Library *DataModule_Library = nullptr;

namespace {

const char kRole[] = "KEVRA_USER";

QStringList linhasDoTexto(const QString &texto)
{
    static const QRegularExpression quebra(QStringLiteral("\r\n|\n|\r"));
    QStringList linhas = texto.split(quebra);
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

} // namespace

TDataModule_Library::TDataModule_Library(QObject *owner)
    : QObject(owner)
    , m_configuracao(ModuleSettings::load())
{
    setObjectName(QStringLiteral("DataModule_Library"));

    Database1 = new db::TDatabase(this, db::Session::defaultSession());
    Database1->setObjectName(QStringLiteral("Database1"));
    Database1->setDatabaseName(QStringLiteral("Data_Base"));
    Database1->setParams(m_configuracao.connectionParams());
    Database1->afterConnect = [this](db::TDatabase &sender) { Database1AfterConnect(sender); };

    siLangDispatcher_Main = new i18n::LanguageDispatcher(this);
    siLangDispatcher_Main->setObjectName(QStringLiteral("siLangDispatcher_Main"));
    siLangDispatcher_Main->setActiveLanguage(i18n::LanguageDispatcher::Portuguese);
    // Report forms created from now on follow this dispatcher's language.
    TF_Print_Form5::setDispatcherIdiomas(siLangDispatcher_Main);

    cxLocalizer = new i18n::Localizer(this);
    cxLocalizer->setObjectName(QStringLiteral("cxLocalizer"));

    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library()
{
    // The host's connection stays the host's: drop an adopted handle, close
    // only a connection opened here.
    if (Database1->connected() && !Database1->ownsHandle())
        Database1->setHandle(nullptr);
    Database1->close();
}

void TDataModule_Library::DataModuleCreate()
{
    CarregaTraducoes(PastaDoPrograma());
}

QString TDataModule_Library::PastaDoPrograma()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).absolutePath();
}

void TDataModule_Library::CarregaTraducoes(const QString &pasta)
{
    try {
        cxLocalizer->activateFromFolder(pasta, 1);
    } catch (...) {
        cxLocalizer->setActive(false);
        if (ui::Application *app = ui::Application::instance())
            app->handleException(this, std::current_exception());
        else
            core::handleException(std::current_exception());
    }
}

void TDataModule_Library::VerificaConfiguracao() const
{
    if (m_parametrosPadrao && !Database1->connected() && !m_configuracao.error().isEmpty())
        throw core::Exception(m_configuracao.error());
}

void TDataModule_Library::Database1AfterConnect(db::TDatabase &Sender)
{
    const QString senhaPapel = m_configuracao.rolePassword();

    db::TQuery query(nullptr, Sender.session());
    query.setDatabaseName(Sender.databaseName());

    // SET ROLE takes no bind variables: the password, checked to be upper-case
    // letters and digits only, goes into the text, quoted since it may begin
    // with a digit.
    query.sql().add(QStringLiteral("SET ROLE %1 IDENTIFIED BY \"%2\"").arg(QLatin1String(kRole), senhaPapel));
    try {
        query.execSQL();
    } catch (...) {
        query.sql().clear();
        throw;
    }
    query.sql().clear();

    query.sql().add(QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
    query.execSQL();

    double empresa = 1;
    if (!core::tryStrToFloat(Sender.paramValue(QStringLiteral("DEFAULT COMPANY")), empresa))
        empresa = 1;
    ExecutaSetEmpresa(query, empresa);
}

void TDataModule_Library::ExecutaSetEmpresa(db::TQuery &query, double codigo_empresa)
{
    query.sql().clear();
    query.sql().add(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"));
    query.paramByName(QStringLiteral("empresa")).setAsFloat(codigo_empresa);
    query.execSQL();
}

void TDataModule_Library::SetEmpresa(double codigo_empresa)
{
    db::TQuery query(nullptr, Database1->session());
    query.setDatabaseName(Database1->databaseName());
    ExecutaSetEmpresa(query, codigo_empresa);
}

void TDataModule_Library::AdotaSessaoHost(db::Handle handle)
{
    // 1. Nothing of the module stays open on the connection.
    Database1->closeDataSets();
    Database1->close();

    // 2. Adopt (a handle of another session is refused here). Without a
    // handle the rows are read on a connection opened by itself.
    if (!handle)
        VerificaConfiguracao();
    Database1->setHandle(handle);

    // 3. The host's session rows, consumed.
    const QString texto = LeParametrosSessao();

    // 4. Let go of the handle without closing it; a connection of our own
    // is closed, so the list below is never swapped under an open one.
    if (handle)
        Database1->setHandle(nullptr);
    else
        Database1->close();

    // 5. The host's parameters replace the whole list.
    Database1->setParams(linhasDoTexto(texto));
    m_parametrosPadrao = false;

    // 6. Adopt again.
    Database1->setHandle(handle);

    // 7. The user's language.
    const int idioma = i18n::LanguageDispatcher::languageFromText(Database1->paramValue(QStringLiteral("LANGUAGE")));
    siLangDispatcher_Main->setActiveLanguage(idioma);
    // Numbers, dates and Qt's own dialogs follow the user's language, not
    // the machine's locale.
    core::setProgramLocale(i18n::LanguageDispatcher::localeOf(idioma));
}

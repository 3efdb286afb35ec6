// The parts of the module frame a host never reaches directly: the clock
// comparison, the shared routines of U_KEVRA, the data module.
#include "HostDatabase.h"

#include "Modulo.h"
#include "U_Datamodule_Library.h"
#include "U_KEVRA.h"

#include "core/convert.h"
#include "core/datetime.h"
#include "core/errors.h"
#include "core/formatsettings.h"
#include "db/catalog.h"
#include "db/database.h"
#include "i18n/languagedispatcher.h"
#include "i18n/localizer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr double kMinuto = 1.0 / 1440.0;

TEST(ClockCheckTest, BoundsAreStrictAtAnEighthOfADay)
{
    const core::DateTime servidor = core::encodeDateTime(2026, 3, 5, 12, 0, 0);
    struct Case
    {
        core::DateTime local;
        bool divergente;
    };
    const Case cases[] = {
        {servidor, false},
        {servidor - 0.125, false},                          // exactly 3 h behind
        {servidor + 0.125, false},                          // exactly 3 h ahead
        {core::encodeDateTime(2026, 3, 5, 9, 0, 0), false}, // the same, as a clock reads it
        {core::encodeDateTime(2026, 3, 5, 15, 0, 0), false},
        {core::encodeDateTime(2026, 3, 5, 8, 59, 59), true}, // one second beyond
        {core::encodeDateTime(2026, 3, 5, 15, 0, 1), true},
        {servidor - 179 * kMinuto, false},
        {servidor + 179 * kMinuto, false},
        {servidor - 181 * kMinuto, true},
        {servidor + 181 * kMinuto, true},
        {servidor + 1, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(modulo::relogioDivergente(c.local, servidor), c.divergente) << (c.local - servidor) * 1440;
}

TEST(FormatSettingsTest, SeparatorsFollowTheUserLocale)
{
    struct Case
    {
        const char *lcAll, *lcNumeric, *lang;
        QChar decimal;
    };
    const Case cases[] = {
        {"pt_BR.UTF-8", "en_US.UTF-8", "en_US.UTF-8", QLatin1Char(',')},
        {"", "pt_BR.UTF-8", "en_US.UTF-8", QLatin1Char(',')},
        {"", "en_US.UTF-8", "pt_BR.UTF-8", QLatin1Char('.')},
        {"", "", "pt_BR.UTF-8", QLatin1Char(',')},
        {"C", "", "pt_BR.UTF-8", QLatin1Char('.')},
    };
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_NUMERIC"), qgetenv("LANG")};
    for (const Case &c : cases) {
        qputenv("LC_ALL", c.lcAll);
        qputenv("LC_NUMERIC", c.lcNumeric);
        qputenv("LANG", c.lang);
        const core::FormatSettings settings = core::FormatSettings::fromUserLocale();
        EXPECT_EQ(settings.decimalSeparator, c.decimal) << c.lcAll << '/' << c.lcNumeric << '/' << c.lang;
        EXPECT_EQ(settings.shortDateFormat, QStringLiteral("dd/mm/yyyy"));
    }
    qputenv("LC_ALL", saved[0]);
    qputenv("LC_NUMERIC", saved[1]);
    qputenv("LANG", saved[2]);

    const core::FormatSettings brasil = core::FormatSettings::fromUserLocale();
    EXPECT_EQ(core::strToFloat(QStringLiteral("1234,5"), brasil), 1234.5);
    try {
        core::strToFloat(QStringLiteral("12a"), brasil);
        ADD_FAILURE() << "no conversion error";
    } catch (const core::ConversionError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("12a")));
    }
}

TEST(MaiusculasAsciiTest, OnlyAsciiLettersChangeCase)
{
    EXPECT_EQ(MaiusculasAscii(QStringLiteral("Frigorífico São João do Açude ltda.")),
              QStringLiteral("FRIGORíFICO SãO JOãO DO AçUDE LTDA."));
    EXPECT_EQ(MaiusculasAscii(QString()), QString());
}

TEST(NomeEmpresaTest, NoCompanyNeedsNoDatabase)
{
    // No connection "Data_Base" exists here: a statement would fail.
    ASSERT_EQ(db::TDatabase::find(QStringLiteral("Data_Base")), nullptr);
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-3), QStringLiteral("<Todas>"));
    EXPECT_THROW(NomeEmpresa(1), core::Exception);
}

class DataModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.writeModuleSettings();
        host.exec(QStringLiteral("insert into kevra_fis.empresa (codigo_empresa, razao_social) "
                                 "values (1, 'Frigorífico Açougue São João ltda')"));
        host.exec(QStringLiteral("insert into kevra_fis.empresa (codigo_empresa, razao_social) values (2, null)"));
        dataModule = std::make_unique<TDataModule_Library>(nullptr);
        DataModule_Library = dataModule.get();
    }

    void TearDown() override
    {
        DataModule_Library = nullptr;
        dataModule.reset();
    }

    HostDatabase host;
    std::unique_ptr<TDataModule_Library> dataModule;
};

TEST_F(DataModuleTest, ConnectionIsTheAliasDataBase)
{
    EXPECT_EQ(db::TDatabase::find(QStringLiteral("data_BASE")), dataModule->Database1);
    EXPECT_EQ(dataModule->Database1->objectName(), QStringLiteral("Database1"));
    EXPECT_FALSE(dataModule->Database1->connected());
    EXPECT_EQ(dataModule->Database1->paramValue(QStringLiteral("SERVER NAME")), host.path());
    EXPECT_EQ(dataModule->Database1->paramValue(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
}

TEST_F(DataModuleTest, CompanyRoutines)
{
    dataModule->AdotaSessaoHost(host.hostHandle());
    EXPECT_EQ(EmpresaAtual(), QVariant(0)) << "no company in the session";
    EXPECT_EQ(NomeEmpresa(EmpresaAtual().toDouble()), QStringLiteral("<Todas>"));

    dataModule->SetEmpresa(1);
    EXPECT_EQ(EmpresaAtual(), QVariant(1));
    EXPECT_EQ(NomeEmpresa(EmpresaAtual().toDouble()), QStringLiteral("FRIGORíFICO AçOUGUE SãO JOãO LTDA"));
    EXPECT_EQ(NomeEmpresa(2), QString()) << "null name";
    EXPECT_EQ(NomeEmpresa(99), QString()) << "no such company";
    EXPECT_EQ(host.calls(), QStringList {QStringLiteral("EMPRESA=1")});
}

TEST_F(DataModuleTest, ServerTimeIsTheServersClock)
{
    dataModule->AdotaSessaoHost(host.hostHandle());
    db::setServerClockOffset(host.hostHandle(), 2.5);
    const double difference = DataServidor() - core::now();
    EXPECT_NEAR(difference, 2.5, 5.0 / 86400.0);
}

TEST_F(DataModuleTest, SessionParameterTextHasALineBreakAfterEachLine)
{
    host.addSessionRow(QStringLiteral("*BDE*B"), QStringLiteral("2"), 2);
    host.addSessionRow(QStringLiteral("*BDE*A"), QStringLiteral("um=1"), 1);
    dataModule->Database1->setHandle(host.hostHandle());
    EXPECT_EQ(LeParametrosSessao(), QStringLiteral("A=um=1\r\nB=2\r\n"));
    EXPECT_EQ(LeParametrosSessao(), QString());
}

TEST_F(DataModuleTest, FailedReadLeavesTheAdoptedConnectionAndTheOldParameters)
{
    const QStringList defaults = dataModule->Database1->params();
    host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    db::executeNative(host.hostHandle(), QStringLiteral("ALTER TABLE KEVRA__KEVRA_SESSION RENAME TO SESSAO_GUARDADA"));
    EXPECT_THROW(dataModule->AdotaSessaoHost(host.hostHandle()), core::Exception);
    EXPECT_EQ(dataModule->Database1->handle(), host.hostHandle());
    EXPECT_EQ(dataModule->Database1->params(), defaults);
}

TEST_F(DataModuleTest, LanguageFollowsTheSessionParameter)
{
    const std::pair<QVariant, int> cases[] = {
        {QStringLiteral("2"), 2},
        {QStringLiteral("3"), 3},
        {QStringLiteral("1"), 1},
        {QStringLiteral("2"), 2},
        {QStringLiteral("espanhol"), 1},
        {QStringLiteral("2"), 2},
        {QVariant(), 1},
        {QStringLiteral("4"), 1},
    };
    EXPECT_EQ(dataModule->siLangDispatcher_Main->activeLanguage(), 1);
    for (const auto &[valor, idioma] : cases) {
        if (valor.isValid())
            host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), valor, 1);
        dataModule->AdotaSessaoHost(host.hostHandle());
        EXPECT_EQ(dataModule->siLangDispatcher_Main->activeLanguage(), idioma) << valor.toString().toStdString();
    }
}

TEST_F(DataModuleTest, TranslationFileSelectsTheLanguageAtPositionOne)
{
    QTemporaryDir pasta;
    dataModule->CarregaTraducoes(pasta.path());
    EXPECT_FALSE(dataModule->cxLocalizer->isActive()) << "no file: built-in texts";

    QFile arquivo(pasta.filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("[Languages]\nEnglish=English\nPortuguese=Portugues\n[Portuguese]\nGridNoDataText=<Nada>\n");
    arquivo.close();
    dataModule->CarregaTraducoes(pasta.path());
    EXPECT_TRUE(dataModule->cxLocalizer->isActive());
    EXPECT_EQ(dataModule->cxLocalizer->language(), QStringLiteral("Portuguese"));
    EXPECT_EQ(dataModule->cxLocalizer->text(QStringLiteral("GridNoDataText"), QStringLiteral("x")), QStringLiteral("<Nada>"));
}

TEST_F(DataModuleTest, UnreadableTranslationFileLeavesTheLocalizerInactive)
{
    QTemporaryDir pasta;
    QFile arquivo(pasta.filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write("isto nao e uma linha valida\n");
    arquivo.close();
    EXPECT_NO_THROW(dataModule->CarregaTraducoes(pasta.path()));
    EXPECT_FALSE(dataModule->cxLocalizer->isActive());
}

TEST_F(DataModuleTest, FreeingTheDataModuleLeavesTheHostHandleOpen)
{
    dataModule->AdotaSessaoHost(host.hostHandle());
    DataModule_Library = nullptr;
    dataModule.reset();
    EXPECT_NO_THROW(host.query(QStringLiteral("select 1 from dual")));
}

} // namespace

/*
 * Exercises the reading of INI settings from files written into a temporary directory. The first
 * tests load ModuleSettings and look at its three outputs: error() keeps a load failure as text,
 * connectionParams() gives the merged list, and rolePassword() throws when there is nothing
 * usable. Two parameterised suites then run one table of readers through several byte layouts and
 * against a FIFO, choosing readers by index. The closing test covers the report options, where
 * environment variables take precedence over the file.
 */
#include "ModuleSettings.h"

#include "core/errors.h"
#include "core/rolepassword.h"
#include "host/hostsettings.h"
#include "i18n/localizer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The 26 letters and three digits make 29 characters, the length a role password must have.
const QString kSenha = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

class ModuleSettingsTest : public ::testing::Test
{
protected:
    // Each call overwrites the same path, so a test has one settings file at a time. The default
    // mode is 0600 because the loader refuses files open to group or others; chmod sets it
    // exactly, whatever the umask is.
    QString write(const QByteArray &content, mode_t mode = 0600)
    {
        const QString path = dir.filePath(QStringLiteral("sumario_inventario.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }

    // Gives an empty string when rolePassword() does not throw, so a check that the message
    // contains something fails in that case too.
    static QString messageOf(const ModuleSettings &settings)
    {
        try {
            settings.rolePassword();
        } catch (const core::Exception &e) {
            return e.message();
        }
        return QString();
    }

    QTemporaryDir dir;
};

TEST_F(ModuleSettingsTest, DefaultsKeepTheirOrderAndTheFileOverridesThem)
{
    // Covers what a line may look like: a comment, blanks around the equals sign, and a key in
    // lower case.
    const QString path = write("# comentario\n[Conexao]\nSERVER NAME = /srv/host.db\nuser name=operador\n"
                               "PASSWORD=segredo\nDEFAULT COMPANY=7\nEXTRA=sim\n[Papel]\nKEVRA_USER=" +
                               kSenha.toLatin1() + "\n");
    const ModuleSettings settings = ModuleSettings::load(path, true);
    ASSERT_TRUE(settings.error().isEmpty()) << settings.error().toStdString();
    const QStringList params = settings.connectionParams();
    // 21 defaults plus EXTRA, which has no default and therefore goes to the end. A key that has a
    // default keeps the default's position.
    ASSERT_EQ(params.size(), 22);
    EXPECT_EQ(params.at(0), QStringLiteral("SERVER NAME=/srv/host.db"));
    // The value replaces the default in place, but the name is kept as the file spells it, so code
    // that searches the list must ignore case.
    EXPECT_EQ(params.at(1), QStringLiteral("user name=operador"));
    EXPECT_EQ(params.at(2), QStringLiteral("PASSWORD=segredo"));
    EXPECT_EQ(params.at(3), QStringLiteral("NET PROTOCOL=TNS"));
    EXPECT_EQ(params.at(8), QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"));
    EXPECT_EQ(params.at(20), QStringLiteral("DEFAULT COMPANY=7"));
    EXPECT_EQ(params.at(21), QStringLiteral("EXTRA=sim"));
    EXPECT_EQ(settings.rolePassword(), kSenha);
}

TEST_F(ModuleSettingsTest, MissingFileAtTheDefaultPlaceGivesTheDefaults)
{
    // With false as second argument a missing file is no error.
    const ModuleSettings settings = ModuleSettings::load(dir.filePath(QStringLiteral("nada.ini")), false);
    EXPECT_TRUE(settings.error().isEmpty());
    const QStringList params = settings.connectionParams();
    ASSERT_EQ(params.size(), 21);
    EXPECT_EQ(params.first(), QStringLiteral("SERVER NAME="));
    EXPECT_EQ(params.last(), QStringLiteral("DEFAULT COMPANY=1"));
    // The role password has no default, so asking for it fails even though the load itself
    // reported nothing.
    EXPECT_TRUE(messageOf(settings).contains(QStringLiteral("não está configurada")));
}

TEST_F(ModuleSettingsTest, MissingFileNamedByTheEnvironmentIsAnError)
{
    // The same missing file with true, as for a path someone chose: now it is an error, and the
    // text names the file.
    const ModuleSettings settings = ModuleSettings::load(dir.filePath(QStringLiteral("nada.ini")), true);
    EXPECT_TRUE(settings.error().contains(QStringLiteral("nada.ini")));
}

TEST_F(ModuleSettingsTest, FileOpenToGroupOrOthersIsRefused)
{
    // Group read, others read, group write, and read for both: any one of these bits is enough for
    // a refusal.
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0620), mode_t(0644)}) {
        const QString path = write("[Conexao]\nSERVER NAME=/srv/host.db\n[Papel]\nKEVRA_USER=" + kSenha.toLatin1() + "\n",
                                   mode);
        const ModuleSettings settings = ModuleSettings::load(path, true);
        // The mode is printed in decimal on failure: 0640 appears as 416.
        EXPECT_TRUE(settings.error().contains(QStringLiteral("chmod 600"))) << mode;
        // Nothing of a refused file is used.
        EXPECT_EQ(settings.connectionParams().first(), QStringLiteral("SERVER NAME="));
        // The load error comes back through rolePassword(), so a caller that never looked at
        // error() still learns the path.
        const QString message = messageOf(settings);
        EXPECT_TRUE(message.contains(path));
        EXPECT_FALSE(message.contains(kSenha));
    }
}

TEST_F(ModuleSettingsTest, SymbolicLinkIsRefused)
{
    // The target is acceptable by itself, with mode 0600 and a valid password, so the link is the
    // sole ground for refusal.
    const QString target = write("[Papel]\nKEVRA_USER=" + kSenha.toLatin1() + "\n");
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(ModuleSettings::load(link, true).error().isEmpty());
}

TEST_F(ModuleSettingsTest, RolePasswordFormatIsCheckedWithoutShowingIt)
{
    // Each sample breaks one rule. From the third on they are 29 characters long, so length does
    // not hide the character check; the last one is 29 characters but 30 bytes in UTF-8.
    const QList<QByteArray> invalid = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01",         // 28
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",       // 30
        "abcdefghijklmnopqrstuvwxyz012",        // lower case
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01'",        // quote
        "ABCDEFGHIJKLMN PQRSTUVWXYZ012",        // blank
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01\xc3\x87", // Ç
    };
    for (const QByteArray &password : invalid) {
        const ModuleSettings settings = ModuleSettings::load(write("[Papel]\nKEVRA_USER=" + password + "\n"), true);
        const QString message = messageOf(settings);
        EXPECT_TRUE(message.contains(QStringLiteral("inválida"))) << password.constData();
        // Decoded from UTF-8 first, so that the sample with Ç is compared as the text a message
        // would hold.
        EXPECT_FALSE(message.contains(QString::fromUtf8(password))) << password.constData();
    }
    EXPECT_TRUE(core::isValidRolePassword(kSenha));
}

TEST_F(ModuleSettingsTest, MalformedLineIsAnError)
{
    const ModuleSettings settings = ModuleSettings::load(write("[Conexao]\nSERVER NAME\n"), true);
    EXPECT_TRUE(settings.error().contains(QStringLiteral("Linha 2")));
}

// Three sources in order of precedence: the full path in KEVRA_MODULE_SETTINGS, the directory in
// XDG_CONFIG_HOME, and .config under the home directory.
TEST_F(ModuleSettingsTest, PathFollowsTheEnvironment)
{
    qputenv("KEVRA_MODULE_SETTINGS", "/tmp/x/modulo.ini");
    EXPECT_EQ(ModuleSettings::defaultPath(), QStringLiteral("/tmp/x/modulo.ini"));
    // Has to go before the next check, since it would win over XDG_CONFIG_HOME.
    qunsetenv("KEVRA_MODULE_SETTINGS");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(ModuleSettings::defaultPath(), QStringLiteral("/tmp/cfg/kevra/sumario_inventario.ini"));
    // A relative directory is ignored, and the path falls back to the home directory.
    qputenv("XDG_CONFIG_HOME", "relativo");
    EXPECT_EQ(ModuleSettings::defaultPath(), QDir::homePath() + QStringLiteral("/.config/kevra/sumario_inventario.ini"));
    qunsetenv("XDG_CONFIG_HOME");
}

// The three readers of INI files (the host's settings, the module's
// settings, the translation file) read one layout the same way.

struct IniReader
{
    // Becomes part of a test name, so it may hold only letters, digits and underscores.
    const char *name;
    QByteArray content; // a file whose probed value is "operador"
    // Reads the file; the probed value, or core::Exception.
    std::function<QString(const QString &path)> read;
};

// The suites below address these entries by index. Section and key names are written in changing
// case, so a reader passes only if it ignores case.
const IniReader kReaders[] = {
    {"HostSettings", "[conexao]\nuser name=operador\n",
     [](const QString &path) { return host::HostSettings::load(path).login.userName; }},
    {"ModuleSettings", "[CONEXAO]\nUser Name=operador\n",
     [](const QString &path) {
         const ModuleSettings settings = ModuleSettings::load(path, true);
         // ModuleSettings stores its error, while an IniReader has to throw, so the stored text is
         // thrown here.
         if (!settings.error().isEmpty())
             throw core::Exception(settings.error());
         for (const QString &line : settings.connectionParams()) {
             if (line.section(QLatin1Char('='), 0, 0).compare(QLatin1String("USER NAME"), Qt::CaseInsensitive) == 0)
                 return line.section(QLatin1Char('='), 1);
         }
         return QString();
     }},
    {"Localizer", "[languages]\nPortuguese=Português\n[PORTUGUESE]\ngridnodatatext=operador\n",
     [](const QString &path) {
         i18n::Localizer localizer;
         localizer.loadFromFile(path);
         localizer.setActive(true);
         // The second argument differs from "operador", so the comparison succeeds only with the
         // text from the file.
         return localizer.text(QStringLiteral("GridNoDataText"), QStringLiteral("<embutido>"));
     }},
};

struct Layout
{
    const char *name;
    // Takes its argument by value: replace() edits in place and must not alter the content in
    // kReaders.
    std::function<QByteArray(QByteArray)> apply;
};

const Layout kLayouts[] = {
    {"Plain", [](QByteArray c) { return c; }},
    {"ByteOrderMark", [](QByteArray c) { return QByteArray("\xEF\xBB\xBF") + c; }},
    {"CrLf", [](QByteArray c) { return c.replace("\n", "\r\n"); }},
    {"ByteOrderMarkAndCrLf", [](QByteArray c) { return QByteArray("\xEF\xBB\xBF") + c.replace("\n", "\r\n"); }},
};

// The first number of the pair picks the reader and the second the layout, giving 3 x 4 = 12
// tests.
class IniReadersTest : public testing::TestWithParam<std::tuple<int, int>>
{
protected:
    const IniReader &reader() const { return kReaders[std::get<0>(GetParam())]; }
    const Layout &layout() const { return kLayouts[std::get<1>(GetParam())]; }

    QTemporaryDir dir;
};

TEST_P(IniReadersTest, ReadOneLayoutAlike)
{
    const QString path = dir.filePath(QStringLiteral("arquivo.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(layout().apply(reader().content));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0600);
    // The exception is caught so that the failure shows its message.
    try {
        EXPECT_EQ(reader().read(path), QStringLiteral("operador"));
    } catch (const core::Exception &e) {
        ADD_FAILURE() << e.message().toStdString();
    }
}

// The upper ends of the ranges are exclusive and have to match the sizes of kReaders and kLayouts;
// an entry added there is not run until they grow. Names join both parts, as in
// ModuleSettingsCrLf.
INSTANTIATE_TEST_SUITE_P(Readers, IniReadersTest, testing::Combine(testing::Range(0, 3), testing::Range(0, 4)),
                         [](const testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(kReaders[std::get<0>(info.param)].name) + kLayouts[std::get<1>(info.param)].name;
                         });

// A FIFO in place of the file is refused at once: the reader never waits for
// a writer that will not come.
class IniReaderFifoTest : public testing::TestWithParam<int>
{
protected:
    const IniReader &reader() const { return kReaders[GetParam()]; }

    QTemporaryDir dir;
};

TEST_P(IniReaderFifoTest, AFifoIsRefusedWithoutWaiting)
{
    const QString path = dir.filePath(QStringLiteral("arquivo.ini"));
    // Mode 0600, so the permission check cannot be what refuses it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Runs in a thread of its own, because an ordinary open of a FIFO for reading blocks until a
    // writer opens it, and the test must be able to give up.
    auto reading = std::async(std::launch::async, [&]() -> QString {
        try {
            reader().read(path);
        } catch (const core::Exception &e) {
            return e.message();
        }
        return QString();
    });
    if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        ADD_FAILURE() << "the reader waits on the FIFO";
        testenv::releaseFifoReader(path); // so that the test ends
        // Needed after the release: a future from std::async blocks in its destructor until the
        // thread is done.
        reading.wait();
    }
    const QString message = reading.get();
    EXPECT_TRUE(message.contains(QStringLiteral("não é um arquivo comum"))) << message.toStdString();
    EXPECT_TRUE(message.contains(path)) << message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Readers, IniReaderFifoTest, testing::Range(0, 3),
                         [](const testing::TestParamInfo<int> &info) { return std::string(kReaders[info.param].name); });

} // namespace

namespace {

// The report options: off without a word about them, read from [Relatorio],
// the environment winning over the file, a wrong value named.
TEST_F(ModuleSettingsTest, ReportOptionsComeFromTheFileAndTheEnvironmentWins)
{
    testenv::ScopedEnvironment env;
    // Cleared first, because a value set on the machine would override the files written below.
    for (const char *name : {"KEVRA_LIMITE_KG", "KEVRA_LIMITE_PCT", "KEVRA_SO_DIFERENCAS", "KEVRA_DUPLICADAS"})
        env.unset(name);
    // Another key in [Relatorio] switches no option on.
    const sumario::Opcoes nada = ModuleSettings::load(write("[Relatorio]\nFABRICANTE=X\n"), true).opcoesRelatorio();
    EXPECT_FALSE(nada.algumaAtiva());

    // The number uses a decimal comma, and yes and no are accepted in either case.
    const QString path = write("[Relatorio]\nLIMITE_KG=2,5\nLIMITE_PCT=10\nSO_DIFERENCAS=sim\nDUPLICADAS=NAO\n");
    sumario::Opcoes opcoes = ModuleSettings::load(path, true).opcoesRelatorio();
    EXPECT_EQ(opcoes.limiteKg, 2.5);
    EXPECT_EQ(opcoes.limitePct, 10.0);
    EXPECT_TRUE(opcoes.soDiferencas);
    EXPECT_FALSE(opcoes.duplicadas);

    env.set("KEVRA_LIMITE_KG", "7.25");
    env.set("KEVRA_DUPLICADAS", "SIM");
    opcoes = ModuleSettings::load(path, true).opcoesRelatorio();
    EXPECT_EQ(opcoes.limiteKg, 7.25);
    // LIMITE_PCT is not set in the environment, so the file's value stays: precedence is decided
    // option by option.
    EXPECT_EQ(opcoes.limitePct, 10.0);
    EXPECT_TRUE(opcoes.duplicadas);

    // Without a file at the default place the environment still counts.
    opcoes = ModuleSettings::load(dir.filePath(QStringLiteral("nada.ini")), false).opcoesRelatorio();
    EXPECT_EQ(opcoes.limiteKg, 7.25);
    // An option given nowhere is absent, which differs from a limit of zero.
    EXPECT_EQ(opcoes.limitePct, std::nullopt);

    const struct
    {
        const char *conteudo;
        const char *nome;
    } ruins[] = {{"[Relatorio]\nLIMITE_PCT=-1\n", "LIMITE_PCT"}, {"[Relatorio]\nSO_DIFERENCAS=talvez\n", "SO_DIFERENCAS"}};
    // With these gone, the wrong values in the files are the only option values left.
    env.unset("KEVRA_LIMITE_KG");
    env.unset("KEVRA_DUPLICADAS");
    for (const auto &ruim : ruins) {
        try {
            // The exception may come from either call; reaching the next line means that the wrong
            // value was accepted.
            ModuleSettings::load(write(ruim.conteudo), true).opcoesRelatorio();
            ADD_FAILURE() << ruim.conteudo;
        } catch (const core::Exception &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(ruim.nome))) << e.message().toStdString();
        }
    }
}

} // namespace

// Where kevra-host looks for its settings, which settings files it accepts,
// and the demo settings it writes for a new user.

#include "host_fixture.h"

#include "host/installpaths.h"
#include "host/settingslocation.h"

#include "core/errors.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets (or, with a null value, removes) environment variables for one test.
class Environment
{
public:
    void set(const char *name, const QString &value)
    {
        if (!m_saved.contains(name))
            m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~Environment()
    {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
            if (it.value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

private:
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

void writeFile(const QString &path, const QByteArray &text, mode_t mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(SettingsLocation, SearchOrder)
{
    if (QFileInfo::exists(host::systemSettingsPath()))
        GTEST_SKIP() << "this machine has a system settings file";
    QTemporaryDir dir;
    const QString named = dir.filePath(QStringLiteral("nomeado.ini"));
    const QString fromEnvironment = dir.filePath(QStringLiteral("ambiente.ini"));
    const QString xdg = dir.filePath(QStringLiteral("config"));
    const QString user = xdg + QStringLiteral("/kevra/kevra.ini");

    Environment environment;
    environment.set("XDG_CONFIG_HOME", xdg);
    environment.set("KEVRA_SETTINGS", QString());
    EXPECT_EQ(host::userSettingsPath(), user);
    EXPECT_EQ(host::findSettingsFile(std::nullopt), QString()) << "nothing anywhere";

    writeFile(user, "[Conexao]\n", 0600);
    const struct
    {
        std::optional<QString> option;
        QString variable;
        QString found;
    } cases[] = {
        {std::nullopt, QString(), user},
        {std::nullopt, fromEnvironment, fromEnvironment}, // named, whether or not it exists
        {named, fromEnvironment, named},
        {named, QString(), named},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.found.toStdString());
        environment.set("KEVRA_SETTINGS", c.variable);
        EXPECT_EQ(host::findSettingsFile(c.option), c.found);
    }

    // Without XDG_CONFIG_HOME, the folder under the home.
    environment.set("XDG_CONFIG_HOME", QString());
    EXPECT_EQ(host::userSettingsPath(), QDir::homePath() + QStringLiteral("/.config/kevra/kevra.ini"));
}

TEST(SettingsLocation, WhichFilesHoldingPasswordsAreAccepted)
{
    const uid_t me = ::geteuid();
    const uid_t someoneElse = me == 4242 ? 4243 : 4242;
    const gid_t plantGroup = 4343; // a group of its own, not root's
    const struct
    {
        const char *what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool accepted;
    } cases[] = {
        {"own file, owner only", me, ::getegid(), S_IFREG | 0600, true},
        {"own file, read only", me, ::getegid(), S_IFREG | 0400, true},
        {"own file, group may read", me, ::getegid(), S_IFREG | 0640, false},
        {"own file, others may read", me, ::getegid(), S_IFREG | 0604, false},
        {"another user's file", someoneElse, ::getegid(), S_IFREG | 0600, false},
        {"root's file, group of its own may read", 0, plantGroup, S_IFREG | 0640, ::geteuid() == 0},
        {"root's file, group may write", 0, plantGroup, S_IFREG | 0660, false},
        {"root's file, others may read", 0, plantGroup, S_IFREG | 0644, false},
        {"root's file, group root", 0, 0, S_IFREG | 0640, false},
        {"not a regular file", me, ::getegid(), S_IFIFO | 0600, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        struct stat info
        {
        };
        info.st_uid = c.owner;
        info.st_gid = c.group;
        info.st_mode = c.mode;
        const QString refusal = host::secretsFileRefusal(info, QStringLiteral("/x/kevra.ini"));
        EXPECT_EQ(refusal.isEmpty(), c.accepted) << refusal.toStdString();
        if (!refusal.isEmpty()) {
            EXPECT_TRUE(refusal.contains(QStringLiteral("/x/kevra.ini")));
        }
    }
}

TEST(SettingsLocation, RootsSystemFileIsAcceptedForTheMembersOfItsGroup)
{
    // The group rule for a user who is not root: a group the process is in.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every system file";
    struct stat info
    {
    };
    info.st_uid = 0;
    info.st_mode = S_IFREG | 0640;
    info.st_gid = ::getegid() == 0 ? 4343 : ::getegid();
    EXPECT_EQ(host::secretsFileRefusal(info, QStringLiteral("f")).isEmpty(), ::getegid() != 0);
    info.st_gid = 65000; // a group the user is not in
    EXPECT_FALSE(host::secretsFileRefusal(info, QStringLiteral("f")).isEmpty());
}

TEST(SettingsLocation, DemoSettingsAreWrittenOwnerOnlyAndNeverReplaceAFile)
{
    QTemporaryDir dir;
    Environment environment;
    environment.set("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("cfg")));
    const QString source = dir.filePath(QStringLiteral("modelo.ini"));
    writeFile(source, "[Conexao]\nUSER NAME=ESTOQUE\n", 0644);

    const mode_t mask = ::umask(0); // a permissive umask changes nothing
    const bool wrote = host::installDemoSettings(source);
    ::umask(mask);
    ASSERT_TRUE(wrote);
    const QString target = host::userSettingsPath();
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode_t(0600));
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("[Conexao]\nUSER NAME=ESTOQUE\n"));
    EXPECT_EQ(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList {QStringLiteral("kevra.ini")})
        << "no temporary file left";

    writeFile(target, "meu\n", 0600);
    EXPECT_FALSE(host::installDemoSettings(source));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("meu\n"));

    QFile::remove(target);
    EXPECT_THROW(host::installDemoSettings(dir.filePath(QStringLiteral("nada.ini"))), core::Exception)
        << "a missing template is an error, not an empty file";
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST(InstallPaths, ModuleIsNamedByTheEnvironment)
{
    Environment environment;
    environment.set("KEVRA_MODULE", QStringLiteral("/opt/outro/libmodulo.so"));
    EXPECT_EQ(host::defaultModulePath(), QStringLiteral("/opt/outro/libmodulo.so"));
    environment.set("KEVRA_MODULE", QString());
    EXPECT_TRUE(host::defaultModulePath().endsWith(QStringLiteral("/libsumario_inventario.so")));
    EXPECT_FALSE(host::programVersion().isEmpty());
}

} // namespace

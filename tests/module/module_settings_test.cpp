#include "ModuleSettings.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kSenha = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012");

class ModuleSettingsTest : public ::testing::Test
{
protected:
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
    const QString path = write("# comentario\n[Conexao]\nSERVER NAME = /srv/host.db\nuser name=operador\n"
                               "PASSWORD=segredo\nDEFAULT COMPANY=7\nEXTRA=sim\n[Papel]\nKEVRA_USER="
                               + kSenha.toLatin1() + "\n");
    const ModuleSettings settings = ModuleSettings::load(path, true);
    ASSERT_TRUE(settings.error().isEmpty()) << settings.error().toStdString();
    const QStringList params = settings.connectionParams();
    ASSERT_EQ(params.size(), 22);
    EXPECT_EQ(params.at(0), QStringLiteral("SERVER NAME=/srv/host.db"));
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
    const ModuleSettings settings = ModuleSettings::load(dir.filePath(QStringLiteral("nada.ini")), false);
    EXPECT_TRUE(settings.error().isEmpty());
    const QStringList params = settings.connectionParams();
    ASSERT_EQ(params.size(), 21);
    EXPECT_EQ(params.first(), QStringLiteral("SERVER NAME="));
    EXPECT_EQ(params.last(), QStringLiteral("DEFAULT COMPANY=1"));
    EXPECT_TRUE(messageOf(settings).contains(QStringLiteral("não está configurada")));
}

TEST_F(ModuleSettingsTest, MissingFileNamedByTheEnvironmentIsAnError)
{
    const ModuleSettings settings = ModuleSettings::load(dir.filePath(QStringLiteral("nada.ini")), true);
    EXPECT_TRUE(settings.error().contains(QStringLiteral("nada.ini")));
}

TEST_F(ModuleSettingsTest, FileOpenToGroupOrOthersIsRefused)
{
    for (const mode_t mode : {mode_t(0640), mode_t(0604), mode_t(0620), mode_t(0644)}) {
        const QString path = write("[Conexao]\nSERVER NAME=/srv/host.db\n[Papel]\nKEVRA_USER=" + kSenha.toLatin1() + "\n",
                                   mode);
        const ModuleSettings settings = ModuleSettings::load(path, true);
        EXPECT_TRUE(settings.error().contains(QStringLiteral("chmod 600"))) << mode;
        // Nothing of a refused file is used.
        EXPECT_EQ(settings.connectionParams().first(), QStringLiteral("SERVER NAME="));
        const QString message = messageOf(settings);
        EXPECT_TRUE(message.contains(path));
        EXPECT_FALSE(message.contains(kSenha));
    }
}

TEST_F(ModuleSettingsTest, SymbolicLinkIsRefused)
{
    const QString target = write("[Papel]\nKEVRA_USER=" + kSenha.toLatin1() + "\n");
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(ModuleSettings::load(link, true).error().isEmpty());
}

TEST_F(ModuleSettingsTest, RolePasswordFormatIsCheckedWithoutShowingIt)
{
    const QList<QByteArray> invalid = {
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01",    // 28
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",  // 30
        "abcdefghijklmnopqrstuvwxyz012",   // lower case
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01'",   // quote
        "ABCDEFGHIJKLMN PQRSTUVWXYZ012",   // blank
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ01\xc3\x87", // Ç
    };
    for (const QByteArray &password : invalid) {
        const ModuleSettings settings = ModuleSettings::load(write("[Papel]\nKEVRA_USER=" + password + "\n"), true);
        const QString message = messageOf(settings);
        EXPECT_TRUE(message.contains(QStringLiteral("inválida"))) << password.constData();
        EXPECT_FALSE(message.contains(QString::fromUtf8(password))) << password.constData();
    }
    EXPECT_TRUE(ModuleSettings::isValidRolePassword(kSenha));
}

TEST_F(ModuleSettingsTest, MalformedLineIsAnError)
{
    const ModuleSettings settings = ModuleSettings::load(write("[Conexao]\nSERVER NAME\n"), true);
    EXPECT_TRUE(settings.error().contains(QStringLiteral("Linha 2")));
}

TEST_F(ModuleSettingsTest, PathFollowsTheEnvironment)
{
    qputenv("KEVRA_MODULE_SETTINGS", "/tmp/x/modulo.ini");
    EXPECT_EQ(ModuleSettings::defaultPath(), QStringLiteral("/tmp/x/modulo.ini"));
    qunsetenv("KEVRA_MODULE_SETTINGS");
    qputenv("XDG_CONFIG_HOME", "/tmp/cfg");
    EXPECT_EQ(ModuleSettings::defaultPath(), QStringLiteral("/tmp/cfg/kevra/sumario_inventario.ini"));
    qputenv("XDG_CONFIG_HOME", "relativo");
    EXPECT_EQ(ModuleSettings::defaultPath(), QDir::homePath() + QStringLiteral("/.config/kevra/sumario_inventario.ini"));
    qunsetenv("XDG_CONFIG_HOME");
}

} // namespace

// A host database shared by a group of clerks, tried with real Unix users:
// two members of one group print from the same SQLite file, a member who
// lacks rights and a user outside the group get a sentence naming the file
// or folder and the group. The users and the group are made for the test
// and removed whatever happens; it needs root (CI runs as root).

#include "hostprogram.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct UserRun
{
    int status = -1;
    QString out;
    QString err;
};

int runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// A group and three users (two in the group, one outside), removed when the
// object goes, also after a failed assertion.
class ThrowawayUsers
{
public:
    ThrowawayUsers()
    {
        const QString suffix = QString::number(QCoreApplication::applicationPid() % 100000);
        group = QStringLiteral("kvg") + suffix;
        members = {QStringLiteral("kvm1u") + suffix, QStringLiteral("kvm2u") + suffix};
        outsider = QStringLiteral("kvou") + suffix;
        m_groupMade = runTool(QStringLiteral("groupadd"), {group}) == 0;
        for (const QString &user : members + QStringList {outsider}) {
            QStringList arguments {QStringLiteral("--no-create-home"), QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin")};
            if (user != outsider)
                arguments << QStringLiteral("--groups") << group;
            if (runTool(QStringLiteral("useradd"), arguments << user) == 0)
                m_usersMade << user;
        }
    }
    ~ThrowawayUsers()
    {
        for (const QString &user : m_usersMade)
            runTool(QStringLiteral("userdel"), {user});
        if (m_groupMade)
            runTool(QStringLiteral("groupdel"), {group});
    }
    bool ready() const { return m_groupMade && m_usersMade.size() == 3; }

    QString group;
    QStringList members;
    QString outsider;

private:
    bool m_groupMade = false;
    QStringList m_usersMade;
};

uid_t uidOf(const QString &user)
{
    const struct passwd *entry = ::getpwnam(user.toLocal8Bit().constData());
    return entry ? entry->pw_uid : uid_t(-1);
}

gid_t gidOf(const QString &group)
{
    const struct group *entry = ::getgrnam(group.toLocal8Bit().constData());
    return entry ? entry->gr_gid : gid_t(-1);
}

struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

class SharedDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "makes throwaway Unix users: needs root (CI runs the tests as root)";
        for (const char *tool : {"useradd", "userdel", "groupadd", "groupdel", "runuser"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")}).isEmpty())
                GTEST_SKIP() << "no " << tool;
        }
        m_users = std::make_unique<ThrowawayUsers>();
        ASSERT_TRUE(m_users->ready()) << "could not make the group and users";
        ASSERT_TRUE(m_base.isValid());
        // Others may pass through to their own folders, nothing more.
        ASSERT_EQ(::chmod(QFile::encodeName(m_base.path()).constData(), 0711), 0);
        QFile demo(testenv::binaryDir() + QStringLiteral("/share/kevra/kevra-demo.ini"));
        ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
        const QByteArray settings = demo.readAll();
        for (const QString &user : m_users->members + QStringList {m_users->outsider}) {
            const QString home = m_base.filePath(user);
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/config/kevra")));
            QFile file(home + QStringLiteral("/config/kevra/kevra.ini"));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(settings);
            file.close();
            for (const QString &path : {home, home + QStringLiteral("/config"), home + QStringLiteral("/config/kevra"), file.fileName()})
                ASSERT_EQ(::chown(QFile::encodeName(path).constData(), uidOf(user), gid_t(-1)), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(file.fileName()).constData(), 0600), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0700), 0);
        }
        // The plant's folder, the first member's; init-db gives it to the group.
        m_folder = m_base.filePath(QStringLiteral("planta"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
        ASSERT_EQ(::chown(QFile::encodeName(m_folder).constData(), uidOf(m_users->members.at(0)), gid_t(-1)), 0);
        m_database = m_folder + QStringLiteral("/planta.db");
    }

    // kevra-host run as user, with the user's own settings, no display.
    UserRun as(const QString &user, const QStringList &arguments)
    {
        const QString home = m_base.filePath(user);
        QProcess process;
        process.start(QStringLiteral("runuser"),
                      QStringList {QStringLiteral("-u"), user, QStringLiteral("--"), QStringLiteral("env"), QStringLiteral("-i"),
                                   QStringLiteral("PATH=/usr/bin:/bin"), QStringLiteral("HOME=") + home,
                                   QStringLiteral("XDG_CONFIG_HOME=") + home + QStringLiteral("/config"), testenv::hostProgram()} +
                          arguments);
        UserRun run;
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "did not finish: " << arguments.join(u' ').toStdString();
            return run;
        }
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    UserRun printAs(const QString &user)
    {
        const QString pdf = m_base.filePath(user) + QStringLiteral("/sumario.pdf");
        QFile::remove(pdf);
        return as(user, {QStringLiteral("print"), m_database, QStringLiteral("--inventario"), QStringLiteral("1"),
                         QStringLiteral("--pdf"), pdf, QStringLiteral("--quiet")});
    }

    std::unique_ptr<ThrowawayUsers> m_users;
    QTemporaryDir m_base;
    QString m_folder;
    QString m_database;
};

TEST_F(SharedDatabase, MembersPrintFromOneFileAndOthersAreToldWhichGroup)
{
    const QString group = m_users->group;
    const gid_t gid = gidOf(group);
    const UserRun created = as(m_users->members.at(0), {QStringLiteral("init-db"), m_database, QStringLiteral("--demo"),
                                                        QStringLiteral("--grupo"), group, QStringLiteral("--quiet")});
    ASSERT_EQ(created.status, 0) << created.err.toStdString();

    // The folder is the group's with the setgid bit; the file the group's, 660.
    const struct stat folder = statOf(m_folder);
    EXPECT_EQ(folder.st_gid, gid);
    EXPECT_EQ(folder.st_mode & 07777, mode_t(02770));
    const struct stat file = statOf(m_database);
    EXPECT_EQ(file.st_uid, uidOf(m_users->members.at(0)));
    EXPECT_EQ(file.st_gid, gid);
    EXPECT_EQ(file.st_mode & 07777, mode_t(0660));

    // Both members print, one after the other, from the one file; the WAL
    // and shared-memory files they leave stay the group's and closed to others.
    for (const QString &member : m_users->members) {
        SCOPED_TRACE(member.toStdString());
        const UserRun printed = printAs(member);
        EXPECT_EQ(printed.status, 0) << printed.err.toStdString();
        EXPECT_TRUE(QFileInfo::exists(m_base.filePath(member) + QStringLiteral("/sumario.pdf")));
        for (const char *suffix : {"-wal", "-shm"}) {
            const QString companion = m_database + QLatin1String(suffix);
            if (!QFileInfo::exists(companion))
                continue;
            EXPECT_EQ(statOf(companion).st_gid, gid) << suffix;
            EXPECT_EQ(statOf(companion).st_mode & 0007, mode_t(0)) << suffix;
        }
    }

    // Outside the group: the folder is closed, and the sentence says whose.
    const UserRun outside = printAs(m_users->outsider);
    EXPECT_EQ(outside.status, 1);
    EXPECT_TRUE(outside.err.contains(m_folder)) << outside.err.toStdString();
    EXPECT_TRUE(outside.err.contains(QStringLiteral("do grupo %1").arg(group))) << outside.err.toStdString();
    EXPECT_TRUE(outside.err.contains(QStringLiteral("não é membro"))) << outside.err.toStdString();
    EXPECT_FALSE(outside.err.contains(QStringLiteral("não encontrado"))) << outside.err.toStdString();

    // A member, once the group has lost the right to write the file.
    ASSERT_EQ(::chmod(QFile::encodeName(m_database).constData(), 0640), 0);
    const UserRun readOnly = printAs(m_users->members.at(1));
    EXPECT_EQ(readOnly.status, 1);
    EXPECT_TRUE(readOnly.err.contains(m_database)) << readOnly.err.toStdString();
    EXPECT_TRUE(readOnly.err.contains(QStringLiteral("o grupo %1 não tem leitura e escrita").arg(group))) << readOnly.err.toStdString();
    EXPECT_TRUE(readOnly.err.contains(QStringLiteral("modo 640"))) << readOnly.err.toStdString();
}

// A system settings file the group may change is refused for that reason,
// not as "another user's"; once only readable by the group (640), the
// members use it.
TEST_F(SharedDatabase, ASystemSettingsFileIsRefusedForTheRealReason)
{
    const UserRun created = as(m_users->members.at(0), {QStringLiteral("init-db"), m_database, QStringLiteral("--demo"),
                                                        QStringLiteral("--grupo"), m_users->group, QStringLiteral("--quiet")});
    ASSERT_EQ(created.status, 0) << created.err.toStdString();
    const QString system = m_base.filePath(QStringLiteral("sistema.ini"));
    ASSERT_TRUE(QFile::copy(m_base.filePath(m_users->members.at(0)) + QStringLiteral("/config/kevra/kevra.ini"), system));
    ASSERT_EQ(::chown(QFile::encodeName(system).constData(), 0, gidOf(m_users->group)), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(system).constData(), 0660), 0);
    const QStringList sql {QStringLiteral("sql"), m_database, QStringLiteral("--settings"), system, QStringLiteral("select 1 um from dual")};
    const UserRun open = as(m_users->members.at(1), sql);
    EXPECT_EQ(open.status, 1);
    EXPECT_TRUE(open.err.contains(QStringLiteral("o grupo %1 pode alterá-lo (modo 660)").arg(m_users->group))) << open.err.toStdString();
    EXPECT_FALSE(open.err.contains(QStringLiteral("outro usuário"))) << open.err.toStdString();

    ASSERT_EQ(::chmod(QFile::encodeName(system).constData(), 0640), 0);
    const UserRun closed = as(m_users->members.at(1), sql);
    EXPECT_EQ(closed.status, 0) << closed.err.toStdString();
}

TEST_F(SharedDatabase, AGroupTheUserIsNotInIsRefused)
{
    const UserRun refused = as(m_users->outsider, {QStringLiteral("init-db"), m_base.filePath(m_users->outsider) + QStringLiteral("/x.db"),
                                                   QStringLiteral("--demo"), QStringLiteral("--grupo"), m_users->group});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("não é membro do grupo %1").arg(m_users->group))) << refused.err.toStdString();
    const UserRun missing = as(m_users->outsider, {QStringLiteral("init-db"), m_base.filePath(m_users->outsider) + QStringLiteral("/x.db"),
                                                   QStringLiteral("--grupo"), QStringLiteral("grupo-que-nao-existe")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("O grupo grupo-que-nao-existe não existe."))) << missing.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_base.filePath(m_users->outsider) + QStringLiteral("/x.db")));
}

} // namespace

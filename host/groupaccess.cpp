/*
 * Gives a database and its folder to a Unix group, and checks before opening that the current user
 * has the rights that SQLite needs. groupForSharing turns a name into the gid that
 * prepareGroupFolder and shareFileWithGroup apply; checkDatabaseAccess changes nothing and only
 * tests. Problems are thrown as core::Exception with a Portuguese sentence, which refusal words
 * for the access checks. No state is kept between calls: ids, modes and memberships are read from
 * the system anew.
 */
#include "groupaccess.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Drops the file type and keeps the permission, setuid, setgid and sticky bits, in octal: 0100660
// gives "660", 042770 gives "2770".
QString modeText(mode_t mode)
{
    return QString::number(mode & 07777, 8);
}

QString errnoText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case EROFS:
        return QStringLiteral("o sistema de arquivos é somente leitura");
    case ENOENT:
        return QStringLiteral("não existe");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Why the user may not use path with the rights asked (R_OK, W_OK, X_OK),
// in a sentence naming the group when its rights are what is missing; empty
// when the rights are there.
QString refusal(const QString &what, const QString &path, const struct stat &info, int rights)
{
    // The kernel's answer decides; the owner, group and mode below only choose the sentence.
    if (::access(native(path).constData(), rights) == 0)
        return QString();
    const QString group = groupName(info.st_gid);
    const QString user = currentUserName();
    // The owner comes first because the kernel applies only the owner bits to the owner: with mode
    // 060 the owner is refused even as a member of the group.
    if (info.st_uid == ::geteuid())
        return QStringLiteral("Sem permissão para usar %1 %2: o dono (%3) não tem os direitos necessários (modo %4).")
            .arg(what, path, user, modeText(info.st_mode));
    if (!isMemberOf(info.st_gid))
        return QStringLiteral("Sem permissão para usar %1 %2, do grupo %3: o usuário %4 não é membro desse grupo "
                              "(peça ao administrador: adduser %4 %3).")
            .arg(what, path, group, user);
    return QStringLiteral("Sem permissão para usar %1 %2: o grupo %3 não tem leitura e escrita (modo %4; um banco "
                          "compartilhado pede modo 660, e a pasta 2770).")
        .arg(what, path, group, modeText(info.st_mode));
}

} // namespace

bool isMemberOf(gid_t group)
{
    // Tested apart because getgroups need not list the effective group.
    if (::getegid() == group)
        return true;
    // A size of 0 only asks how many groups there are. Should the second call fail, got is -1, the
    // loop does not run and the answer is false.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[size_t(i)] == group)
            return true;
    }
    return false;
}

QString groupName(gid_t group)
{
    // The entry lies in static storage that a later lookup may overwrite, so the name is copied
    // into a QString at once.
    const struct group *entry = ::getgrgid(group);
    return entry && entry->gr_name ? QString::fromLocal8Bit(entry->gr_name) : QString::number(group);
}

QString currentUserName()
{
    const struct passwd *entry = ::getpwuid(::geteuid());
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::geteuid());
}

gid_t groupForSharing(const QString &name)
{
    const struct group *entry = ::getgrnam(native(name).constData());
    if (!entry)
        throw core::Exception(QStringLiteral("O grupo %1 não existe.").arg(name));
    const gid_t gid = entry->gr_gid;
    // An ordinary user may give files only to a group of their own, so a later chown would fail;
    // here the sentence can name both user and group.
    if (::geteuid() != 0 && !isMemberOf(gid))
        throw core::Exception(QStringLiteral("O usuário %1 não é membro do grupo %2 e não pode dar o banco a ele.")
                                  .arg(currentUserName(), name));
    return gid;
}

void prepareGroupFolder(const QString &folder, gid_t gid)
{
    const QByteArray path = native(folder);
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0) {
        // Only a missing path is created; another stat error, such as a parent that may not be
        // entered, throws. The second stat reads the owner, group and mode that the new folder
        // really got, for the tests below.
        if (errno != ENOENT || !QDir().mkpath(folder))
            throw core::Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));
        if (::stat(path.constData(), &info) != 0)
            throw core::Exception(QStringLiteral("Não foi possível criar a pasta %1: %2").arg(folder, errnoText(errno)));
    }
    if (!S_ISDIR(info.st_mode))
        throw core::Exception(QStringLiteral("%1 não é uma pasta.").arg(folder));
    const mode_t wanted = S_ISGID | S_IRWXU | S_IRWXG;
    // A folder that is already right is accepted whoever owns it, so a member who is not its owner
    // can pass here too.
    if (info.st_gid == gid && (info.st_mode & 07777) == wanted)
        return;
    if (info.st_uid != ::geteuid() && ::geteuid() != 0)
        throw core::Exception(QStringLiteral("A pasta %1 não é do usuário %2: o dono dela deve dá-la ao grupo %3 "
                                             "(chgrp %3 PASTA; chmod 2770 PASTA).")
                                  .arg(folder, currentUserName(), groupName(gid)));
    // uid_t(-1) leaves the owner as it is. The group is set before the mode because chmod by an
    // ordinary user silently drops the setgid bit while the folder belongs to a group the user is
    // not in.
    if (::chown(path.constData(), uid_t(-1), gid) != 0 || ::chmod(path.constData(), wanted) != 0)
        throw core::Exception(QStringLiteral("Não foi possível dar a pasta %1 ao grupo %2: %3").arg(folder, groupName(gid), errnoText(errno)));
}

void shareFileWithGroup(const QString &file, gid_t gid)
{
    const QByteArray path = native(file);
    struct stat info = {};
    // lstat looks at a symbolic link itself, so the S_ISREG test below refuses it; chown and chmod
    // would follow it to its target.
    if (::lstat(path.constData(), &info) != 0) {
        if (errno == ENOENT)
            return;
        throw core::Exception(QStringLiteral("Não foi possível ler %1: %2").arg(file, errnoText(errno)));
    }
    if (!S_ISREG(info.st_mode))
        throw core::Exception(QStringLiteral("%1 não é um arquivo comum.").arg(file));
    const mode_t wanted = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP;
    if (::chown(path.constData(), uid_t(-1), gid) != 0 || ::chmod(path.constData(), wanted) != 0)
        throw core::Exception(QStringLiteral("Não foi possível dar %1 ao grupo %2: %3").arg(file, groupName(gid), errnoText(errno)));
    // Reads the result back instead of relying on the return codes alone. The calls above keep the
    // owner, so a file of another user ends in this exception even for root, with its group and
    // mode already changed.
    if (::lstat(path.constData(), &info) != 0 || info.st_uid != ::geteuid() || info.st_gid != gid || (info.st_mode & 07777) != wanted)
        throw core::Exception(QStringLiteral("O arquivo %1 não ficou do usuário %2 e do grupo %3 com modo 660.")
                                  .arg(file, currentUserName(), groupName(gid)));
}

void checkDatabaseAccess(const QString &path)
{
    if (::geteuid() == 0)
        return;
    const QString folder = QFileInfo(path).absolutePath();
    struct stat folderInfo = {};
    const bool folderKnown = ::stat(native(folder).constData(), &folderInfo) == 0;
    if (folderKnown) {
        // Entering the folder is enough at this point; write permission matters only when SQLite
        // has files to create there, which is tested last. A folder that stat cannot read skips
        // both tests.
        const QString why = refusal(QStringLiteral("a pasta do banco"), folder, folderInfo, X_OK);
        if (!why.isEmpty())
            throw core::Exception(why);
    }
    struct stat info = {};
    if (::stat(native(path).constData(), &info) != 0)
        return; // the caller says what is missing
    QString why = refusal(QStringLiteral("o banco"), path, info, R_OK | W_OK);
    if (!why.isEmpty())
        throw core::Exception(why);
    bool companionsThere = true;
    for (const char *suffix : {"-wal", "-shm"}) {
        const QString companion = path + QLatin1String(suffix);
        struct stat companionInfo = {};
        // A missing companion is no error, but it makes the folder's write permission necessary.
        // One that exists must be readable and writable like the database itself.
        if (::stat(native(companion).constData(), &companionInfo) != 0) {
            companionsThere = false;
            continue;
        }
        why = refusal(QStringLiteral("o arquivo do banco"), companion, companionInfo, R_OK | W_OK);
        if (!why.isEmpty())
            throw core::Exception(why);
    }
    // SQLite makes the WAL and shared-memory files beside the database.
    if (!companionsThere && folderKnown) {
        // With -wal present and -shm missing, for example, the folder must be writable; with both
        // present, a folder without write permission passes.
        why = refusal(QStringLiteral("a pasta do banco"), folder, folderInfo, W_OK | X_OK);
        if (!why.isEmpty())
            throw core::Exception(why);
    }
}

} // namespace host

/*
 * Chooses the settings file, judges from its owner, group and mode whether it may hold passwords,
 * and installs a first copy from a template. findSettingsFile() only picks a path; the permission
 * rules are in secretsFileRefusal(), which usableSettingsFile() joins with a read test.
 * installDemoSettings() writes to the user's path, which the search tries before the system's.
 */
#include "settingslocation.h"

#include "groupaccess.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace host {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString userSettingsPath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, since the path would then change with the working
    // directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/kevra/kevra.ini");
}

QString systemSettingsPath()
{
    return QStringLiteral("/etc/kevra/kevra.ini");
}

QString findSettingsFile(const std::optional<QString> &named)
{
    if (named)
        return *named;
    const QString fromEnvironment = qEnvironmentVariable("KEVRA_SETTINGS");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    for (const QString &candidate : {userSettingsPath(), systemSettingsPath()}) {
        // exists() follows links and is false for a dangling one; isSymLink() still selects it, so
        // a broken user link does not silently give way to the system's file.
        if (QFileInfo(candidate).exists() || QFileInfo(candidate).isSymLink())
            return candidate;
    }
    return QString();
}

// Returns the first refusal that applies, so the order of the tests decides the message. Type and
// access by others come first and hold for every owner; then the owner decides. For an ordinary
// user, root:kevra with 640 passes for members of kevra, the same file with 660 is refused, and so
// is the user's own file with 640.
QString secretsFileRefusal(const struct stat &info, const QString &path)
{
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("O arquivo de configuração %1 não é um arquivo comum.").arg(path);
    if (info.st_mode & S_IRWXO)
        return QStringLiteral("O arquivo de configuração %1 guarda senhas e pode ser acessado por outros usuários; "
                              "restrinja-o ao dono (chmod 600) ou, num arquivo do sistema, ao grupo (chmod 640).")
            .arg(path);
    const bool mine = info.st_uid == ::geteuid();
    // A root file with mode 600 has no group bits and skips this block: root passes further down,
    // and other users are told to give the file to a group.
    if (info.st_uid == 0 && info.st_gid != 0 && (info.st_mode & S_IRWXG)) {
        // A system file: root's, read by the members of its group.
        if (info.st_mode & (S_IWGRP | S_IXGRP))
            return QStringLiteral("O arquivo de configuração %1 guarda senhas e o grupo %2 pode alterá-lo (modo %3); "
                                  "um arquivo do sistema deve ter modo 640 (chmod 640).")
                .arg(path, groupName(info.st_gid), QString::number(info.st_mode & 07777, 8));
        // Root needs no membership, as group permissions do not limit it.
        if (::geteuid() == 0 || isMemberOf(info.st_gid))
            return QString();
        return QStringLiteral("O arquivo de configuração %1 guarda senhas e só os membros do grupo %2 podem usá-lo; "
                              "o usuário %3 não é membro dele.")
            .arg(path, groupName(info.st_gid), currentUserName());
    }
    if (info.st_uid == 0 && !mine)
        return QStringLiteral("O arquivo de configuração %1 só pode ser lido pelo root; dê-o a um grupo dos usuários "
                              "(chgrp kevra ARQUIVO; chmod 640 ARQUIVO) ou use a configuração do próprio usuário.")
            .arg(path);
    if (!mine)
        return QStringLiteral("O arquivo de configuração %1 guarda senhas e pertence a outro usuário.").arg(path);
    // Root also gets here with a root:root file, so group access to that one is refused too.
    if (info.st_mode & S_IRWXG)
        return QStringLiteral("O arquivo de configuração %1 guarda senhas e pode ser acessado pelo grupo; "
                              "restrinja-o ao dono (chmod 600).")
            .arg(path);
    return QString();
}

bool usableSettingsFile(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && ::access(QFile::encodeName(path).constData(), R_OK) == 0 &&
           secretsFileRefusal(info, path).isEmpty();
}

bool installDemoSettings(const QString &templatePath)
{
    const QString target = userSettingsPath();
    // Spares the work in the usual case; the link() below is what settles a race.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return false;
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw core::Exception(QStringLiteral("Não foi possível ler o modelo da configuração de demonstração %1: %2")
                                  .arg(templatePath, source.errorString()));
    const QByteArray text = source.readAll();
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder))
        throw core::Exception(QStringLiteral("Não foi possível criar a pasta %1.").arg(folder));

    // Written whole to a new owner-only file, then linked under its name:
    // a file that appeared meanwhile (another init-db) is kept.
    const QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.kevra.ini-XXXXXX"));
    // mkstemp() writes the chosen name into its argument, so it needs a modifiable,
    // null-terminated copy.
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        throw core::Exception(QStringLiteral("Não foi possível criar um arquivo em %1: %2").arg(folder, errnoText(errno)));
    bool written = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // write() may take only part of the data, so each round goes on from done. An interrupted call
    // is repeated, and a result of 0 ends the loop as a failure.
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n > 0 ? n : 0;
    }
    // Flushed before the file gets its final name, so that the name does not appear ahead of its
    // contents.
    written = written && ::fsync(fd) == 0;
    // Saved now because close() and unlink() may change errno.
    const int writeError = errno;
    written = ::close(fd) == 0 && written;
    int linkError = 0;
    // link() fails with EEXIST when the name is taken, even by a dangling link, where rename()
    // would replace it.
    const bool linked = written && ::link(name.data(), QFile::encodeName(target).constData()) == 0;
    if (written && !linked)
        linkError = errno;
    ::unlink(name.data());
    if (!written)
        throw core::Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(target, errnoText(writeError)));
    // EEXIST is no error: the other file stays and the result is false.
    if (!linked && linkError != EEXIST)
        throw core::Exception(QStringLiteral("Não foi possível gravar %1: %2").arg(target, errnoText(linkError)));
    return linked;
}

} // namespace host

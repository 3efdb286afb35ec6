#include "password.h"

#include "settingslocation.h"

#include "core/errors.h"

#include <QFile>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace host {

void protectSecretsInMemory()
{
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    struct rlimit none
    {
        0, 0
    };
    ::setrlimit(RLIMIT_CORE, &none);
}

void wipe(QString &secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()) * sizeof(QChar));
    secret.clear();
}

void wipe(QByteArray &secret)
{
    if (!secret.isEmpty())
        sodium_memzero(secret.data(), size_t(secret.size()));
    secret.clear();
}

namespace {

// Reads one line from fd into a buffer that is wiped afterwards.
QString readLine(int fd)
{
    QByteArray line;
    line.reserve(256);
    char c = 0;
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        if (line.size() >= 4096)
            break;
        line.append(c);
    }
    c = 0;
    if (line.endsWith('\r'))
        line.chop(1);
    QString text = QString::fromUtf8(line);
    wipe(line);
    return text;
}

} // namespace

std::optional<QString> readPasswordFromTerminal(const QString &prompt)
{
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    struct termios saved
    {
    };
    const bool quiet = ::tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        struct termios silent = saved;
        silent.c_lflag &= ~tcflag_t(ECHO);
        silent.c_lflag |= ECHONL;
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    QString password = readLine(STDIN_FILENO);
    if (quiet)
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return password;
}

QString readPasswordFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw core::Exception(QStringLiteral("Não foi possível abrir o arquivo de senha %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct stat info
    {
    };
    QString refused;
    if (::fstat(fd, &info) != 0)
        refused = QStringLiteral("Não foi possível ler o arquivo de senha %1.").arg(path);
    else if (S_ISREG(info.st_mode))
        refused = secretsFileRefusal(info, path).replace(QStringLiteral("arquivo de configuração"), QStringLiteral("arquivo de senha"));
    else if (!S_ISFIFO(info.st_mode))
        refused = QStringLiteral("O arquivo de senha %1 não é um arquivo comum nem um pipe.").arg(path);
    if (!refused.isEmpty()) {
        ::close(fd);
        throw core::Exception(refused);
    }
    // A pipe is read blocking: its writer may still be starting.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QString password = readLine(fd);
    ::close(fd);
    return password;
}

} // namespace host

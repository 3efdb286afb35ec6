#include "xlsx/replacefile.h"

#include "xlsx/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace xlsx {

namespace {

// The temporary file is private to its owner; the result gets the mode of
// the file it replaces, or the one a new file would get.
mode_t resultMode(const QByteArray &target)
{
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void writeThenReplace(const QString &target, const std::function<void(const QString &temporaryPath)> &write)
{
    const QString cannotWrite = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2");
    if (target.isEmpty())
        throw Error(QStringLiteral("O nome do arquivo não foi informado."));

    const QFileInfo info(target);
    QString pattern = QStringLiteral(".kevra-XXXXXX");
    if (!info.suffix().isEmpty())
        pattern += QLatin1Char('.') + info.suffix();
    QTemporaryFile temporary(info.absoluteDir().filePath(pattern));
    if (!temporary.open())
        throw Error(cannotWrite.arg(target, temporary.errorString()));
    const QString temporaryPath = temporary.fileName();
    temporary.close();

    write(temporaryPath);

    const QByteArray from = QFile::encodeName(temporaryPath);
    const QByteArray to = QFile::encodeName(info.absoluteFilePath());
    ::chmod(from.constData(), resultMode(to));
    if (std::rename(from.constData(), to.constData()) != 0) {
        const int error = errno;
        throw Error(cannotWrite.arg(target, QString::fromLocal8Bit(std::strerror(error))));
    }
    temporary.setAutoRemove(false);
}

} // namespace xlsx

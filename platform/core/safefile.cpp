#include "core/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace core {

FileWriteError::~FileWriteError() = default;

namespace {

constexpr int kMaxLinks = 40; // as the kernel follows them

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Why a system call failed, in the user's words.
QString systemReason(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("não há espaço livre no disco");
    case EDQUOT:
        return QStringLiteral("a cota de disco do usuário foi excedida");
    case EFBIG:
        return QStringLiteral("o arquivo passou do tamanho máximo permitido");
    case EACCES:
    case EPERM:
        return QStringLiteral("permissão negada");
    case EROFS:
        return QStringLiteral("o sistema de arquivos é somente leitura");
    case EIO:
        return QStringLiteral("erro de entrada e saída no disco");
    case ENAMETOOLONG:
        return QStringLiteral("o nome é longo demais");
    case ELOOP:
        return QStringLiteral("há links simbólicos demais no caminho");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("há arquivos abertos demais");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// Where the write lands, and what was there.
struct Target
{
    QString named; // as the caller named it, for messages
    QString path;  // the file written: the caller's, or the one its links lead to
    bool exists = false;
    struct stat status = {};
};

[[noreturn]] void raiseFor(const Target &target, const QString &reason)
{
    QString message = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(target.named, reason);
    if (target.exists)
        message += QStringLiteral(" O arquivo existente não foi alterado.");
    throw FileWriteError(message);
}

QString specialFileReason(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("o destino é uma pasta");
    if (S_ISFIFO(mode))
        return QStringLiteral("o destino é um pipe nomeado (FIFO), não um arquivo comum");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("o destino é um dispositivo, não um arquivo comum");
    if (S_ISSOCK(mode))
        return QStringLiteral("o destino é um socket, não um arquivo comum");
    return QStringLiteral("o destino não é um arquivo comum");
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

Target resolve(const QString &named)
{
    Target target;
    target.named = named;
    if (named.isEmpty())
        throw FileWriteError(QStringLiteral("O nome do arquivo não foi informado."));
    QString path = QFileInfo(named).absoluteFilePath();
    for (int links = 0;; ++links) {
        struct stat status = {};
        if (::lstat(native(path).constData(), &status) != 0) {
            const int error = errno;
            if (error != ENOENT && error != ENOTDIR)
                raiseFor(target, systemReason(error));
            const QString folder = folderOf(path);
            struct stat folderStatus = {};
            if (::stat(native(folder).constData(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
                raiseFor(target, QStringLiteral("a pasta \"%1\" não existe").arg(folder));
            target.path = path;
            return target;
        }
        if (S_ISLNK(status.st_mode)) {
            if (links >= kMaxLinks)
                raiseFor(target, systemReason(ELOOP));
            char buffer[PATH_MAX];
            const ssize_t length = ::readlink(native(path).constData(), buffer, sizeof buffer);
            if (length < 0 || size_t(length) >= sizeof buffer)
                raiseFor(target, systemReason(length < 0 ? errno : ENAMETOOLONG));
            const QString next = QFile::decodeName(QByteArray(buffer, int(length)));
            path = QDir::isAbsolutePath(next) ? next : folderOf(path) + QLatin1Char('/') + next;
            continue;
        }
        if (!S_ISREG(status.st_mode))
            raiseFor(target, specialFileReason(status.st_mode));
        target.path = path;
        target.exists = true;
        target.status = status;
        return target;
    }
}

// A new file's mode under the process's umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a write goes to before it takes the target's place. Where the
// filesystem allows (Linux's O_TMPFILE), it has no name until it is
// complete: a process killed on the way (SIGKILL too) leaves nothing beside
// the target. Elsewhere it is a hidden file beside the target
// (".kevra-XXXXXX" with the target's suffix), removed unless kept.
class Temporary
{
public:
    Temporary(const Target &target, bool unnamed)
    {
        const QString folder = folderOf(target.path);
        if (unnamed)
            m_fd = ::open(native(folder).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            m_unnamed = true;
            m_path = "/proc/self/fd/" + QByteArray::number(m_fd);
            return;
        }
        const QString suffix = QFileInfo(target.path).suffix();
        const QString tail = suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix;
        QByteArray pattern = native(folder + QStringLiteral("/.kevra-XXXXXX") + tail);
        m_fd = ::mkostemps(pattern.data(), int(native(tail).size()), O_CLOEXEC);
        if (m_fd < 0)
            raiseFor(target, systemReason(errno));
        m_path = pattern;
    }
    ~Temporary()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_unnamed && !m_kept)
            ::unlink(m_path.constData());
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool unnamed() const { return m_unnamed; }
    int handle() const { return m_fd; }
    // A named file is closed while its writer works on it by name; an
    // unnamed one stays open, or it would be gone.
    void closeHandle()
    {
        if (m_unnamed)
            return;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // The name writers open it by: for an unnamed file, its link under
    // /proc/self/fd.
    QString path() const { return QFile::decodeName(m_path); }
    const QByteArray &nativePath() const { return m_path; }
    void keep() { m_kept = true; }

private:
    QByteArray m_path;
    int m_fd = -1;
    bool m_unnamed = false;
    bool m_kept = false;
};

class Handle
{
public:
    explicit Handle(int fd)
        : m_fd(fd)
    {
    }
    ~Handle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Passes a writer's writes on to the file and remembers the first one that
// failed or fell short, with its errno: writers (the PDF writer, a data
// stream) may not look at what their device answers.
class WriteRecorder : public QIODevice
{
public:
    explicit WriteRecorder(QFile &file)
        : m_file(file)
    {
        QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return qMax(m_file.size(), m_end); }
    bool seek(qint64 position) override
    {
        if (!QIODevice::seek(position) || !m_file.seek(position)) {
            note(EINVAL);
            return false;
        }
        return true;
    }

    bool failed() const { return m_failed; }
    int error() const { return m_error; }
    // Where the furthest write asked for ends.
    qint64 end() const { return m_end; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        m_end = qMax(m_end, pos() + length);
        errno = 0;
        const qint64 written = m_file.write(data, length);
        if (written != length)
            note(errno);
        return written;
    }

private:
    void note(int error)
    {
        if (!m_failed)
            m_error = error;
        m_failed = true;
    }

    QFile &m_file;
    bool m_failed = false;
    int m_error = 0;
    qint64 m_end = 0;
};

// Why a written file came out incomplete when no call said so.
QString incompleteReason(const QString &folder)
{
    struct statvfs space = {};
    if (::statvfs(native(folder).constData(), &space) == 0 && space.f_bavail == 0)
        return systemReason(ENOSPC);
    return QStringLiteral("o arquivo gravado ficou incompleto");
}

// Links an unnamed file into the folder under name: through its
// /proc/self/fd link, else by its handle (which needs a privilege).
int linkUnnamed(const Temporary &temporary, const QByteArray &name)
{
    if (::linkat(AT_FDCWD, temporary.nativePath().constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (::linkat(temporary.handle(), "", AT_FDCWD, name.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    return error;
}

// Puts a complete unnamed file in the target's place: a new target gets
// the file's first name directly; an existing one is replaced through a
// hidden name beside it, renamed over it at once.
void giveName(const Target &target, const Temporary &temporary)
{
    const QByteArray path = native(target.path);
    if (!target.exists) {
        const int error = linkUnnamed(temporary, path);
        if (error == 0)
            return;
        if (error != EEXIST)
            raiseFor(target, systemReason(error));
        // Someone made the file meanwhile: replaced as an existing one.
    }
    for (int attempt = 0;; ++attempt) {
        QByteArray hidden = native(folderOf(target.path) + QStringLiteral("/.kevra-XXXXXX"));
        const int placeholder = ::mkstemp(hidden.data());
        if (placeholder < 0)
            raiseFor(target, systemReason(errno));
        ::close(placeholder);
        ::unlink(hidden.constData());
        const int error = linkUnnamed(temporary, hidden);
        if (error == EEXIST && attempt < 10)
            continue;
        if (error != 0)
            raiseFor(target, systemReason(error));
        if (std::rename(hidden.constData(), path.constData()) != 0) {
            const int renameError = errno;
            ::unlink(hidden.constData());
            raiseFor(target, systemReason(renameError));
        }
        return;
    }
}

// Syncs and checks the temporary file, then puts it in the target's place.
void finish(const Target &target, Temporary &temporary, const ContentCheck &check, qint64 expectedSize)
{
    temporary.closeHandle();
    const Handle written(temporary.unnamed() ? ::dup(temporary.handle())
                                             : ::open(temporary.nativePath().constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (written.get() < 0)
        raiseFor(target, systemReason(errno));
    struct stat status = {};
    if (::fstat(written.get(), &status) != 0)
        raiseFor(target, systemReason(errno));
    if (!S_ISREG(status.st_mode))
        raiseFor(target, QStringLiteral("o arquivo temporário foi trocado por outro tipo de arquivo"));
    if (::fsync(written.get()) != 0)
        raiseFor(target, systemReason(errno));
    if (expectedSize >= 0 && status.st_size < expectedSize)
        raiseFor(target, incompleteReason(folderOf(target.path)));
    if (check) {
        QFile file;
        if (!file.open(written.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !check(file))
            raiseFor(target, incompleteReason(folderOf(target.path)));
    }

    // The result has the mode and owner of the file it replaces.
    const mode_t mode = target.exists ? target.status.st_mode & 07777 : newFileMode();
    if (target.exists && (target.status.st_uid != status.st_uid || target.status.st_gid != status.st_gid)) {
        // Only as the owner or root; otherwise the file becomes the writer's.
        [[maybe_unused]] const int ignored = ::fchown(written.get(), target.status.st_uid, target.status.st_gid);
    }
    if (::fchmod(written.get(), mode) != 0)
        raiseFor(target, systemReason(errno));

    // Something else may have taken the target's name since it was looked at.
    struct stat now = {};
    if (::lstat(native(target.path).constData(), &now) == 0 && !S_ISREG(now.st_mode))
        raiseFor(target, specialFileReason(now.st_mode));
    if (temporary.unnamed())
        giveName(target, temporary);
    else if (std::rename(temporary.nativePath().constData(), native(target.path).constData()) != 0)
        raiseFor(target, systemReason(errno));
    temporary.keep();

    // The new name itself reaches the disk.
    const Handle folder(::open(native(folderOf(target.path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0)
        ::fsync(folder.get());
}

bool readAt(QIODevice &file, qint64 offset, qint64 length, QByteArray &data)
{
    if (offset < 0 || !file.seek(offset))
        return false;
    data = file.read(length);
    return data.size() == length;
}

quint32 littleEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 littleEndian16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

} // namespace

QString resolveWriteTarget(const QString &target)
{
    return resolve(target).path;
}

struct ReplacingFile::Private
{
    Private(const QString &named, bool unnamed)
        : target(resolve(named))
        , temporary(target, unnamed)
    {
    }
    Target target;
    Temporary temporary;
};

ReplacingFile::ReplacingFile(const QString &target, TemporaryNaming naming)
    : d(std::make_unique<Private>(target, naming == TemporaryNaming::Unnamed))
{
    d->temporary.closeHandle();
}

ReplacingFile::~ReplacingFile() = default;

QString ReplacingFile::temporaryPath() const
{
    return d->temporary.path();
}

QString ReplacingFile::resolvedPath() const
{
    return d->target.path;
}

void ReplacingFile::commit(const ContentCheck &check, qint64 expectedSize)
{
    finish(d->target, d->temporary, check, expectedSize);
}

void ReplacingFile::fail(const QString &reason) const
{
    raiseFor(d->target, reason);
}

void writeThenReplace(const QString &target, const std::function<void(const QString &temporaryPath)> &write,
                      const ContentCheck &check)
{
    ReplacingFile file(target);
    write(file.temporaryPath());
    file.commit(check);
}

void writeDeviceThenReplace(const QString &target, const std::function<void(QIODevice &temporary)> &write,
                            const ContentCheck &check)
{
    // Written through its handle: the file needs no name until it is whole.
    ReplacingFile replacing(target, ReplacingFile::TemporaryNaming::Unnamed);
    qint64 end = 0;
    {
        QFile file(replacing.temporaryPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            replacing.fail(systemReason(errno));
        WriteRecorder recorder(file);
        write(recorder);
        errno = 0;
        const bool flushed = file.flush();
        const int flushError = errno;
        if (recorder.failed())
            replacing.fail(recorder.error() != 0 ? systemReason(recorder.error())
                                                 : incompleteReason(folderOf(replacing.resolvedPath())));
        if (!flushed || file.error() != QFileDevice::NoError)
            replacing.fail(flushError != 0 ? systemReason(flushError)
                                           : incompleteReason(folderOf(replacing.resolvedPath())));
        end = recorder.end();
    }
    replacing.commit(check, end);
}

bool isCompletePdf(QIODevice &file)
{
    QByteArray head;
    if (!readAt(file, 0, 5, head) || head != "%PDF-")
        return false;
    const qint64 size = file.size();
    const qint64 tailLength = qMin<qint64>(size, 1024);
    QByteArray tail;
    if (!readAt(file, size - tailLength, tailLength, tail))
        return false;
    tail = tail.trimmed();
    if (!tail.endsWith("%%EOF"))
        return false;
    const qsizetype keyword = tail.lastIndexOf("startxref");
    if (keyword < 0)
        return false;
    const QByteArray number = tail.mid(keyword + 9, tail.size() - 5 - keyword - 9).trimmed();
    bool ok = false;
    const qint64 offset = number.toLongLong(&ok);
    if (!ok || offset <= 0 || offset >= size)
        return false;
    // A cross-reference table, or a cross-reference stream object.
    QByteArray section;
    readAt(file, offset, 32, section);
    if (section.startsWith("xref"))
        return true;
    qsizetype i = 0;
    auto skipDigits = [&] {
        const qsizetype start = i;
        while (i < section.size() && section.at(i) >= '0' && section.at(i) <= '9')
            ++i;
        return i > start;
    };
    if (!skipDigits() || i >= section.size() || section.at(i++) != ' ' || !skipDigits())
        return false;
    return section.mid(i).startsWith(" obj");
}

bool isCompleteZip(QIODevice &file)
{
    constexpr qint64 kEndRecord = 22;
    const qint64 size = file.size();
    QByteArray head;
    if (size < kEndRecord || !readAt(file, 0, 4, head) || head != QByteArray("PK\x03\x04", 4))
        return false;
    const qint64 tailLength = qMin<qint64>(size, kEndRecord + 0xFFFF);
    QByteArray tail;
    if (!readAt(file, size - tailLength, tailLength, tail))
        return false;
    for (qint64 at = tailLength - kEndRecord; at >= 0; --at) {
        const char *record = tail.constData() + at;
        if (std::memcmp(record, "PK\x05\x06", 4) != 0)
            continue;
        // The record ends the file, with its comment.
        if (at + kEndRecord + littleEndian16(record + 20) != tailLength)
            continue;
        const qint64 recordOffset = size - tailLength + at;
        const quint32 directorySize = littleEndian32(record + 12);
        const quint32 directoryOffset = littleEndian32(record + 16);
        if (directoryOffset == 0xFFFFFFFFu || directorySize == 0xFFFFFFFFu) {
            // Zip64: its locator stands right before the record.
            QByteArray locator;
            return readAt(file, recordOffset - 20, 4, locator) && locator == QByteArray("PK\x06\x07", 4);
        }
        if (qint64(directoryOffset) + directorySize != recordOffset)
            return false;
        if (directorySize == 0)
            return true;
        QByteArray entry;
        return readAt(file, directoryOffset, 4, entry) && entry == QByteArray("PK\x01\x02", 4);
    }
    return false;
}

QString documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Not made here: a folder appears only when a file is written into it.
    if (!documents.isEmpty() && QFileInfo(documents).isDir() && QFileInfo(documents).isWritable())
        return documents;
    return QDir::homePath();
}

} // namespace core

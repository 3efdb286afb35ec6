#include "core/inifile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

struct IniFile::Data
{
    struct Section
    {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> index; // folded key -> entry
    };

    QString path;
    QList<Section> sections;
    QHash<QString, qsizetype> index; // folded name -> section

    const Section *section(const QString &name) const
    {
        const auto it = index.constFind(name.toCaseFolded());
        return it == index.constEnd() ? nullptr : &sections.at(it.value());
    }

    const Entry *entry(const QString &sectionName, const QString &key) const
    {
        const Section *s = section(sectionName);
        if (!s)
            return nullptr;
        const auto it = s->index.constFind(key.toCaseFolded());
        return it == s->index.constEnd() ? nullptr : &s->entries.at(it.value());
    }
};

namespace {

class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

[[noreturn]] void fail(IniFileError::Kind kind, const QString &path, const IniFile::Options &options,
                       const QString &problem, int line = 0)
{
    const QString where = line > 0 ? QStringLiteral("linha %1: ").arg(line) : QString();
    throw IniFileError(kind,
                       QStringLiteral("Não foi possível ler o %1 \"%2\": %3%4.")
                           .arg(options.description, path, where, problem),
                       problem, line);
}

QString systemError(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão de leitura");
    case ELOOP:
        return QStringLiteral("é um link simbólico; indique o próprio arquivo");
    case ENOTDIR:
        return QStringLiteral("uma parte do caminho não é uma pasta");
    case ENAMETOOLONG:
        return QStringLiteral("caminho longo demais");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace

IniFileError::IniFileError(Kind kind, const QString &message, const QString &problem, int line)
    : Exception(message)
    , m_kind(kind)
    , m_problem(problem)
    , m_line(line)
{
}

IniFileError::~IniFileError() = default;

IniFile::IniFile()
    : d(std::make_shared<const Data>())
{
}

IniFile::IniFile(const IniFile &other) = default;
IniFile &IniFile::operator=(const IniFile &other) = default;
IniFile::~IniFile() = default;

IniFile IniFile::read(const QString &path, const Options &options)
{
    using Kind = IniFileError::Kind;
    const bool ownerOnly = options.access == Access::OwnerOnly && !options.secretsCheck;
    // O_NONBLOCK: a FIFO without a writer (or a device) must not hold the
    // open; whatever it is, it is refused below.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (ownerOnly || options.secretsCheck)
        flags |= O_NOFOLLOW;
    const QByteArray nativePath = QFile::encodeName(path);
    int fd = -1;
    do {
        fd = ::open(nativePath.constData(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw IniFileError(Kind::NotFound,
                               QStringLiteral("O %1 \"%2\" não foi encontrado.").arg(options.description, path),
                               QStringLiteral("não foi encontrado"));
        fail(Kind::Unreadable, path, options, systemError(error));
    }
    const Descriptor file(fd);

    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        fail(Kind::Unreadable, path, options, systemError(errno));
    if (S_ISDIR(info.st_mode))
        fail(Kind::NotRegularFile, path, options, QStringLiteral("é uma pasta, não um arquivo comum"));
    if (!S_ISREG(info.st_mode))
        fail(Kind::NotRegularFile, path, options, QStringLiteral("não é um arquivo comum"));
    if (ownerOnly && info.st_uid != ::geteuid())
        throw IniFileError(Kind::Unsafe,
                           QStringLiteral("O %1 \"%2\" guarda senhas e pertence a outro usuário; ele precisa ser do "
                                          "próprio usuário.")
                               .arg(options.description, path),
                           QStringLiteral("pertence a outro usuário"));
    if (ownerOnly && (info.st_mode & (S_IRWXG | S_IRWXO)))
        throw IniFileError(Kind::Unsafe,
                           QStringLiteral("O %1 \"%2\" guarda senhas e pode ser acessado pelo grupo ou por outros "
                                          "usuários: restrinja-o ao dono (chmod 600).")
                               .arg(options.description, path),
                           QStringLiteral("pode ser acessado pelo grupo ou por outros usuários"));
    if (options.secretsCheck) {
        const QString refused = options.secretsCheck(fd);
        if (!refused.isEmpty())
            throw IniFileError(Kind::Unsafe, refused, refused);
    }
    if (info.st_size > options.maxSize)
        fail(Kind::TooLarge, path, options, QStringLiteral("arquivo grande demais"));

    // The size may change while reading: read at most one byte past the limit.
    QByteArray content;
    content.resize(qsizetype(qMin<qint64>(info.st_size, options.maxSize) + 1));
    qsizetype filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled > options.maxSize)
                fail(Kind::TooLarge, path, options, QStringLiteral("arquivo grande demais"));
            content.resize(qMin<qsizetype>(content.size() * 2, qsizetype(options.maxSize) + 1));
        }
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(Kind::Unreadable, path, options, systemError(errno));
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > options.maxSize)
        fail(Kind::TooLarge, path, options, QStringLiteral("arquivo grande demais"));
    content.truncate(filled);
    return parse(content, path, options);
}

IniFile IniFile::parse(const QByteArray &content, const QString &path, const Options &options)
{
    using Kind = IniFileError::Kind;
    QByteArrayView bytes(content);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        fail(Kind::NotUtf8, path, options, QStringLiteral("o texto não está em UTF-8"));

    auto data = std::make_shared<Data>();
    data->path = path;
    Data::Section *section = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int lineNumber = int(n + 1);
        const QString line = lines.at(n).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (!line.endsWith(QLatin1Char(']')) || name.isEmpty())
                fail(Kind::BadLine, path, options, QStringLiteral("seção inválida"), lineNumber);
            const QString folded = name.toCaseFolded();
            auto it = data->index.constFind(folded);
            if (it == data->index.constEnd()) {
                it = data->index.insert(folded, data->sections.size());
                data->sections.append(Data::Section {name, {}, {}});
            }
            section = &data->sections[it.value()];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            fail(Kind::BadLine, path, options, QStringLiteral("esperado nome=valor"), lineNumber);
        if (!section)
            fail(Kind::BadLine, path, options, QStringLiteral("chave fora de uma seção"), lineNumber);
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        const QString folded = key.toCaseFolded();
        const auto it = section->index.constFind(folded);
        if (it == section->index.constEnd()) {
            section->index.insert(folded, section->entries.size());
            section->entries.append(Entry {key, value, lineNumber});
        } else {
            Entry &entry = section->entries[it.value()];
            entry.value = value;
            entry.line = lineNumber;
        }
    }
    IniFile file;
    file.d = std::move(data);
    return file;
}

QString IniFile::path() const
{
    return d->path;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Data::Section &section : d->sections)
        names << section.name;
    return names;
}

bool IniFile::hasSection(const QString &section) const
{
    return d->section(section) != nullptr;
}

QList<IniFile::Entry> IniFile::entries(const QString &section) const
{
    const Data::Section *s = d->section(section);
    return s ? s->entries : QList<Entry>();
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return d->entry(section, key) != nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *entry = d->entry(section, key);
    return entry ? entry->value : defaultValue;
}

int IniFile::line(const QString &section, const QString &key) const
{
    const Entry *entry = d->entry(section, key);
    return entry ? entry->line : 0;
}

} // namespace core

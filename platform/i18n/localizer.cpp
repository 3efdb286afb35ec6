#include "i18n/localizer.h"

#include "core/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace i18n {

namespace {

const QString LanguagesSection = QStringLiteral("Languages");

[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw core::Exception(QStringLiteral("Não foi possível ler o arquivo de tradução \"%1\": %2.")
                              .arg(QDir::toNativeSeparators(path), reason));
}

// \n, \t and \\ in a value.
QString unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value.at(i + 1);
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('t')) {
                out += QLatin1Char('\t');
                ++i;
                continue;
            }
            if (next == QLatin1Char('\\')) {
                out += QLatin1Char('\\');
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

struct Parsed
{
    QStringList languages;
    QHash<QString, QHash<QString, QString>> texts;
};

Parsed parse(const QString &path, const QString &content)
{
    Parsed parsed;
    QHash<QString, QHash<QString, QString>> sections;
    QString section;
    bool inSection = false;
    const QStringList lines = content.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        if (n == 0 && line.startsWith(QChar(0xFEFF)))
            line.remove(0, 1);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QString where = QStringLiteral("linha %1").arg(n + 1);
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                fail(path, where + QStringLiteral(": seção inválida"));
            section = line.mid(1, line.size() - 2).trimmed();
            inSection = true;
            if (section.compare(LanguagesSection, Qt::CaseInsensitive) == 0)
                section = LanguagesSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            fail(path, where + QStringLiteral(": esperado chave=texto"));
        if (!inSection)
            fail(path, where + QStringLiteral(": chave fora de uma seção"));
        const QString key = line.left(equals).trimmed();
        const QString value = unescape(line.mid(equals + 1).trimmed());
        if (section == LanguagesSection) {
            if (!parsed.languages.contains(key, Qt::CaseInsensitive))
                parsed.languages << key;
        } else {
            sections[section.toLower()].insert(key, value);
        }
    }
    for (const QString &language : std::as_const(parsed.languages))
        parsed.texts.insert(language, sections.value(language.toLower()));
    return parsed;
}

} // namespace

Localizer::Localizer(QObject *parent)
    : QObject(parent)
{
}

Localizer::~Localizer() = default;

QString Localizer::fileName()
{
    return QStringLiteral("traducaodevexpress.ini");
}

bool Localizer::activateFromFolder(const QString &folder, int position)
{
    const QString path = QDir(folder).filePath(fileName());
    if (!QFileInfo::exists(path))
        return false;
    loadFromFile(path);
    selectLanguage(position);
    setActive(true);
    return true;
}

void Localizer::loadFromFile(const QString &path)
{
    setActive(false);
    QFile file(path);
    if (QFileInfo(path).isDir())
        fail(path, QStringLiteral("é uma pasta"));
    if (!file.open(QIODevice::ReadOnly))
        fail(path, file.errorString());
    if (file.size() > MaxFileSize)
        fail(path, QStringLiteral("arquivo grande demais"));
    const QByteArray bytes = file.read(MaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        fail(path, file.errorString());
    if (bytes.size() > MaxFileSize)
        fail(path, QStringLiteral("arquivo grande demais"));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString content = decoder.decode(bytes);
    if (decoder.hasError())
        fail(path, QStringLiteral("o texto não está em UTF-8"));

    Parsed parsed = parse(path, content);
    m_languages = std::move(parsed.languages);
    m_texts = std::move(parsed.texts);
    m_index = m_languages.isEmpty() ? -1 : 0;
    Q_EMIT changed();
}

void Localizer::selectLanguage(int position)
{
    const int index = m_languages.isEmpty() ? -1 : qBound(0, position, int(m_languages.size()) - 1);
    if (index == m_index)
        return;
    m_index = index;
    if (m_active)
        Q_EMIT changed();
}

QString Localizer::language() const
{
    return m_index >= 0 ? m_languages.at(m_index) : QString();
}

void Localizer::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT changed();
}

QString Localizer::text(const QString &key, const QString &builtIn) const
{
    if (!m_active || m_index < 0)
        return builtIn;
    const QHash<QString, QString> &texts = m_texts[m_languages.at(m_index)];
    const auto it = texts.constFind(key);
    return it == texts.constEnd() ? builtIn : it.value();
}

QString Localizer::text(const ControlText &id) const
{
    return text(QString::fromLatin1(id.key), QString::fromUtf8(id.builtIn));
}

} // namespace i18n

#include "i18n/localizer.h"

#include "core/inifile.h"

#include <QDir>
#include <QFileInfo>

namespace i18n {

namespace {

const QString LanguagesSection = QStringLiteral("Languages");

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
    core::IniFile::Options options;
    options.description = QStringLiteral("arquivo de tradução");
    options.maxSize = MaxFileSize;
    const core::IniFile file = core::IniFile::read(QDir::toNativeSeparators(path), options);

    QStringList languages;
    QHash<QString, QHash<QString, QString>> texts;
    for (const core::IniFile::Entry &language : file.entries(LanguagesSection)) {
        languages << language.key;
        QHash<QString, QString> &own = texts[language.key];
        for (const core::IniFile::Entry &entry : file.entries(language.key))
            own.insert(entry.key.toCaseFolded(), unescape(entry.value));
    }
    m_languages = std::move(languages);
    m_texts = std::move(texts);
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
    const auto it = texts.constFind(key.toCaseFolded());
    return it == texts.constEnd() ? builtIn : it.value();
}

QString Localizer::text(const ControlText &id) const
{
    return text(QString::fromLatin1(id.key), QString::fromUtf8(id.builtIn));
}

} // namespace i18n

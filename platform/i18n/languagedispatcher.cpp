#include "i18n/languagedispatcher.h"

namespace i18n {

LanguageDispatcher::LanguageDispatcher(QObject *parent)
    : QObject(parent)
{
}

LanguageDispatcher::~LanguageDispatcher() = default;

QStringList LanguageDispatcher::languages()
{
    return {QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")};
}

int LanguageDispatcher::languageCount()
{
    return int(languages().size());
}

QString LanguageDispatcher::languageName(int language)
{
    if (language < 1 || language > languageCount())
        return QString();
    return languages().at(language - 1);
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language < 1 || language > languageCount())
        language = Portuguese;
    if (language == m_active)
        return;
    m_active = language;
    Q_EMIT activeLanguageChanged(m_active);
}

int LanguageDispatcher::languageFromText(const QString &text)
{
    bool ok = false;
    const int language = text.trimmed().toInt(&ok);
    if (!ok || language < 1 || language > languageCount())
        return Portuguese;
    return language;
}

QLocale LanguageDispatcher::localeOf(int language)
{
    switch (language) {
    case Spanish:
        return QLocale(QLocale::Spanish, QLocale::Spain);
    case English:
        return QLocale(QLocale::English, QLocale::UnitedStates);
    default:
        return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

} // namespace i18n

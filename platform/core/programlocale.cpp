#include "core/programlocale.h"

#include "core/formatsettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace core {

namespace {

QLocale &currentLocale()
{
    static QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString translatorName()
{
    return QStringLiteral("kevra-qt-translations");
}

} // namespace

QLocale programLocale()
{
    return currentLocale();
}

void setProgramLocale(const QLocale &locale)
{
    currentLocale() = locale;
    QLocale::setDefault(locale);
    FormatSettings &settings = formatSettings();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    settings.decimalSeparator = decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0);
    settings.thousandSeparator = group.isEmpty() ? QLatin1Char(',') : group.at(0);
    if (QCoreApplication::instance())
        installQtTranslations();
}

bool installQtTranslations()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    // One translator, owned by the application and found by its name: a
    // change of language replaces it. The translator is a plain QTranslator
    // (its code in Qt, not in a library that may be unloaded before the
    // application ends).
    const QString name = translatorName();
    if (QTranslator *previous = application->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(previous);
        delete previous;
    }
    auto *translator = new QTranslator(application);
    translator->setObjectName(name);
    if (!translator->load(currentLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace core

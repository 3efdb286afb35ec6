#include "core/formatsettings.h"

#include <QLocale>

#include <cstdlib>

namespace core {

namespace {

// QLocale::system() only reads the environment once per process; the
// separators must follow LC_ALL, then LC_NUMERIC, then LANG.
QLocale numericLocaleFromEnvironment()
{
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char *value = std::getenv(name);
        if (value && *value) {
            QString text = QString::fromLocal8Bit(value);
            text = text.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
            if (text == QLatin1String("C") || text == QLatin1String("POSIX"))
                return QLocale::c();
            return QLocale(text);
        }
    }
    return QLocale::system();
}

} // namespace

FormatSettings FormatSettings::fromUserLocale()
{
    FormatSettings settings;
    const QLocale locale = numericLocaleFromEnvironment();
    const QString decimal = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    settings.decimalSeparator = decimal.isEmpty() ? QLatin1Char('.') : decimal.at(0);
    settings.thousandSeparator = group.isEmpty() ? QLatin1Char(',') : group.at(0);
    return settings;
}

FormatSettings &formatSettings()
{
    static FormatSettings settings;
    return settings;
}

} // namespace core

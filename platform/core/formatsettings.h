#pragma once

#include "core/export.h"

#include <QChar>
#include <QString>

namespace core {

// Number and date conventions used wherever the system turns values into
// text or back. One instance per process, like the classic desktop
// runtime's format settings.
struct KEVRA_CORE_EXPORT FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QChar dateSeparator = QLatin1Char('/');
    QString longTimeFormat = QStringLiteral("hh:nn:ss");

    // Separators of the user's locale (LC_ALL, LC_NUMERIC, LANG through QLocale).
    static FormatSettings fromUserLocale();
};

// The process's settings: Portuguese (Brazil) until the program's language
// sets others (core::setProgramLocale), whatever the environment's locale.
KEVRA_CORE_EXPORT FormatSettings &formatSettings();

} // namespace core

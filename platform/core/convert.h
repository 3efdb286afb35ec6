#pragma once

#include "core/datetime.h"
#include "core/export.h"
#include "core/formatsettings.h"

#include <QString>
#include <QVariant>

namespace core {

// Text to number under the format settings: optional blanks around, an
// optional sign, digits with at most one decimal separator, an optional
// exponent. No thousands separators. Raises ConversionError naming the text.
KEVRA_CORE_EXPORT double strToFloat(const QString &text);
KEVRA_CORE_EXPORT double strToFloat(const QString &text, const FormatSettings &settings);
KEVRA_CORE_EXPORT bool tryStrToFloat(const QString &text, double &value,
                                     const FormatSettings &settings = formatSettings());
// Whole numbers only; raises ConversionError naming the text.
KEVRA_CORE_EXPORT int strToInt(const QString &text);
KEVRA_CORE_EXPORT bool tryStrToInt(const QString &text, int &value);

// Shortest text that reads back as the same number, with the decimal
// separator of the settings ("1234,5", "0", "-2").
KEVRA_CORE_EXPORT QString floatToStr(double value, const FormatSettings &settings = formatSettings());

// Picture formats of the classic kind: up to three sections
// "positive;negative;zero", '0' and '#' digit places, '.' decimal point,
// ',' thousands grouping, quoted literals. "#,0.00;-#,0.00" -> "1.234,56".
KEVRA_CORE_EXPORT QString formatFloat(const QString &format, double value,
                                      const FormatSettings &settings = formatSettings());

// floatToStr and formatFloat into `text`, whose room is used again: no
// allocation when it is not shared and large enough (callers that format
// value after value into one string).
KEVRA_CORE_EXPORT void floatToStr(double value, QString &text, const FormatSettings &settings = formatSettings());
KEVRA_CORE_EXPORT void formatFloat(const QString &format, double value, QString &text,
                                   const FormatSettings &settings = formatSettings());

// Date formats of the classic kind: d dd m mm yy yyyy h hh n nn s ss z zzz,
// "mm" right after an hour means minutes, '/' is the date separator, quoted
// literals. "dd/mm/yyyy hh:mm" -> "05/03/2026 14:07".
KEVRA_CORE_EXPORT QString formatDateTime(const QString &format, DateTime value,
                                         const FormatSettings &settings = formatSettings());

// Short date, with the time (hh:nn:ss) appended when it is not midnight.
KEVRA_CORE_EXPORT QString dateTimeToStr(DateTime value, const FormatSettings &settings = formatSettings());
KEVRA_CORE_EXPORT QString dateToStr(DateTime value, const FormatSettings &settings = formatSettings());

// Whether a value holds one of Qt's number types (floating or whole), the
// values that print and export as numbers.
KEVRA_CORE_EXPORT bool holdsNumber(const QVariant &value);

} // namespace core

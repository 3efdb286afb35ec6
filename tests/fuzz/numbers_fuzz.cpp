// Number text read and written: the conversions of core (under both decimal
// separators) and the numeric edit box's parsing and formatting. Besides
// crashes and sanitizer reports, a number written by floatToStr must read
// back, the same to its 15 significant digits.

#include "core/convert.h"
#include "core/errors.h"
#include "numedit/NumEdit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

core::FormatSettings settings(bool comma)
{
    core::FormatSettings s;
    s.decimalSeparator = comma ? QLatin1Char(',') : QLatin1Char('.');
    s.thousandSeparator = comma ? QLatin1Char('.') : QLatin1Char(',');
    return s;
}

void roundTrip(double value, const core::FormatSettings &s)
{
    // Within rounding of the largest double, the 15-digit text is beyond it
    // and reads back as an overflow, as the classic general format does.
    if (!std::isfinite(value) || std::fabs(value) > 1.79769313486231e308)
        return;
    const QString written = core::floatToStr(value, s);
    double back = 0;
    if (!core::tryStrToFloat(written, back, s))
        std::abort();
    // written with 15 significant digits, as the classic general format does
    const double error = std::fabs(back - value);
    if (error > 1e-14 * std::fabs(value) && std::fabs(value) > 1e-290)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10)
        return 0;
    // the first 8 bytes a number, then a small count, then the text
    double bits = 0;
    std::memcpy(&bits, data, sizeof bits);
    const int decimals = data[8] % 24;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 9), qsizetype(size - 9));

    for (bool comma : {true, false}) {
        const core::FormatSettings s = settings(comma);
        double value = 0;
        if (core::tryStrToFloat(text, value, s))
            roundTrip(value, s);
        roundTrip(bits, s);
        try {
            core::formatFloat(text, bits, s);
            core::formatFloat(text, value, s);
        } catch (const core::Exception &) {
        }
        try {
            core::formatDateTime(text, bits, s);
            core::dateTimeToStr(bits, s);
        } catch (const core::Exception &) {
        }
    }
    int whole = 0;
    core::tryStrToInt(text, whole);

    try {
        const double v = TNumEdit::parseValue(text);
        TNumEdit::fixedText(v, decimals);
        TNumEdit::numberText(v, decimals);
    } catch (const core::Exception &) {
    }
    if (std::isfinite(bits)) {
        TNumEdit::fixedText(bits, decimals);
        TNumEdit::numberText(bits, decimals);
    }
    return 0;
}

#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Names for the cases of a parameterized suite, made of what a case is about
// (its text, its number) instead of the bytes of its parameter: they read
// well in `ctest -N`, stay the same from build to build and can be picked
// with `ctest -R`. A test name holds letters, digits and '_' only, so every
// other character is spelled: "1.234,5x" -> "1Dot234Comma5x",
// "<= '12'" -> "LtEq_Quote12Quote", "" -> "Empty".
namespace casename {

inline std::string fromText(std::string_view text, std::size_t maxLength = 48)
{
    static const char *const latin1Letters = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo_ouuuuyty";
    std::string name;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            name += char(c);
            continue;
        }
        // accented letters of Latin-1, two bytes in UTF-8, as their base letter
        if (c == 0xC3 && i + 1 < text.size()) {
            const unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0xBF) {
                name += latin1Letters[next - 0x80];
                ++i;
                continue;
            }
        }
        switch (c) {
        case ' ':
            name += '_';
            break;
        case '_':
            name += "Underscore";
            break;
        case '-':
            name += "Minus";
            break;
        case '+':
            name += "Plus";
            break;
        case '.':
            name += "Dot";
            break;
        case ',':
            name += "Comma";
            break;
        case ';':
            name += "Semicolon";
            break;
        case ':':
            name += "Colon";
            break;
        case '=':
            name += "Eq";
            break;
        case '<':
            name += "Lt";
            break;
        case '>':
            name += "Gt";
            break;
        case '\'':
            name += "Quote";
            break;
        case '"':
            name += "DoubleQuote";
            break;
        case '%':
            name += "Percent";
            break;
        case '#':
            name += "Hash";
            break;
        case '$':
            name += "Dollar";
            break;
        case '(':
            name += "Open";
            break;
        case ')':
            name += "Close";
            break;
        case '[':
            name += "OpenBracket";
            break;
        case ']':
            name += "CloseBracket";
            break;
        case '|':
            name += "Bar";
            break;
        case '*':
            name += "Star";
            break;
        case '/':
            name += "Slash";
            break;
        case '\\':
            name += "Backslash";
            break;
        case '\t':
            name += "Tab";
            break;
        case '\r':
            name += "Cr";
            break;
        case '\n':
            name += "Lf";
            break;
        default: {
            char hex[8];
            std::snprintf(hex, sizeof hex, "x%02X", unsigned(c));
            name += hex;
        }
        }
    }
    if (name.empty())
        return "Empty";
    if (name.size() > maxLength)
        name.resize(maxLength);
    return name;
}

// A number as a name: "1e+18" -> "1ePlus18", -0.5 -> "Minus0Dot5".
inline std::string fromNumber(double value)
{
    char text[40];
    if (std::isinf(value))
        return value < 0 ? "MinusInfinity" : "Infinity";
    if (std::isnan(value))
        return "NaN";
    std::snprintf(text, sizeof text, "%.17g", value);
    // the shortest text that reads back as the same number
    for (int digits = 1; digits <= 17; ++digits) {
        char shorter[40];
        std::snprintf(shorter, sizeof shorter, "%.*g", digits, value);
        if (std::strtod(shorter, nullptr) == value) {
            std::snprintf(text, sizeof text, "%s", shorter);
            break;
        }
    }
    return fromText(text);
}

} // namespace casename

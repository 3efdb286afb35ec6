#include "report/font.h"

#include "report/displaylist.h"

#include <atomic>

namespace report {

QString resolveFontFamily(const QString &family)
{
    static const struct
    {
        const char *designed;
        const char *installed;
    } substitutes[] = {
        {"Arial", "Liberation Sans"},
        {"Helvetica", "Liberation Sans"},
        {"MS Sans Serif", "Liberation Sans"},
        {"Microsoft Sans Serif", "Liberation Sans"},
        {"Tahoma", "Liberation Sans"},
        {"Verdana", "Liberation Sans"},
        {"Arial Narrow", "Liberation Sans Narrow"},
        {"Times New Roman", "Liberation Serif"},
        {"Times", "Liberation Serif"},
        {"Courier New", "Liberation Mono"},
        {"Courier", "Liberation Mono"},
    };
    for (const auto &s : substitutes) {
        if (family.compare(QLatin1String(s.designed), Qt::CaseInsensitive) == 0)
            return QLatin1String(s.installed);
    }
    return family;
}

QFont makeQFont(const Font &font, double pixelSize)
{
    QFont f(resolveFontFamily(font.family));
    f.setPixelSize(qMax(1, int(std::lround(pixelSize))));
    f.setBold(font.bold());
    f.setItalic(font.italic());
    f.setUnderline(font.style & Underline);
    f.setStrikeOut(font.style & StrikeOut);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::PreferOutline | QFont::PreferQuality));
    return f;
}

quint64 newEngineIdentity()
{
    static std::atomic<quint64> last {0};
    return ++last;
}

FontTable::FontTable()
    : m_identity(newEngineIdentity())
{
}

void FontTable::clear()
{
    m_fonts.clear();
    m_identity = newEngineIdentity();
}

quint16 FontTable::indexOf(const Font &font)
{
    for (size_t i = 0; i < m_fonts.size(); ++i) {
        if (m_fonts[i] == font)
            return quint16(i);
    }
    m_fonts.push_back(font);
    return quint16(m_fonts.size() - 1);
}

} // namespace report

#include "report/fontsubset.h"

#include <QRawFont>

#include <algorithm>
#include <utility>

namespace report {

namespace {

quint16 u16(const QByteArray &data, qsizetype offset)
{
    if (offset < 0 || offset + 2 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uchar *>(data.constData() + offset);
    return quint16((p[0] << 8) | p[1]);
}

qint16 s16(const QByteArray &data, qsizetype offset)
{
    return qint16(u16(data, offset));
}

quint32 u32(const QByteArray &data, qsizetype offset)
{
    return (quint32(u16(data, offset)) << 16) | u16(data, offset + 2);
}

void put16(QByteArray &data, qsizetype offset, quint16 value)
{
    data[offset] = char(value >> 8);
    data[offset + 1] = char(value & 0xff);
}

void put32(QByteArray &data, qsizetype offset, quint32 value)
{
    put16(data, offset, quint16(value >> 16));
    put16(data, offset + 2, quint16(value & 0xffff));
}

void append16(QByteArray &data, quint16 value)
{
    data.append(char(value >> 8));
    data.append(char(value & 0xff));
}

void append32(QByteArray &data, quint32 value)
{
    append16(data, quint16(value >> 16));
    append16(data, quint16(value & 0xffff));
}

quint32 checksum(const QByteArray &data)
{
    quint32 sum = 0;
    const qsizetype whole = data.size() / 4 * 4;
    for (qsizetype i = 0; i < whole; i += 4)
        sum += u32(data, i);
    if (whole < data.size()) {
        quint32 last = 0;
        for (qsizetype i = whole; i < whole + 4; ++i)
            last = (last << 8) | (i < data.size() ? uchar(data.at(i)) : 0u);
        sum += last;
    }
    return sum;
}

QByteArray tag(const char *name)
{
    return QByteArray(name, 4);
}

QByteArray table(const QRawFont &font, const char *name)
{
    return font.fontTable(name);
}

// The PostScript name (name id 6) of a "name" table.
QByteArray postScriptNameOf(const QByteArray &names)
{
    const int count = u16(names, 2);
    const int strings = u16(names, 4);
    QByteArray windows;
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        if (u16(names, record + 6) != 6)
            continue;
        const int platform = u16(names, record);
        const int length = u16(names, record + 8);
        const qsizetype offset = strings + u16(names, record + 10);
        if (offset + length > names.size())
            continue;
        const QByteArray text = names.mid(offset, length);
        if (platform == 1)
            return text;
        if (platform == 3 && windows.isEmpty()) {
            for (qsizetype k = 1; k < text.size(); k += 2)
                windows.append(text.at(k));
        }
    }
    return windows;
}

} // namespace

TrueTypeFont::~TrueTypeFont() = default;

std::unique_ptr<TrueTypeFont> TrueTypeFont::load(const QRawFont &font)
{
    std::unique_ptr<TrueTypeFont> f(new TrueTypeFont);
    f->m_head = table(font, "head");
    f->m_hhea = table(font, "hhea");
    f->m_hmtx = table(font, "hmtx");
    f->m_maxp = table(font, "maxp");
    f->m_loca = table(font, "loca");
    f->m_glyf = table(font, "glyf");
    if (f->m_head.size() < 54 || f->m_hhea.size() < 36 || f->m_maxp.size() < 6 || f->m_loca.isEmpty() || f->m_glyf.isEmpty() || f->m_hmtx.isEmpty())
        return nullptr;
    f->m_cvt = table(font, "cvt ");
    f->m_fpgm = table(font, "fpgm");
    f->m_prep = table(font, "prep");

    f->m_unitsPerEm = qMax<int>(16, u16(f->m_head, 18));
    f->m_xMin = s16(f->m_head, 36);
    f->m_yMin = s16(f->m_head, 38);
    f->m_xMax = s16(f->m_head, 40);
    f->m_yMax = s16(f->m_head, 42);
    f->m_longOffsets = s16(f->m_head, 50) == 1;
    f->m_glyphCount = u16(f->m_maxp, 4);
    f->m_ascent = s16(f->m_hhea, 4);
    f->m_descent = s16(f->m_hhea, 6);
    f->m_metricsCount = qMax<int>(1, u16(f->m_hhea, 34));
    const qsizetype locaEntries = f->m_loca.size() / (f->m_longOffsets ? 4 : 2);
    if (locaEntries < f->m_glyphCount + 1 || f->m_hmtx.size() < qsizetype(f->m_metricsCount) * 4)
        return nullptr;

    const QByteArray post = table(font, "post");
    if (post.size() >= 16) {
        f->m_italicAngle = qint32(u32(post, 4)) / 65536.0;
        f->m_fixedPitch = u32(post, 12) != 0;
    }
    const QByteArray os2 = table(font, "OS/2");
    f->m_capHeight = os2.size() >= 90 && u16(os2, 0) >= 2 ? s16(os2, 88) : f->m_ascent;
    f->m_postScriptName = postScriptNameOf(table(font, "name"));
    return f;
}

int TrueTypeFont::advance(quint32 glyph) const
{
    const quint32 entry = qMin<quint32>(glyph, quint32(m_metricsCount - 1));
    return u16(m_hmtx, qsizetype(entry) * 4);
}

quint32 TrueTypeFont::glyphOffset(quint32 glyph) const
{
    return m_longOffsets ? u32(m_loca, qsizetype(glyph) * 4) : quint32(u16(m_loca, qsizetype(glyph) * 2)) * 2;
}

QByteArray TrueTypeFont::subset(std::vector<bool> used) const
{
    const auto count = quint32(m_glyphCount);
    used.resize(count, false);
    if (count > 0)
        used[0] = true;

    // Composite glyphs are drawn from other glyphs: those come along.
    std::vector<quint32> pending;
    for (quint32 g = 0; g < count; ++g) {
        if (used[g])
            pending.push_back(g);
    }
    while (!pending.empty()) {
        const quint32 g = pending.back();
        pending.pop_back();
        const quint32 start = glyphOffset(g);
        const quint32 end = glyphOffset(g + 1);
        if (end <= start || end > quint32(m_glyf.size()) || s16(m_glyf, start) >= 0)
            continue;
        qsizetype p = start + 10;
        for (;;) {
            const quint16 flags = u16(m_glyf, p);
            const quint16 part = u16(m_glyf, p + 2);
            if (part < count && !used[part]) {
                used[part] = true;
                pending.push_back(part);
            }
            p += 4 + ((flags & 0x0001) ? 4 : 2);
            if (flags & 0x0008)
                p += 2;
            else if (flags & 0x0040)
                p += 4;
            else if (flags & 0x0080)
                p += 8;
            if (!(flags & 0x0020) || p >= end)
                break;
        }
    }

    QByteArray glyf;
    QByteArray loca;
    loca.reserve(qsizetype(count + 1) * 4);
    for (quint32 g = 0; g < count; ++g) {
        append32(loca, quint32(glyf.size()));
        if (!used[g])
            continue;
        const quint32 start = glyphOffset(g);
        const quint32 end = qMin<quint32>(glyphOffset(g + 1), quint32(m_glyf.size()));
        if (end > start) {
            glyf.append(m_glyf.constData() + start, end - start);
            while (glyf.size() % 4)
                glyf.append('\0');
        }
    }
    append32(loca, quint32(glyf.size()));

    QByteArray head = m_head;
    put32(head, 8, 0);  // checkSumAdjustment, set below
    put16(head, 50, 1); // long offsets in loca

    std::vector<std::pair<QByteArray, QByteArray>> tables = {
        {tag("cvt "), m_cvt}, {tag("fpgm"), m_fpgm}, {tag("glyf"), glyf}, {tag("head"), head}, {tag("hhea"), m_hhea}, {tag("hmtx"), m_hmtx}, {tag("loca"), loca}, {tag("maxp"), m_maxp}, {tag("prep"), m_prep}};
    tables.erase(std::remove_if(tables.begin(), tables.end(), [](const auto &t) { return t.second.isEmpty(); }),
                 tables.end());

    const auto tableCount = quint16(tables.size());
    quint16 entrySelector = 0;
    while ((2u << entrySelector) <= tableCount)
        ++entrySelector;
    const quint16 searchRange = quint16((1u << entrySelector) * 16);

    QByteArray font;
    append32(font, 0x00010000);
    append16(font, tableCount);
    append16(font, searchRange);
    append16(font, entrySelector);
    append16(font, quint16(tableCount * 16 - searchRange));
    quint32 offset = 12 + quint32(tableCount) * 16;
    qsizetype headOffset = 0;
    for (const auto &[name, data] : tables) {
        font.append(name);
        append32(font, checksum(data));
        append32(font, offset);
        append32(font, quint32(data.size()));
        if (name == "head")
            headOffset = offset;
        offset += quint32((data.size() + 3) / 4 * 4);
    }
    for (const auto &[name, data] : tables) {
        font.append(data);
        while (font.size() % 4)
            font.append('\0');
    }
    put32(font, headOffset + 8, 0xB1B0AFBAu - checksum(font));
    return font;
}

} // namespace report

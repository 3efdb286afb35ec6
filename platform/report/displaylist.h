#pragma once

#include "report/font.h"
#include "report/geometry.h"

#include <QRgb>
#include <QString>
#include <QStringView>

#include <array>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

namespace report {

// How an item is painted apart from its place; many items share one.
struct DrawStyle
{
    QRgb color = 0xff000000; // text colour or pen colour
    QRgb fill = 0;           // Rect: fill colour (alpha 0: none)
    Microns pen = 0;         // Line, Rect: pen width (0: no outline)
    MicronRect clip;         // Text: clip box, relative to the item's x, y

    bool operator==(const DrawStyle &) const = default;
};

// The texts and styles of a document's items, each kept once. Items point
// into it; what it holds never moves while it lives, so a view it gave
// stays valid.
class DrawStore
{
public:
    // `expectedTexts`: how many different texts it will likely keep (its
    // index is made large enough for them at once).
    explicit DrawStore(size_t expectedTexts = 0);
    DrawStore(const DrawStore &) = delete;
    DrawStore &operator=(const DrawStore &) = delete;

    // The kept copy of a text (an empty view for an empty text).
    QStringView text(QStringView text);
    // The kept copy of a style.
    const DrawStyle *style(const DrawStyle &style);
    // Characters of the texts kept so far.
    qsizetype characters() const { return m_characters; }
    // Different texts kept so far.
    size_t textCount() const { return m_indexed; }
    // Differs between stores (newEngineIdentity): a view or style remembered
    // with it stays good while the identity is the same.
    quint64 identity() const { return m_identity; }

private:
    const DrawStyle *lookUpStyle(const DrawStyle &style);
    // Copies the text into a chunk, after its length; its place, or
    // kUnplaced when it lies beyond what a place can name.
    quint32 keep(QStringView text, const char16_t *&kept);
    const char16_t *at(quint32 place) const;
    void index(quint32 place, quint32 hash);
    void growIndex();

    struct StyleHash
    {
        size_t operator()(const DrawStyle &style) const noexcept;
    };

    // Kept texts, each after its length (two characters); a place is a
    // chunk's number and the offset in it.
    std::vector<std::unique_ptr<char16_t[]>> m_chunks;
    size_t m_chunk = 0;        // the chunk short texts go to
    qsizetype m_chunkFree = 0; // characters left in it
    qsizetype m_characters = 0;
    quint64 m_identity;
    // Places of the kept texts by hash: open addressing, linear probing;
    // a power of two in size, at most half full.
    std::vector<quint32> m_index;
    size_t m_indexed = 0;
    std::deque<DrawStyle> m_styles;
    std::unordered_map<DrawStyle, const DrawStyle *, StyleHash> m_styleIndex;
    // The styles given last: the items of a band use a few, over and over.
    std::array<const DrawStyle *, 4> m_recentStyles {};
};

// One drawing operation of a generated page, in micrometres from the page's
// top-left corner; 32 bytes. Texts and styles are kept once in the
// document's DrawStore (Page::store).
//
// Reading an item, for every device:
//   kind, font, x, y, clipped      members
//   x2(), y2()                     Line: second point; Rect: width, height
//   text()                         Text: the text (a view into the store)
//   color(), fill(), pen()         colour, fill, pen width
//   clip()                         Text: clip box in page coordinates when clipped
class DrawItem
{
public:
    enum class Kind : quint8 { Text,
                               Line,
                               Rect };

    Kind kind = Kind::Text;
    bool clipped = false; // Text: clip to clip()
    quint16 font = 0;     // Text: index into the document's font table
    Microns x = 0;        // Text: start of the text; Line: first point; Rect: left
    Microns y = 0;        // Text: baseline; Line: first point; Rect: top

    Microns x2() const { return kind == Kind::Text ? 0 : m_payload.point.x2; }
    Microns y2() const { return kind == Kind::Text ? 0 : m_payload.point.y2; }
    void setX2(Microns value) { m_payload.point.x2 = value; }
    void setY2(Microns value) { m_payload.point.y2 = value; }

    QStringView text() const
    {
        return kind == Kind::Text && m_textSize > 0 ? QStringView(m_payload.text, m_textSize) : QStringView();
    }
    // A text kept by the page's store (DrawStore::text).
    void setText(QStringView kept)
    {
        m_payload.text = kept.utf16();
        m_textSize = quint32(kept.size());
    }

    const DrawStyle &style() const { return *m_style; }
    // A style kept by the page's store (DrawStore::style).
    void setStyle(const DrawStyle *kept) { m_style = kept; }
    QRgb color() const { return m_style->color; }
    QRgb fill() const { return m_style->fill; }
    Microns pen() const { return m_style->pen; }
    MicronRect clip() const
    {
        const MicronRect &c = m_style->clip;
        return {x + c.left, y + c.top, c.width, c.height};
    }

private:
    static const DrawStyle kDefaultStyle;

    quint32 m_textSize = 0;
    const DrawStyle *m_style = &kDefaultStyle;
    union Payload
    {
        struct
        {
            Microns x2;
            Microns y2;
        } point;
        const char16_t *text;
    } m_payload {{0, 0}};
};

// A generated page: its number (from 1), the drawing operations and the
// store that keeps their texts and styles (shared by a document's pages).
// A run that lets printed pages go starts a new store now and then, so that
// memory stays flat; the page on which that happens also keeps the store
// its earlier items point into.
struct Page
{
    int number = 0;
    std::vector<DrawItem> items;
    std::shared_ptr<DrawStore> store;
    std::shared_ptr<DrawStore> earlierStore;
};

// The fonts used by a document, shared by all its pages.
class FontTable
{
public:
    FontTable();
    quint16 indexOf(const Font &font);
    const Font &at(int index) const { return m_fonts.at(size_t(index)); }
    int count() const { return int(m_fonts.size()); }
    void clear();
    // Differs between tables and after clear(): an index remembered with it
    // stays good while the identity is the same.
    quint64 identity() const { return m_identity; }

private:
    std::vector<Font> m_fonts;
    quint64 m_identity = 0;
};

// Paper size and orientation of a document as laid out.
struct PageFormat
{
    Microns width = 0; // as printed (landscape: the long side)
    Microns height = 0;
    bool landscape = false;
};

} // namespace report

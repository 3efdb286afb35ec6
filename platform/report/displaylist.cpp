#include "report/displaylist.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace report {

namespace {

// Characters of one chunk of kept texts; longer texts get a chunk of their own.
constexpr qsizetype kChunkSize = 32 * 1024;
// Slots of a new store's index of texts (a power of two).
constexpr size_t kFirstIndexSize = 1024;
// A text's place: the chunk's number above the offset in the chunk.
constexpr int kOffsetBits = 15;
static_assert(kChunkSize <= (1 << kOffsetBits), "an offset in a chunk fits its bits");
constexpr quint32 kOffsetMask = (1u << kOffsetBits) - 1;
constexpr size_t kMaxChunk = (size_t(1) << (32 - kOffsetBits)) - 2; // the last number means no place
constexpr quint32 kFree = 0xffffffffu;                              // an empty slot of the index
constexpr quint32 kUnplaced = 0xffffffffu;                          // a text beyond what places can name (not indexed)

} // namespace

const DrawStyle DrawItem::kDefaultStyle;
static_assert(sizeof(DrawItem) == 32, "a draw item packs into 32 bytes");

DrawStore::DrawStore(size_t expectedTexts)
    : m_identity(newEngineIdentity())
{
    size_t size = kFirstIndexSize;
    while (size < 2 * expectedTexts)
        size *= 2;
    m_index.assign(size, kFree);
}

namespace {

// Hash of a text for the store's index: cheap on the short texts of
// reports (numbers, dates, captions), mixed so that the low bits spread.
quint32 hashText(const char16_t *chars, qsizetype size)
{
    quint32 h = 0x811c9dc5u ^ quint32(size);
    for (qsizetype i = 0; i < size; ++i)
        h = (h ^ chars[i]) * 0x01000193u;
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    return h;
}

// The length kept before a text.
constexpr qsizetype kLengthSize = 2;

quint32 lengthBefore(const char16_t *text)
{
    return quint32(text[-2]) | quint32(text[-1]) << 16;
}

} // namespace

const char16_t *DrawStore::at(quint32 place) const
{
    return m_chunks[place >> kOffsetBits].get() + (place & kOffsetMask) + kLengthSize;
}

QStringView DrawStore::text(QStringView text)
{
    if (text.isEmpty())
        return {};
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    const quint32 hash = hashText(chars, size);
    const size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask; m_index[i] != kFree; i = (i + 1) & mask) {
        const char16_t *kept = at(m_index[i]);
        if (lengthBefore(kept) == quint32(size) && std::memcmp(kept, chars, size_t(size) * sizeof(char16_t)) == 0)
            return QStringView(kept, size);
    }
    const char16_t *kept = nullptr;
    const quint32 place = keep(text, kept);
    if (place != kUnplaced) {
        if (2 * (m_indexed + 1) > m_index.size())
            growIndex();
        index(place, hash);
    }
    return QStringView(kept, size);
}

void DrawStore::index(quint32 place, quint32 hash)
{
    const size_t mask = m_index.size() - 1;
    size_t i = hash & mask;
    while (m_index[i] != kFree)
        i = (i + 1) & mask;
    m_index[i] = place;
    ++m_indexed;
}

void DrawStore::growIndex()
{
    std::vector<quint32> old(m_index.size() * 2, kFree);
    old.swap(m_index);
    m_indexed = 0;
    for (const quint32 place : old) {
        if (place == kFree)
            continue;
        const char16_t *kept = at(place);
        index(place, hashText(kept, qsizetype(lengthBefore(kept))));
    }
}

quint32 DrawStore::keep(QStringView text, const char16_t *&kept)
{
    const qsizetype size = text.size();
    const qsizetype need = size + kLengthSize;
    char16_t *copy = nullptr;
    quint32 place = kUnplaced;
    if (need > kChunkSize / 4) {
        // A chunk of its own; short texts keep going to the current one.
        m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(need)));
        copy = m_chunks.back().get();
        if (m_chunks.size() - 1 <= kMaxChunk)
            place = quint32(m_chunks.size() - 1) << kOffsetBits;
    } else {
        if (m_chunkFree < need) {
            m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(kChunkSize)));
            m_chunk = m_chunks.size() - 1;
            m_chunkFree = kChunkSize;
        }
        const qsizetype offset = kChunkSize - m_chunkFree;
        copy = m_chunks[m_chunk].get() + offset;
        m_chunkFree -= need;
        if (m_chunk <= kMaxChunk)
            place = quint32(m_chunk) << kOffsetBits | quint32(offset);
    }
    copy[0] = char16_t(quint32(size) & 0xffff);
    copy[1] = char16_t(quint32(size) >> 16);
    std::memcpy(copy + kLengthSize, text.utf16(), size_t(size) * sizeof(char16_t));
    m_characters += size;
    kept = copy + kLengthSize;
    return place;
}

size_t DrawStore::StyleHash::operator()(const DrawStyle &s) const noexcept
{
    return qHashMulti(0, s.color, s.fill, s.pen, s.clip.left, s.clip.top, s.clip.width, s.clip.height);
}

const DrawStyle *DrawStore::style(const DrawStyle &style)
{
    for (const DrawStyle *recent : m_recentStyles) {
        if (recent && *recent == style)
            return recent;
    }
    const DrawStyle *kept = lookUpStyle(style);
    std::move_backward(m_recentStyles.begin(), m_recentStyles.end() - 1, m_recentStyles.end());
    m_recentStyles.front() = kept;
    return kept;
}

const DrawStyle *DrawStore::lookUpStyle(const DrawStyle &style)
{
    if (auto it = m_styleIndex.find(style); it != m_styleIndex.end())
        return it->second;
    const DrawStyle *kept = &m_styles.emplace_back(style);
    m_styleIndex.emplace(style, kept);
    return kept;
}

} // namespace report

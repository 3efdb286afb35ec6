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

} // namespace

const DrawStyle DrawItem::kDefaultStyle;
static_assert(sizeof(DrawItem) == 32, "a draw item packs into 32 bytes");

DrawStore::DrawStore()
    : m_identity(newEngineIdentity())
    , m_index(kFirstIndexSize)
{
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

} // namespace

QStringView DrawStore::text(QStringView text)
{
    if (text.isEmpty())
        return {};
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    const quint32 hash = hashText(chars, size);
    size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_index[i];
        if (!slot.text)
            break;
        if (slot.hash == hash && slot.size == quint32(size)
            && std::memcmp(slot.text, chars, size_t(size) * sizeof(char16_t)) == 0)
            return QStringView(slot.text, size);
    }
    const QStringView kept = keep(text);
    if (2 * (m_indexed + 1) > m_index.size()) {
        growIndex();
        mask = m_index.size() - 1;
    }
    size_t i = hash & mask;
    while (m_index[i].text)
        i = (i + 1) & mask;
    m_index[i] = {kept.utf16(), quint32(size), hash};
    ++m_indexed;
    return kept;
}

void DrawStore::growIndex()
{
    std::vector<Slot> grown(m_index.size() * 2);
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_index) {
        if (!slot.text)
            continue;
        size_t i = slot.hash & mask;
        while (grown[i].text)
            i = (i + 1) & mask;
        grown[i] = slot;
    }
    m_index.swap(grown);
}

QStringView DrawStore::keep(QStringView text)
{
    const qsizetype size = text.size();
    char16_t *copy = nullptr;
    if (size > kChunkSize / 4) {
        // Its own chunk, before the current one so that the rest of the
        // current chunk stays in use.
        auto own = std::make_unique_for_overwrite<char16_t[]>(size_t(size));
        copy = own.get();
        m_chunks.insert(m_chunks.end() - (m_chunks.empty() ? 0 : 1), std::move(own));
    } else {
        if (m_chunkFree < size) {
            m_chunks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(kChunkSize)));
            m_chunkFree = kChunkSize;
        }
        copy = m_chunks.back().get() + (kChunkSize - m_chunkFree);
        m_chunkFree -= size;
    }
    std::memcpy(copy, text.utf16(), size_t(size) * sizeof(char16_t));
    m_characters += size;
    return QStringView(copy, size);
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

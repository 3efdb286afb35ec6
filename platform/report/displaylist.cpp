#include "report/displaylist.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace report {

namespace {

// Characters of one chunk of kept texts; longer texts get a chunk of their own.
constexpr qsizetype kChunkSize = 32 * 1024;

} // namespace

const DrawStyle DrawItem::kDefaultStyle;
static_assert(sizeof(DrawItem) == 32, "a draw item packs into 32 bytes");

QStringView DrawStore::text(QStringView text)
{
    if (text.isEmpty())
        return {};
    if (auto it = m_texts.constFind(text); it != m_texts.constEnd())
        return *it;
    const qsizetype size = text.size();
    char16_t *copy = nullptr;
    if (size > kChunkSize / 4) {
        // Its own chunk, before the current one so that the rest of the
        // current chunk stays in use.
        auto own = std::make_unique<char16_t[]>(size_t(size));
        copy = own.get();
        m_chunks.insert(m_chunks.end() - (m_chunks.empty() ? 0 : 1), std::move(own));
    } else {
        if (m_chunkFree < size) {
            m_chunks.push_back(std::make_unique<char16_t[]>(size_t(kChunkSize)));
            m_chunkFree = kChunkSize;
        }
        copy = m_chunks.back().get() + (kChunkSize - m_chunkFree);
        m_chunkFree -= size;
    }
    std::memcpy(copy, text.utf16(), size_t(size) * sizeof(char16_t));
    m_characters += size;
    const QStringView kept(copy, size);
    m_texts.insert(kept);
    return kept;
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

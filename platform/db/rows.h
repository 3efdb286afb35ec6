#pragma once

#include <QVariant>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <span>
#include <stdexcept>
#include <vector>

namespace db {

// The rows of a result, stored one after another in one vector of values
// (one allocation for all of them, not one per row). Read like a vector of
// rows: rows[r][c], rows.at(r).at(c), rows.size(), for (auto row : rows).
class Rows
{
public:
    // One row: a view of its values, valid while the rows are unchanged.
    class Row : public std::span<const QVariant>
    {
    public:
        using std::span<const QVariant>::span;
        const QVariant &at(size_t column) const
        {
            if (column >= size())
                throw std::out_of_range("db::Rows::Row::at");
            return (*this)[column];
        }
        friend bool operator==(const Row &a, const Row &b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }
    };

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Row;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = Row;
        const_iterator() = default;
        const_iterator(const QVariant *at, size_t columns)
            : m_at(at)
            , m_columns(columns)
        {
        }
        Row operator*() const { return Row(m_at, m_columns); }
        const_iterator &operator++()
        {
            m_at += m_columns;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator &other) const { return m_at == other.m_at; }

    private:
        const QVariant *m_at = nullptr;
        size_t m_columns = 0;
    };

    Rows() = default;
    explicit Rows(size_t columns)
        : m_columns(columns)
    {
    }

    size_t columnCount() const { return m_columns; }
    size_t size() const { return m_columns ? m_values.size() / m_columns : 0; }
    bool empty() const { return m_values.empty(); }
    Row operator[](size_t row) const { return Row(m_values.data() + row * m_columns, m_columns); }
    Row at(size_t row) const
    {
        if (row >= size())
            throw std::out_of_range("db::Rows::at");
        return (*this)[row];
    }
    const_iterator begin() const { return const_iterator(m_values.data(), m_columns); }
    const_iterator end() const { return const_iterator(m_values.data() + size() * m_columns, m_columns); }
    bool operator==(const Rows &other) const = default;

    // Filling and changing: all values, row after row.
    std::vector<QVariant> &values() { return m_values; }
    const std::vector<QVariant> &values() const { return m_values; }
    std::span<QVariant> row(size_t row) { return std::span<QVariant>(m_values.data() + row * m_columns, m_columns); }
    void clear() { m_values.clear(); }

private:
    size_t m_columns = 0;
    std::vector<QVariant> m_values;
};

} // namespace db

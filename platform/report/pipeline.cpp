/*
 * Finds a field's value by name on the current record and remembers where each name was found; a
 * table of rows in memory serves as one source. value() first makes sure there is a record,
 * resolve() turns the name into an index, and the derived class's fieldValue() reads it. The
 * remembered positions are changed from const methods, so even reading values alters shared state.
 */
#include "report/pipeline.h"

#include "core/errors.h"

#include <algorithm>

namespace report {

Pipeline::Pipeline(const QString &name)
    : m_name(name)
{
}

Pipeline::~Pipeline() = default;

void Pipeline::declareField(const QString &fieldName)
{
    if (!m_declared.contains(fieldName, Qt::CaseInsensitive))
        m_declared.append(fieldName);
    // resolve() searches the remembered positions before m_declared, so a name found earlier would
    // stay visible after a declaration that hides it.
    m_resolved.clear();
}

int Pipeline::resolve(const QString &fieldName) const
{
    // Elements ask with the same string every time: look for it by its
    // characters' address first, then by the characters.
    Resolved *known = nullptr;
    for (Resolved &r : m_resolved) {
        // Copies of a QString share one buffer, so the same address and length mean the same text
        // without comparing it.
        if (r.name.constData() == fieldName.constData() && r.name.size() == fieldName.size()) {
            known = &r;
            break;
        }
    }
    if (!known) {
        for (Resolved &r : m_resolved) {
            if (r.name == fieldName) {
                known = &r;
                break;
            }
        }
    }
    // An untrusted position is checked by name first; on a mismatch the field is looked up again
    // and its entry overwritten.
    if (known && known->index >= 0 && (known->trusted || fieldIsAt(known->index, fieldName))) {
        known->trusted = m_announcesFieldChanges;
        return known->index;
    }
    const int index = m_declared.isEmpty() || m_declared.contains(fieldName, Qt::CaseInsensitive)
                          ? fieldIndex(fieldName)
                          : -1;
    // Misses are not remembered, so a field that appears later is found. Once 64 names are held,
    // further ones still resolve, by a full lookup each time.
    if (index >= 0) {
        constexpr size_t kRemembered = 64;
        auto known = std::find_if(m_resolved.begin(), m_resolved.end(),
                                  [&](const Resolved &r) { return r.name == fieldName; });
        if (known != m_resolved.end()) {
            known->index = index;
            known->trusted = m_announcesFieldChanges;
        } else if (m_resolved.size() < kRemembered) {
            m_resolved.push_back({fieldName, index, m_announcesFieldChanges});
        }
    }
    return index;
}

bool Pipeline::hasField(const QString &fieldName) const
{
    if (!m_declared.isEmpty() && !m_declared.contains(fieldName, Qt::CaseInsensitive))
        return false;
    return fieldIndex(fieldName) >= 0;
}

QVariant Pipeline::value(const QString &fieldName) const
{
    // Without a record even an unknown name gives an invalid QVariant; the exception needs a
    // current row.
    if (!isActive() || recordCount() == 0)
        return {};
    const int index = resolve(fieldName);
    if (index < 0) {
        throw core::Exception(QStringLiteral("Campo '%1' não encontrado no pipeline '%2'")
                                  .arg(fieldName, m_name));
    }
    return fieldValue(index);
}

TablePipeline::TablePipeline(const QString &name, const QStringList &columns)
    : Pipeline(name)
    , m_columns(columns)
{
}

void TablePipeline::setColumns(const QStringList &columns)
{
    m_columns = columns;
    m_rows.clear();
    m_current = 0;
}

void TablePipeline::addRow(const std::vector<QVariant> &row)
{
    std::vector<QVariant> copy = row;
    // With three columns, a row of two values gains an invalid QVariant (NULL) and a row of four
    // loses its last.
    copy.resize(size_t(m_columns.size()));
    m_rows.push_back(std::move(copy));
}

void TablePipeline::clearRows()
{
    m_rows.clear();
    m_current = 0;
}

void TablePipeline::setRecNo(int recNo)
{
    if (m_rows.empty())
        return;
    // Numbers out of range are clamped: with 5 rows, 0 gives index 0 and 9 gives index 4.
    m_current = qBound(0, recNo - 1, int(m_rows.size()) - 1);
}

int TablePipeline::fieldIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TablePipeline::fieldIsAt(int index, const QString &fieldName) const
{
    return index < m_columns.size() && (m_columns[index] == fieldName || m_columns[index].compare(fieldName, Qt::CaseInsensitive) == 0);
}

QVariant TablePipeline::fieldValue(int index) const
{
    return m_rows.at(size_t(m_current)).at(size_t(index));
}

} // namespace report

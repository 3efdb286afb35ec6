#include "report/reportbody.h"

namespace report {

ReportBody::ReportBody() = default;
ReportBody::~ReportBody() = default;

Band *ReportBody::band(BandKind kind)
{
    auto &slot = m_bands[size_t(kind)];
    if (!slot)
        slot = std::make_unique<Band>(*this, kind);
    return slot.get();
}

Band *ReportBody::findBand(BandKind kind) const
{
    return m_bands[size_t(kind)].get();
}

Group *ReportBody::addGroup(const QString &name, const QString &breakField)
{
    m_groups.push_back(std::make_unique<Group>(*this, name, breakField));
    return m_groups.back().get();
}

void ReportBody::setColumns(int count, double columnWidth, double spacing)
{
    m_columnLefts.clear();
    for (int i = 0; i < count; ++i)
        m_columnLefts.push_back(fromMm(i * (columnWidth + spacing)));
    m_columnWidth = fromMm(columnWidth);
}

void ReportBody::setColumnPositions(const QList<double> &lefts, double columnWidth)
{
    m_columnLefts.clear();
    for (double left : lefts)
        m_columnLefts.push_back(fromMm(left));
    m_columnWidth = fromMm(columnWidth);
}

std::vector<Band *> ReportBody::allBands() const
{
    std::vector<Band *> bands;
    auto add = [&](BandKind kind) {
        if (Band *b = findBand(kind))
            bands.push_back(b);
    };
    add(BandKind::Title);
    add(BandKind::PageHeader);
    add(BandKind::ColumnHeader);
    for (const auto &group : m_groups)
        bands.push_back(group->header());
    add(BandKind::Detail);
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        bands.push_back((*it)->footer());
    add(BandKind::ColumnFooter);
    add(BandKind::Summary);
    add(BandKind::PageFooter);
    return bands;
}

Element *ReportBody::findElement(const QString &name) const
{
    for (Band *band : allBands()) {
        if (Element *found = band->findElement(name))
            return found;
    }
    return nullptr;
}

} // namespace report

#pragma once

#include "core/errors.h"
#include "report/band.h"

#include <QList>
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace report {

class Pipeline;

// What a report and a subreport's report have in common: the pipeline they
// walk, their bands, groups and detail columns.
class ReportBody
{
public:
    ReportBody();
    virtual ~ReportBody();
    ReportBody(const ReportBody &) = delete;
    ReportBody &operator=(const ReportBody &) = delete;

    Pipeline *dataPipeline() const { return m_pipeline; }
    void setDataPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

    // The band of that kind, created on first use (groups hold their own).
    Band *band(BandKind kind);
    // The band of that kind if it was created, else nullptr.
    Band *findBand(BandKind kind) const;
    Band *title() { return band(BandKind::Title); }
    Band *pageHeader() { return band(BandKind::PageHeader); }
    Band *columnHeader() { return band(BandKind::ColumnHeader); }
    Band *detail() { return band(BandKind::Detail); }
    Band *columnFooter() { return band(BandKind::ColumnFooter); }
    Band *summary() { return band(BandKind::Summary); }
    Band *pageFooter() { return band(BandKind::PageFooter); }

    // Groups nest in the order they are added (the first is the outermost).
    Group *addGroup(const QString &name, const QString &breakField);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    // Detail columns of a subreport, in millimetres from its left edge.
    // One column spanning the width by default.
    void setColumns(int count, double columnWidth, double spacing = 0);
    void setColumnPositions(const QList<double> &lefts, double columnWidth);
    int columnCount() const { return int(m_columnLefts.size()); }
    const std::vector<Microns> &columnLefts() const { return m_columnLefts; }
    Microns columnWidth() const { return m_columnWidth; }

    // Any element of any band or group band, by name (nullptr when none).
    Element *findElement(const QString &name) const;
    template<class T>
    T *element(const QString &name) const
    {
        T *found = dynamic_cast<T *>(findElement(name));
        if (!found)
            throw core::Exception(QStringLiteral("Elemento '%1' do relatório não encontrado").arg(name));
        return found;
    }

    // Every band in walking order, group bands included (engine use).
    std::vector<Band *> allBands() const;

private:
    Pipeline *m_pipeline = nullptr;
    std::array<std::unique_ptr<Band>, 9> m_bands;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::vector<Microns> m_columnLefts;
    Microns m_columnWidth = 0;
};

// The report printed by a subreport element.
class ChildReport : public ReportBody
{
public:
    using ReportBody::ReportBody;
};

} // namespace report

#pragma once

#include "report/elements.h"

#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace report {

class ReportBody;

enum class BandKind {
    Title,        // once, at the start (after the first page header)
    PageHeader,   // top of every page
    ColumnHeader, // subreports: before the detail rows
    GroupHeader,
    Detail, // once per record
    GroupFooter,
    ColumnFooter, // subreports: after the detail rows
    Summary,      // once, after the last record and its group footers
    PageFooter,   // bottom of every page
};

// A horizontal strip of a report holding elements. Its height is the design
// height; with a dynamic height it grows to hold stretching elements (memo
// fields, subreports), otherwise what does not fit is cut off.
class Band
{
public:
    Band(ReportBody &owner, BandKind kind);
    ~Band();
    Band(const Band &) = delete;
    Band &operator=(const Band &) = delete;

    BandKind kind() const { return m_kind; }
    ReportBody &owner() const { return m_owner; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    double height() const { return toMm(m_height); }
    void setHeight(double mm) { m_height = fromMm(mm); }
    Microns heightMicrons() const { return m_height; }
    bool dynamicHeight() const { return m_dynamic; }
    void setDynamicHeight(bool on) { m_dynamic = on; }

    // Settable from events: a hidden band prints nothing and takes no space.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Runs each time the band is about to print, with the pipeline on the
    // record the band prints for. May show or hide elements, change label
    // texts, reopen the data of subreports; exceptions end the run.
    std::function<void(Band &)> beforePrint;

    template<class T, class... Args>
    T *add(const QString &name, Args &&...args)
    {
        static_assert(std::is_base_of_v<Element, T>);
        auto element = std::make_unique<T>(name, std::forward<Args>(args)...);
        T *raw = element.get();
        adopt(std::move(element));
        return raw;
    }

    // Shorthands; positions and widths in millimetres.
    Label *addLabel(const QString &name, const QString &text, double left, double top, double width,
                    const Font &font, Align alignment = Align::Left);
    DataField *addField(const QString &name, const QString &fieldName, double left, double top, double width,
                        const Font &font, Align alignment = Align::Left, const QString &displayFormat = {});
    MemoField *addMemo(const QString &name, const QString &fieldName, double left, double top, double width,
                       double height, const Font &font);
    SumField *addSum(const QString &name, const QString &fieldName, double left, double top, double width,
                     const Font &font, Align alignment = Align::Right, const QString &displayFormat = {});
    SystemVariable *addSystemVariable(const QString &name, SystemVariable::Kind kind, double left, double top,
                                      double width, const Font &font, Align alignment = Align::Left);
    Line *addLine(const QString &name, double left, double top, double width, double height,
                  Line::Position position = Line::Position::Top);
    Rectangle *addRectangle(const QString &name, double left, double top, double width, double height);
    SubReport *addSubReport(const QString &name, double left, double top, double width, double height);

    const std::vector<std::unique_ptr<Element>> &elements() const { return m_elements; }
    Element *findElement(const QString &name) const;

private:
    void adopt(std::unique_ptr<Element> element);

    ReportBody &m_owner;
    BandKind m_kind;
    QString m_name;
    Microns m_height = 0;
    bool m_dynamic = false;
    bool m_visible = true;
    std::vector<std::unique_ptr<Element>> m_elements;
};

// Records with the same value of the break field, in a row, form a group.
class Group
{
public:
    Group(ReportBody &owner, const QString &name, const QString &breakField);
    ~Group();

    QString name() const { return m_name; }
    QString breakField() const { return m_breakField; }
    void setBreakField(const QString &fieldName) { m_breakField = fieldName; }
    // Pipeline whose field breaks the group (the report's when unset).
    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

    // The header, the lines and the footer of a group start on a new page
    // when they do not fit in the rest of the page but fit on a page.
    bool keepTogether() const { return m_keepTogether; }
    void setKeepTogether(bool on) { m_keepTogether = on; }

    Band *header() { return &m_header; }
    Band *footer() { return &m_footer; }

private:
    QString m_name;
    QString m_breakField;
    Pipeline *m_pipeline = nullptr;
    bool m_keepTogether = false;
    Band m_header;
    Band m_footer;
};

} // namespace report

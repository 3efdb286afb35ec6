#pragma once

#include <optional>

#include "report/font.h"
#include "report/geometry.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>

namespace report {

class FontTable;
struct DrawStyle;
class Band;
class ChildReport;
class Group;
class Pipeline;
struct LayoutContext;
struct LayoutOutput;

enum class Align { Left,
                   Center,
                   Right };

// Something placed on a band. Positions and sizes are millimetres from the
// band's top-left corner; a width of kFullWidth spans the container.
class Element
{
public:
    explicit Element(const QString &name);
    virtual ~Element();
    Element(const Element &) = delete;
    Element &operator=(const Element &) = delete;

    QString name() const { return m_name; }
    Band *band() const { return m_band; }

    // Height 0 for texts means the height of one line of the font.
    void setBounds(double left, double top, double width, double height = 0);
    double left() const { return toMm(m_left); }
    double top() const { return toMm(m_top); }
    double width() const { return m_fullWidth ? kFullWidth : toMm(m_width); }
    double height() const { return toMm(m_height); }
    bool fullWidth() const { return m_fullWidth; }

    // Settable from band events; a hidden element prints nothing.
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }

    // Lays the element out at its place in the band (engine use).
    virtual void layout(LayoutContext &context, LayoutOutput &output) const = 0;

protected:
    Microns widthIn(const LayoutContext &context) const;
    Microns m_left = 0;
    Microns m_top = 0;
    Microns m_width = 0;
    Microns m_height = 0;

private:
    friend class Band;
    QString m_name;
    Band *m_band = nullptr;
    bool m_fullWidth = false;
    bool m_visible = true;
};

// Base of the elements that print one text.
class TextElement : public Element
{
public:
    using Element::Element;

    const Font &font() const { return m_font; }
    void setFont(const Font &font)
    {
        m_font = font;
        m_fontTable = 0;
        m_laidOut = {};
    }
    Align alignment() const { return m_alignment; }
    void setAlignment(Align alignment) { m_alignment = alignment; }
    // Width follows the text: nothing is cut off; a right-aligned text keeps
    // its right edge, a centred one its centre.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }

    // The text this element prints now (engine use; empty prints nothing).
    virtual QString currentText(const LayoutContext &context) const = 0;
    // The same into `text`, whose room the element may use again.
    virtual void writeCurrentText(const LayoutContext &context, QString &text) const { text = currentText(context); }
    void layout(LayoutContext &context, LayoutOutput &output) const override;

protected:
    void layoutLine(LayoutContext &context, LayoutOutput &output, const QString &text, Microns top,
                    bool placeholderPageNumber = false) const;

private:
    quint16 fontIndex(FontTable &fonts) const;

    // What the element's last layout found out, kept for the next: the
    // font's number in the measurer and its metrics, the style of its
    // unclipped text and its last text as kept in the store, with its width.
    // Each part is good while the measurer's or store's identity is the same.
    struct LaidOut
    {
        quint64 metrics = 0; // TextMetrics::identity
        int fontId = 0;
        Microns ascent = 0;
        Microns lineHeight = 0;
        quint64 store = 0; // DrawStore::identity
        const DrawStyle *plainStyle = nullptr;
        QStringView text; // kept by the store
        Microns textWidth = 0;
    };

    Font m_font;
    Align m_alignment = Align::Left;
    bool m_autoSize = false;
    // The font's index in the table last laid out with (FontTable::identity).
    mutable quint64 m_fontTable = 0;
    mutable quint16 m_fontIndex = 0;
    mutable LaidOut m_laidOut;
    mutable QString m_text; // written by layout() record after record
};

// A fixed text (its caption may be changed from events).
class Label : public TextElement
{
public:
    using TextElement::TextElement;
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    QString currentText(const LayoutContext &context) const override;

private:
    QString m_text;
};

// A text taken from a field of a pipeline (the report's pipeline unless
// set) and written through a display format.
class FieldElement : public TextElement
{
public:
    using TextElement::TextElement;

    QString fieldName() const { return m_fieldName; }
    void setFieldName(const QString &fieldName) { m_fieldName = fieldName; }
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }
    Pipeline *pipeline() const { return m_pipeline; }
    void setPipeline(Pipeline *pipeline) { m_pipeline = pipeline; }

protected:
    // The field's value in the pipeline's current record; none without a
    // pipeline or a field name.
    std::optional<QVariant> currentValue(const LayoutContext &context) const;

private:
    QString m_fieldName;
    QString m_displayFormat;
    Pipeline *m_pipeline = nullptr;
};

// The value of a field of a pipeline (the report's pipeline unless set),
// through the display format: picture formats for numbers ("#,0.00;-#,0.00"),
// date formats for dates ("dd/mm/yyyy hh:mm"). NULL prints nothing.
class DataField : public FieldElement
{
public:
    using FieldElement::FieldElement;

    QString currentText(const LayoutContext &context) const override;
    void writeCurrentText(const LayoutContext &context, QString &text) const override;

private:
    // The date last formatted and its text: header dates repeat page after page.
    mutable QDateTime m_lastDate;
    mutable QString m_lastDateFormat;
    mutable QString m_lastDateText;
};

// A data field printed over as many lines as its width needs, word by
// word; it stretches its band when the band has a dynamic height.
class MemoField : public DataField
{
public:
    using DataField::DataField;
    void layout(LayoutContext &context, LayoutOutput &output) const override;
};

// Running sum of a numeric field over the records walked, from the start of
// the run (or of the reset group). NULL values add nothing.
class SumField : public FieldElement
{
public:
    using FieldElement::FieldElement;

    Group *resetGroup() const { return m_resetGroup; }
    void setResetGroup(Group *group) { m_resetGroup = group; }

    double value() const { return m_value; }
    // Engine use: the run's bookkeeping.
    void reset() { m_value = 0; }
    void accumulate(const LayoutContext &context);

    QString currentText(const LayoutContext &context) const override;

private:
    Group *m_resetGroup = nullptr;
    double m_value = 0;
};

// Values the engine knows while it generates pages.
class SystemVariable : public TextElement
{
public:
    enum class Kind {
        Date,       // the run's date in the short date format
        Time,       // the run's time (hh:nn)
        DateTime,   // short date and time
        PageNumber, // the page number, without the page count
    };

    SystemVariable(const QString &name, Kind kind = Kind::Date)
        : TextElement(name)
        , m_kind(kind)
    {
    }

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    // Overrides the default format for the date kinds.
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &format) { m_displayFormat = format; }

    QString currentText(const LayoutContext &context) const override;
    void layout(LayoutContext &context, LayoutOutput &output) const override;

private:
    Kind m_kind;
    QString m_displayFormat;
};

// A straight line drawn along one edge of its box; the stroke lies inside
// the box. Horizontal lines take the Top or Bottom edge, vertical ones Left
// or Right.
class Line : public Element
{
public:
    enum class Position { Top,
                          Bottom,
                          Left,
                          Right };

    using Element::Element;

    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }
    double weight() const { return m_weight; } // points
    void setWeight(double points) { m_weight = points; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color)
    {
        m_color = color;
        m_storeOfStyle = 0;
    }

    void layout(LayoutContext &context, LayoutOutput &output) const override;

private:
    Position m_position = Position::Top;
    double m_weight = 0.75;
    QColor m_color = Qt::black;
    // The style last kept, good while the store's identity is the same.
    mutable quint64 m_storeOfStyle = 0;
    mutable const DrawStyle *m_style = nullptr;
    mutable Microns m_styledPen = 0;
};

// A rectangle; the outline lies inside the box. No fill by default.
class Rectangle : public Element
{
public:
    using Element::Element;

    double penWidth() const { return m_penWidth; } // points
    void setPenWidth(double points) { m_penWidth = points; }
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color) { m_penColor = color; }
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &color) { m_fill = color; } // invalid: no fill

    void layout(LayoutContext &context, LayoutOutput &output) const override;

private:
    double m_penWidth = 0.75;
    QColor m_penColor = Qt::black;
    QColor m_fill;
};

// A report inside a band, over a pipeline of its own. Each time the band
// prints, the subreport walks its pipeline from the first record and prints
// its title, column header, detail rows (in columns, left to right, then row
// by row), column footer and summary, as part of the main job. The element
// grows with the rows; a band with a dynamic height grows with it.
class SubReport : public Element
{
public:
    explicit SubReport(const QString &name);
    ~SubReport() override;

    ChildReport &report() { return *m_report; }
    const ChildReport &report() const { return *m_report; }

    void layout(LayoutContext &context, LayoutOutput &output) const override;

private:
    std::unique_ptr<ChildReport> m_report;
};

} // namespace report

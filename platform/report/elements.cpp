#include "report/elements.h"

#include "core/convert.h"
#include "core/formatsettings.h"
#include "report/band.h"
#include "report/layout.h"
#include "report/pipeline.h"
#include "report/reportbody.h"

#include <QDateTime>

namespace report {

Pipeline *LayoutContext::pipelineFor(Pipeline *own) const
{
    if (own)
        return own;
    return body ? body->dataPipeline() : nullptr;
}

void moveItems(DrawItem *first, DrawItem *last, Microns dx, Microns dy)
{
    for (DrawItem *item = first; item != last; ++item) {
        item->x += dx;
        item->y += dy;
        if (item->kind == DrawItem::Kind::Line) {
            item->setX2(item->x2() + dx);
            item->setY2(item->y2() + dy);
        }
    }
}

void LayoutOutput::append(const LayoutOutput &other, Microns dx, Microns dy)
{
    const size_t base = items.size();
    items.insert(items.end(), other.items.begin(), other.items.end());
    moveItems(items.data() + base, items.data() + items.size(), dx, dy);
    for (PagePlaceholder p : other.placeholders) {
        p.item += base;
        p.boxLeft += dx;
        placeholders.push_back(p);
    }
    extend(other.bottom + dy);
}

QString formatValue(const QVariant &value, const QString &displayFormat)
{
    QString text;
    formatValue(value, displayFormat, text);
    return text;
}

void formatValue(const QVariant &value, const QString &displayFormat, QString &text)
{
    if (!value.isValid() || value.isNull()) {
        text.resize(0);
        return;
    }
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
        const core::DateTime d = core::fromQDateTime(value.toDateTime());
        text = displayFormat.isEmpty() ? core::dateTimeToStr(d) : core::formatDateTime(displayFormat, d);
    } else if (core::holdsNumber(value)) {
        const double v = value.toDouble();
        if (displayFormat.isEmpty())
            core::floatToStr(v, text);
        else
            core::formatFloat(displayFormat, v, text);
    } else {
        text = value.toString();
    }
}

Element::Element(const QString &name)
    : m_name(name)
{
}

Element::~Element() = default;

void Element::setBounds(double left, double top, double width, double height)
{
    m_left = fromMm(left);
    m_top = fromMm(top);
    m_fullWidth = width < 0;
    m_width = m_fullWidth ? 0 : fromMm(width);
    m_height = fromMm(height);
}

Microns Element::widthIn(const LayoutContext &context) const
{
    return m_fullWidth ? context.containerWidth - m_left : m_width;
}

void TextElement::layout(LayoutContext &context, LayoutOutput &output) const
{
    writeCurrentText(context, m_text);
    if (!m_text.isEmpty())
        layoutLine(context, output, m_text, m_top);
}

void TextElement::layoutLine(LayoutContext &context, LayoutOutput &output, const QString &text, Microns top,
                             bool placeholderPageNumber) const
{
    TextMetrics &metrics = *context.metrics;
    DrawStore &store = *context.store;
    LaidOut &last = m_laidOut;
    if (last.metrics != metrics.identity()) {
        last = {};
        last.metrics = metrics.identity();
        last.fontId = metrics.fontId(m_font);
        last.ascent = metrics.ascent(last.fontId);
        last.lineHeight = metrics.lineHeight(last.fontId);
    }
    if (last.store != store.identity()) {
        last.store = store.identity();
        last.plainStyle = nullptr;
        last.text = {};
    }
    // Captions, dates and most header fields print the same text again.
    if (last.text.isEmpty() || last.text != QStringView(text)) {
        last.textWidth = metrics.width(last.fontId, text);
        last.text = store.text(text);
    }
    const Microns boxWidth = widthIn(context);
    const Microns textWidth = last.textWidth;
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.font = fontIndex(*context.fonts);
    switch (m_alignment) {
    case Align::Left:
        item.x = m_left;
        break;
    case Align::Right:
        item.x = m_left + boxWidth - textWidth;
        break;
    case Align::Center:
        item.x = m_left + (boxWidth - textWidth) / 2;
        break;
    }
    item.y = top + last.ascent;
    if (!m_autoSize && !placeholderPageNumber && textWidth > boxWidth) {
        item.clipped = true;
        DrawStyle style;
        style.color = m_font.color.rgba();
        style.clip = {m_left - item.x, top - item.y, boxWidth, qMax(m_height, last.lineHeight)};
        item.setStyle(store.style(style));
    } else {
        if (!last.plainStyle) {
            DrawStyle style;
            style.color = m_font.color.rgba();
            last.plainStyle = store.style(style);
        }
        item.setStyle(last.plainStyle);
    }
    item.setText(last.text);
    if (placeholderPageNumber)
        output.placeholders.push_back({output.items.size(), m_left, boxWidth, m_alignment});
    output.items.push_back(item);
}

quint16 TextElement::fontIndex(FontTable &fonts) const
{
    if (m_fontTable != fonts.identity()) {
        m_fontIndex = fonts.indexOf(m_font);
        m_fontTable = fonts.identity();
    }
    return m_fontIndex;
}

QString Label::currentText(const LayoutContext &) const
{
    return m_text;
}

QString DataField::currentText(const LayoutContext &context) const
{
    QString text;
    writeCurrentText(context, text);
    return text;
}

std::optional<QVariant> FieldElement::currentValue(const LayoutContext &context) const
{
    Pipeline *pipeline = context.pipelineFor(m_pipeline);
    if (!pipeline || m_fieldName.isEmpty())
        return std::nullopt;
    return pipeline->value(m_fieldName);
}

void DataField::writeCurrentText(const LayoutContext &context, QString &text) const
{
    const std::optional<QVariant> current = currentValue(context);
    if (!current) {
        text.resize(0);
        return;
    }
    const QVariant &value = *current;
    const QString &format = displayFormat();
    if (value.typeId() == QMetaType::QDateTime && !value.isNull()) {
        const QDateTime date = value.toDateTime();
        if (m_lastDateText.isNull() || date != m_lastDate || m_lastDateFormat != format) {
            formatValue(value, format, m_lastDateText);
            m_lastDate = date;
            m_lastDateFormat = format;
        }
        text = m_lastDateText;
        return;
    }
    formatValue(value, format, text);
}

void MemoField::layout(LayoutContext &context, LayoutOutput &output) const
{
    const QString text = currentText(context);
    const Font &f = font();
    const Microns lineHeight = context.metrics->lineHeight(f);
    const QStringList lines = context.metrics->wrap(f, text, widthIn(context));
    Microns top = m_top;
    for (const QString &line : lines) {
        if (!line.isEmpty())
            layoutLine(context, output, line, top);
        top += lineHeight;
    }
    output.extend(qMax(top, m_top + m_height));
}

void SumField::accumulate(const LayoutContext &context)
{
    const std::optional<QVariant> current = currentValue(context);
    if (!current)
        return;
    const QVariant &v = *current;
    if (!v.isValid() || v.isNull())
        return;
    if (v.typeId() == QMetaType::QString) {
        double number = 0;
        if (core::tryStrToFloat(v.toString(), number))
            m_value += number;
        return;
    }
    bool ok = false;
    const double number = v.toDouble(&ok);
    if (ok)
        m_value += number;
}

QString SumField::currentText(const LayoutContext &) const
{
    return displayFormat().isEmpty() ? core::floatToStr(m_value) : core::formatFloat(displayFormat(), m_value);
}

QString SystemVariable::currentText(const LayoutContext &context) const
{
    const core::FormatSettings &settings = core::formatSettings();
    switch (m_kind) {
    case Kind::Date:
        return core::formatDateTime(m_displayFormat.isEmpty() ? settings.shortDateFormat : m_displayFormat,
                                    context.runDate);
    case Kind::Time:
        return core::formatDateTime(m_displayFormat.isEmpty() ? QStringLiteral("hh:nn") : m_displayFormat,
                                    context.runDate);
    case Kind::DateTime:
        return core::formatDateTime(m_displayFormat.isEmpty() ? settings.shortDateFormat + QStringLiteral(" hh:nn")
                                                              : m_displayFormat,
                                    context.runDate);
    case Kind::PageNumber:
        return {};
    }
    return {};
}

void SystemVariable::layout(LayoutContext &context, LayoutOutput &output) const
{
    if (m_kind == Kind::PageNumber) {
        // The number is filled in when the band lands on its page.
        layoutLine(context, output, QStringLiteral("0"), m_top, true);
        return;
    }
    TextElement::layout(context, output);
}

void Line::layout(LayoutContext &context, LayoutOutput &output) const
{
    const Microns pen = fromPoints(m_weight);
    const Microns width = widthIn(context);
    DrawItem item;
    item.kind = DrawItem::Kind::Line;
    if (m_storeOfStyle != context.store->identity() || m_styledPen != pen) {
        DrawStyle style;
        style.pen = pen;
        style.color = m_color.rgba();
        m_style = context.store->style(style);
        m_storeOfStyle = context.store->identity();
        m_styledPen = pen;
    }
    item.setStyle(m_style);
    switch (m_position) {
    case Position::Top:
    case Position::Bottom: {
        const Microns y = m_position == Position::Top ? m_top + pen / 2 : m_top + m_height - pen / 2;
        item.x = m_left;
        item.setX2(m_left + width);
        item.y = y;
        item.setY2(y);
        break;
    }
    case Position::Left:
    case Position::Right: {
        const Microns x = m_position == Position::Left ? m_left + pen / 2 : m_left + width - pen / 2;
        item.x = x;
        item.setX2(x);
        item.y = m_top;
        item.setY2(m_top + m_height);
        break;
    }
    }
    output.items.push_back(item);
}

void Rectangle::layout(LayoutContext &context, LayoutOutput &output) const
{
    const Microns pen = fromPoints(m_penWidth);
    DrawItem item;
    item.kind = DrawItem::Kind::Rect;
    DrawStyle style;
    style.pen = pen;
    style.color = m_penColor.rgba();
    style.fill = m_fill.isValid() ? m_fill.rgba() : 0;
    item.setStyle(context.store->style(style));
    item.x = m_left + pen / 2;
    item.y = m_top + pen / 2;
    item.setX2(widthIn(context) - pen);
    item.setY2(m_height - pen);
    output.items.push_back(item);
}

SubReport::SubReport(const QString &name)
    : Element(name)
    , m_report(std::make_unique<ChildReport>())
{
}

SubReport::~SubReport() = default;

void SubReport::layout(LayoutContext &context, LayoutOutput &output) const
{
    context.layouter->layoutSubReport(*this, m_left, m_top, widthIn(context), output);
}

} // namespace report

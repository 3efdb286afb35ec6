#include "report/band.h"

#include "report/reportbody.h"

namespace report {

Band::Band(ReportBody &owner, BandKind kind)
    : m_owner(owner)
    , m_kind(kind)
{
}

Band::~Band() = default;

void Band::adopt(std::unique_ptr<Element> element)
{
    element->m_band = this;
    m_elements.push_back(std::move(element));
}

Element *Band::findElement(const QString &name) const
{
    for (const auto &element : m_elements) {
        if (element->name().compare(name, Qt::CaseInsensitive) == 0)
            return element.get();
        if (auto *sub = dynamic_cast<SubReport *>(element.get())) {
            if (Element *found = sub->report().findElement(name))
                return found;
        }
    }
    return nullptr;
}

Label *Band::addLabel(const QString &name, const QString &text, double left, double top, double width,
                      const Font &font, Align alignment)
{
    auto *label = add<Label>(name);
    label->setText(text);
    label->setBounds(left, top, width);
    label->setFont(font);
    label->setAlignment(alignment);
    return label;
}

DataField *Band::addField(const QString &name, const QString &fieldName, double left, double top, double width,
                          const Font &font, Align alignment, const QString &displayFormat)
{
    auto *field = add<DataField>(name);
    field->setFieldName(fieldName);
    field->setBounds(left, top, width);
    field->setFont(font);
    field->setAlignment(alignment);
    field->setDisplayFormat(displayFormat);
    return field;
}

MemoField *Band::addMemo(const QString &name, const QString &fieldName, double left, double top, double width,
                         double height, const Font &font)
{
    auto *memo = add<MemoField>(name);
    memo->setFieldName(fieldName);
    memo->setBounds(left, top, width, height);
    memo->setFont(font);
    return memo;
}

SumField *Band::addSum(const QString &name, const QString &fieldName, double left, double top, double width,
                       const Font &font, Align alignment, const QString &displayFormat)
{
    auto *sum = add<SumField>(name);
    sum->setFieldName(fieldName);
    sum->setBounds(left, top, width);
    sum->setFont(font);
    sum->setAlignment(alignment);
    sum->setDisplayFormat(displayFormat);
    return sum;
}

SystemVariable *Band::addSystemVariable(const QString &name, SystemVariable::Kind kind, double left, double top,
                                        double width, const Font &font, Align alignment)
{
    auto *variable = add<SystemVariable>(name, kind);
    variable->setBounds(left, top, width);
    variable->setFont(font);
    variable->setAlignment(alignment);
    return variable;
}

Line *Band::addLine(const QString &name, double left, double top, double width, double height,
                    Line::Position position)
{
    auto *line = add<Line>(name);
    line->setBounds(left, top, width, height);
    line->setPosition(position);
    return line;
}

Rectangle *Band::addRectangle(const QString &name, double left, double top, double width, double height)
{
    auto *rect = add<Rectangle>(name);
    rect->setBounds(left, top, width, height);
    return rect;
}

SubReport *Band::addSubReport(const QString &name, double left, double top, double width, double height)
{
    auto *sub = add<SubReport>(name);
    sub->setBounds(left, top, width, height);
    return sub;
}

Group::Group(ReportBody &owner, const QString &name, const QString &breakField)
    : m_name(name)
    , m_breakField(breakField)
    , m_header(owner, BandKind::GroupHeader)
    , m_footer(owner, BandKind::GroupFooter)
{
}

Group::~Group() = default;

} // namespace report

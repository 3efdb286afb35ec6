#include "ui/containers.h"

#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/style.h"

#include <QHBoxLayout>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <vector>

namespace ui {

namespace {

const char alignProperty[] = "kevra_align";

// Places the docked children of a container, as the classic form library did:
// tops, bottoms, lefts and rights in the order they were docked, then the
// client child in what is left. Children that are not docked keep their place.
class AlignLayout : public QLayout
{
public:
    explicit AlignLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    ~AlignLayout() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { m_items.push_back(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_items[size_t(index)] : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem *item = m_items[size_t(index)];
        m_items.erase(m_items.begin() + index);
        return item;
    }
    QSize sizeHint() const override { return parentWidget() ? parentWidget()->size() : QSize(); }
    QSize minimumSize() const override { return QSize(0, 0); }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        QRect free = rect;
        if (QWidget *parent = parentWidget()) {
            if (auto *frame = qobject_cast<QFrame *>(parent))
                free = frame->contentsRect();
        }
        for (Align side : {Align::Top, Align::Bottom, Align::Left, Align::Right, Align::Client}) {
            for (QLayoutItem *item : m_items) {
                QWidget *w = item->widget();
                if (!w || w->isHidden() || alignOf(w) != side)
                    continue;
                switch (side) {
                case Align::Top:
                    w->setGeometry(free.left(), free.top(), free.width(), w->height());
                    free.setTop(free.top() + w->height());
                    break;
                case Align::Bottom:
                    w->setGeometry(free.left(), free.bottom() + 1 - w->height(), free.width(),
                                   w->height());
                    free.setBottom(free.bottom() - w->height());
                    break;
                case Align::Left:
                    w->setGeometry(free.left(), free.top(), w->width(), free.height());
                    free.setLeft(free.left() + w->width());
                    break;
                case Align::Right:
                    w->setGeometry(free.right() + 1 - w->width(), free.top(), w->width(),
                                   free.height());
                    free.setRight(free.right() - w->width());
                    break;
                case Align::Client:
                    w->setGeometry(free);
                    break;
                case Align::None:
                    break;
                }
            }
        }
    }

    bool holds(QWidget *widget) const
    {
        for (QLayoutItem *item : m_items) {
            if (item->widget() == widget)
                return true;
        }
        return false;
    }

private:
    std::vector<QLayoutItem *> m_items;
};

void drawEtched(QPainter &painter, const QRect &r, BevelCut cut, const QPalette &palette)
{
    if (cut == BevelCut::None)
        return;
    const QColor topLeft = cut == BevelCut::Raised ? palette.color(QPalette::Light)
                                                   : palette.color(QPalette::Dark);
    const QColor bottomRight = cut == BevelCut::Raised ? palette.color(QPalette::Dark)
                                                       : palette.color(QPalette::Light);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void setAlign(QWidget *widget, Align align)
{
    widget->setProperty(alignProperty, int(align));
    QWidget *parent = widget->parentWidget();
    if (!parent)
        return;
    auto *layout = dynamic_cast<AlignLayout *>(parent->layout());
    if (!layout) {
        if (parent->layout())
            return; // a container with a layout of its own places its children
        layout = new AlignLayout(parent);
    }
    if (align != Align::None && !layout->holds(widget))
        layout->addWidget(widget);
    realign(parent);
}

Align alignOf(const QWidget *widget)
{
    const QVariant value = widget->property(alignProperty);
    return value.isValid() ? Align(value.toInt()) : Align::None;
}

void realign(QWidget *container)
{
    if (auto *layout = dynamic_cast<AlignLayout *>(container->layout())) {
        layout->invalidate();
        layout->setGeometry(container->rect());
    }
    for (QWidget *child : container->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->isWindow() && child->layout())
            realign(child);
    }
}

// --- Panel ------------------------------------------------------------------

Panel::Panel(QWidget *parent)
    : QFrame(parent)
{
    setAutoFillBackground(true);
}

void Panel::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void Panel::setBevelOuter(BevelCut cut)
{
    m_outer = cut;
    update();
}

void Panel::setBevelInner(BevelCut cut)
{
    m_inner = cut;
    update();
}

void Panel::setColor(const QColor &color)
{
    ui::setColor(this, color);
}

void Panel::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    QRect r = rect().adjusted(0, 0, -1, -1);
    drawEtched(painter, r, m_outer, palette());
    if (m_outer != BevelCut::None)
        r.adjust(1, 1, -1, -1);
    drawEtched(painter, r, m_inner, palette());
    if (!m_caption.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, stripAccelerator(m_caption));
    }
}

void Panel::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        fire(OnClick, this);
}

// --- ToolBar ----------------------------------------------------------------

ToolBar::ToolBar(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
}

void ToolBar::setColor(const QColor &color)
{
    ui::setColor(this, color);
}

void ToolBar::addControl(QWidget *control)
{
    auto *box = static_cast<QHBoxLayout *>(layout());
    insertControl(box->count() - 1, control);
}

void ToolBar::insertControl(int index, QWidget *control)
{
    auto *box = static_cast<QHBoxLayout *>(layout());
    if (control->parentWidget() != this)
        control->setParent(this);
    control->setFixedSize(control->size());
    box->insertWidget(qBound(0, index, box->count() - 1), control, 0, Qt::AlignTop | Qt::AlignLeft);
}

QList<QWidget *> ToolBar::controls() const
{
    QList<QWidget *> result;
    for (int i = 0; i < layout()->count(); ++i) {
        if (QWidget *w = layout()->itemAt(i)->widget())
            result << w;
    }
    return result;
}

// --- ToolDivider ------------------------------------------------------------

ToolDivider::ToolDivider(QWidget *parent, int width)
    : QWidget(parent)
{
    resize(width, 26);
}

QSize ToolDivider::sizeHint() const
{
    return size();
}

void ToolDivider::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int x = width() / 2 - 1;
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(x, 2, x, height() - 3);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(x + 1, 2, x + 1, height() - 3);
}

// --- Bevel ------------------------------------------------------------------

Bevel::Bevel(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Bevel::setShape(Shape shape)
{
    m_shape = shape;
    update();
}

void Bevel::setBevelStyle(Style style)
{
    m_style = style;
    update();
}

void Bevel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor dark(160, 160, 160);
    const QColor light(255, 255, 255);
    const QColor first = m_style == Style::Lowered ? dark : light;
    const QColor second = m_style == Style::Lowered ? light : dark;
    const QRect r = rect().adjusted(0, 0, -1, -1);
    auto line = [&](QPoint a, QPoint b, QPoint step) {
        painter.setPen(first);
        painter.drawLine(a, b);
        painter.setPen(second);
        painter.drawLine(a + step, b + step);
    };
    switch (m_shape) {
    case Shape::Box:
        drawEtched(painter, r, m_style == Style::Lowered ? BevelCut::Lowered : BevelCut::Raised,
                   palette());
        break;
    case Shape::Frame:
        drawEtched(painter, r, BevelCut::Lowered, palette());
        drawEtched(painter, r.adjusted(1, 1, -1, -1), BevelCut::Raised, palette());
        break;
    case Shape::TopLine:
        line(r.topLeft(), r.topRight(), QPoint(0, 1));
        break;
    case Shape::BottomLine:
        line(r.bottomLeft() - QPoint(0, 1), r.bottomRight() - QPoint(0, 1), QPoint(0, 1));
        break;
    case Shape::LeftLine:
        line(r.topLeft(), r.bottomLeft(), QPoint(1, 0));
        break;
    case Shape::RightLine:
        line(r.topRight() - QPoint(1, 0), r.bottomRight() - QPoint(1, 0), QPoint(1, 0));
        break;
    case Shape::Spacer:
        break;
    }
}

// --- Image ------------------------------------------------------------------

Image::Image(QWidget *parent)
    : QWidget(parent)
{
}

void Image::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    update();
}

void Image::setStretch(bool on)
{
    m_stretch = on;
    update();
}

void Image::setCenter(bool on)
{
    m_center = on;
    update();
}

void Image::paintEvent(QPaintEvent *)
{
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    if (m_stretch) {
        painter.drawPixmap(rect(), m_picture);
    } else if (m_center) {
        painter.drawPixmap((width() - m_picture.width()) / 2, (height() - m_picture.height()) / 2,
                           m_picture);
    } else {
        painter.drawPixmap(0, 0, m_picture);
    }
}

void Image::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        fire(OnClick, this);
}

} // namespace ui

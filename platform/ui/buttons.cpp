#include "ui/buttons.h"

#include "ui/application.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace ui {

QChar acceleratorOf(const QString &caption)
{
    for (int i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return QChar();
}

QString stripAccelerator(const QString &caption)
{
    QString result;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption.at(i + 1) == QLatin1Char('&')) {
                result += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        result += caption.at(i);
    }
    return result;
}

// --- SpeedButton -----------------------------------------------------------

SpeedButton::SpeedButton(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    resize(23, 22);
}

void SpeedButton::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void SpeedButton::setHint(const QString &hint)
{
    m_hint = hint;
    applyHint();
}

void SpeedButton::setShowHint(bool on)
{
    m_showHint = on;
    applyHint();
}

void SpeedButton::applyHint()
{
    setToolTip(m_showHint ? m_hint : QString());
}

void SpeedButton::setGlyph(const QIcon &glyph)
{
    m_glyph = glyph;
    update();
}

void SpeedButton::setLayout(Layout layout)
{
    m_layout = layout;
    update();
}

void SpeedButton::setFlat(bool on)
{
    m_flat = on;
    update();
}

void SpeedButton::click()
{
    if (OnClick)
        OnClick(this);
}

QSize SpeedButton::sizeHint() const
{
    return QSize(23, 22);
}

void SpeedButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    const bool enabled = isEnabled();
    const bool raised = !m_flat || (m_hover && enabled);
    if (m_down && enabled) {
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    } else if (raised) {
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }

    const QFontMetrics metrics(font());
    const int textHeight = metrics.height();
    const int shift = m_down ? 1 : 0;
    QRect inner = r.adjusted(2 + shift, 2 + shift, -2 + shift, -2 + shift);
    QRect textRect = inner;
    if (!m_glyph.isNull()) {
        const QIcon::Mode mode = enabled ? QIcon::Normal : QIcon::Disabled;
        if (m_layout == Layout::GlyphTop) {
            const int room = inner.height() - (m_caption.isEmpty() ? 0 : textHeight);
            const int side = qBound(8, room, 16);
            const QRect glyphRect(inner.left() + (inner.width() - side) / 2, inner.top(), side, side);
            m_glyph.paint(&painter, glyphRect, Qt::AlignCenter, mode);
            textRect.setTop(glyphRect.bottom() + 1);
        } else {
            const int side = qBound(8, inner.height(), 16);
            const int textWidth = metrics.horizontalAdvance(stripAccelerator(m_caption));
            const int total = side + (m_caption.isEmpty() ? 0 : 4 + textWidth);
            const int left = inner.left() + (inner.width() - total) / 2;
            m_glyph.paint(&painter, QRect(left, inner.top() + (inner.height() - side) / 2, side, side),
                          Qt::AlignCenter, mode);
            textRect.setLeft(left + side + 4);
            textRect.setWidth(textWidth + 1);
        }
    }
    if (!m_caption.isEmpty()) {
        painter.setFont(font());
        style()->drawItemText(&painter, textRect, Qt::AlignCenter | Qt::TextShowMnemonic,
                              palette(), enabled, m_caption, QPalette::ButtonText);
    }
}

void SpeedButton::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_down = true;
    update();
}

void SpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_down) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_down = false;
    update();
    if (rect().contains(event->position().toPoint()))
        guard(this, [this] { click(); });
}

void SpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void SpeedButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void SpeedButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void SpeedButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        m_down = false;
        update();
    }
    QWidget::changeEvent(event);
}

// --- CheckBox / RadioButton -------------------------------------------------

CheckBox::CheckBox(QWidget *parent)
    : QCheckBox(parent)
    , Control(this)
{
    // Every change of state, by the user or by setChecked, reaches OnClick
    // through Qt's own signal and runs guarded.
    connect(this, &QAbstractButton::toggled, this, [this](bool) { fire(OnClick, this); });
}

CheckBox::CheckBox(const QString &caption, QWidget *parent)
    : CheckBox(parent)
{
    setCaption(caption);
}

void CheckBox::setCaption(const QString &caption)
{
    m_caption = caption;
    setText(caption);
    // Alt plus the letter is routed by the form, not by a Qt shortcut.
    setShortcut(QKeySequence());
}

RadioButton::RadioButton(QWidget *parent)
    : QRadioButton(parent)
    , Control(this)
{
    connect(this, &QAbstractButton::toggled, this, [this](bool checked) {
        if (checked)
            fire(OnClick, this);
    });
}

RadioButton::RadioButton(const QString &caption, QWidget *parent)
    : RadioButton(parent)
{
    setCaption(caption);
}

void RadioButton::setCaption(const QString &caption)
{
    m_caption = caption;
    setText(caption);
    setShortcut(QKeySequence());
}

} // namespace ui

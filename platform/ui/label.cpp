#include "ui/label.h"

#include "ui/application.h"

#include <QMouseEvent>

namespace ui {

Label::Label(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

Label::Label(const QString &caption, QWidget *parent)
    : Label(parent)
{
    setCaption(caption);
}

void Label::setCaption(const QString &caption)
{
    m_caption = caption;
    applyCaption();
}

void Label::setAutoSize(bool on)
{
    m_autoSize = on;
    applyCaption();
}

void Label::setTextAlignment(Qt::Alignment alignment)
{
    setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
}

void Label::applyCaption()
{
    // "&&" is a literal ampersand; a single one marks the accelerator.
    QString shown;
    for (int i = 0; i < m_caption.size(); ++i) {
        if (m_caption.at(i) == QLatin1Char('&')) {
            if (i + 1 < m_caption.size() && m_caption.at(i + 1) == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += m_caption.at(i);
    }
    setText(shown);
    if (m_autoSize) {
        const QFontMetrics metrics(font());
        const int right = x() + width();
        const int newWidth = metrics.horizontalAdvance(shown);
        const int newHeight = metrics.height();
        if (alignment() & Qt::AlignRight)
            setGeometry(right - newWidth, y(), newWidth, newHeight);
        else
            resize(newWidth, newHeight);
    }
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        fire(OnClick, this);
}

void Label::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLabel::mouseDoubleClickEvent(event);
    fire(OnDblClick, this);
}

void Label::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange && m_autoSize)
        applyCaption();
}

} // namespace ui

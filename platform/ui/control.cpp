#include "ui/control.h"

#include "ui/menu.h"

#include <QWidget>

namespace ui {

Control::Control(QWidget *self)
    : m_self(self)
{
}

Control::~Control() = default;

void Control::setHint(const QString &hint)
{
    m_hint = hint;
    applyHint();
}

void Control::setShowHint(bool on)
{
    m_showHint = on;
    applyHint();
}

void Control::applyHint()
{
    m_self->setToolTip(m_showHint ? m_hint : QString());
}

PopupMenu *Control::popupMenu() const
{
    return popupMenuOf(m_self);
}

void Control::setPopupMenu(PopupMenu *menu)
{
    ui::setPopupMenu(m_self, menu);
}

void Control::doEnter()
{
    if (OnEnter)
        OnEnter(m_self);
}

void Control::doExit()
{
    if (OnExit)
        OnExit(m_self);
}

void Control::doKeyDown(quint16 &key, ShiftState shift)
{
    if (OnKeyDown)
        OnKeyDown(m_self, key, shift);
}

void Control::doKeyUp(quint16 &key, ShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(m_self, key, shift);
}

void Control::doKeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(m_self, key);
}

Control *Control::of(const QWidget *widget)
{
    return dynamic_cast<Control *>(const_cast<QWidget *>(widget));
}

} // namespace ui

#include "ui/keyrouter_p.h"

#include "ui/buttons.h"
#include "ui/control.h"
#include "ui/form.h"
#include "ui/menu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace ui {

namespace {

bool isModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_AltGr;
}

} // namespace

bool Application::KeyRouter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    if (event == m_delivering || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // Only the first delivery, to the focused widget (or to a window without
    // one); keys passed on to parents are not routed again.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? target != focus : !target->isWindow())
        return false;
    Form *form = Form::of(target);
    if (!form)
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    bool consumed = false;
    const bool ok = guard(form, [&] {
        consumed = event->type() == QEvent::KeyPress ? keyPress(form, target, keyEvent)
                                                     : keyRelease(form, target, keyEvent);
    });
    return consumed || !ok;
}

bool Application::KeyRouter::keyPress(Form *form, QWidget *target, QKeyEvent *event)
{
    int key = event->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return;
    // Tab belongs to the focus chain; no key events for it.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    const ShiftState shift = shiftStateOf(*event);

    if (!isModifierKey(key)) {
        if (menuShortCut(form, target, key, shift))
            return true;
        if ((shift & Qt::AltModifier) && !(shift & Qt::ControlModifier)) {
            const QChar letter = key >= Qt::Key_A && key <= Qt::Key_Z
                                     ? QChar(QLatin1Char(char('A' + (key - Qt::Key_A))))
                                     : (key >= Qt::Key_0 && key <= Qt::Key_9 ? QChar(QLatin1Char(char('0' + (key - Qt::Key_0))))
                                                                             : QChar());
            if (!letter.isNull() && accelerator(form, letter))
                return true;
        }
    }

    QPointer<QWidget> alive(target);
    QPointer<Form> formAlive(form);
    QWidget *controlWidget = Form::controlOf(target);
    Control *control = Control::of(controlWidget);

    quint16 vk = virtualKey(*event);
    if (vk) {
        if (form->keyPreview() && form->OnKeyDown) {
            form->OnKeyDown(form, vk, shift);
            if (!vk)
                return true;
        }
        if (control && alive) {
            control->doKeyDown(vk, shift);
            if (!vk)
                return true;
        }
    }
    if (!alive || !formAlive)
        return true;

    QChar ch = typedChar(*event);
    if (ch.isNull())
        return false;
    const QChar typed = ch;
    if (form->keyPreview() && form->OnKeyPress) {
        form->OnKeyPress(form, ch);
        if (ch.isNull())
            return true;
    }
    if (control && alive) {
        control->doKeyPress(ch);
        if (ch.isNull())
            return true;
    }
    if (!alive)
        return true;
    if (ch != typed) {
        deliverChar(target, ch);
        return true;
    }
    return false;
}

bool Application::KeyRouter::keyRelease(Form *form, QWidget *target, QKeyEvent *event)
{
    quint16 vk = virtualKey(*event);
    if (!vk || vk == VK_TAB)
        return false;
    const ShiftState shift = shiftStateOf(*event);
    QPointer<QWidget> alive(target);
    if (form->keyPreview() && form->OnKeyUp) {
        form->OnKeyUp(form, vk, shift);
        if (!vk)
            return true;
    }
    if (Control *control = Control::of(Form::controlOf(target)); control && alive) {
        control->doKeyUp(vk, shift);
        if (!vk)
            return true;
    }
    return false;
}

bool Application::KeyRouter::menuShortCut(Form *form, QWidget *target, int key,
                                          Qt::KeyboardModifiers modifiers)
{
    for (QWidget *widget = target; widget; widget = widget->parentWidget()) {
        if (PopupMenu *menu = popupMenuOf(widget)) {
            if (MenuItem *item = menu->findShortCut(key, modifiers)) {
                item->click();
                return true;
            }
        }
        if (widget == form)
            break;
    }
    return false;
}

bool Application::KeyRouter::accelerator(Form *form, QChar letter)
{
    const auto buttons = form->findChildren<SpeedButton *>();
    for (SpeedButton *button : buttons) {
        if (Form::of(button) != form)
            continue;
        if (button->accelerator() == letter && button->isVisibleTo(form) && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    const auto checks = form->findChildren<QAbstractButton *>();
    for (QAbstractButton *check : checks) {
        if (Form::of(check) != form || !check->isVisibleTo(form) || !check->isEnabled())
            continue;
        QString caption;
        if (auto *box = qobject_cast<CheckBox *>(check))
            caption = box->caption();
        else if (auto *radio = qobject_cast<RadioButton *>(check))
            caption = radio->caption();
        if (acceleratorOf(caption) == letter) {
            form->setActiveControl(check);
            check->click();
            return true;
        }
    }
    return false;
}

void Application::KeyRouter::deliverChar(QWidget *target, QChar ch)
{
    int key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text(ch);
    switch (ch.unicode()) {
    case 8:
        key = Qt::Key_Backspace;
        break;
    case 13:
        key = Qt::Key_Return;
        break;
    case 27:
        key = Qt::Key_Escape;
        break;
    default:
        if (ch.unicode() >= 1 && ch.unicode() <= 26) {
            key = Qt::Key_A + ch.unicode() - 1;
            modifiers = Qt::ControlModifier;
        } else if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
            key = ch.toUpper().unicode();
        }
        break;
    }
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    m_delivering = &press;
    QCoreApplication::sendEvent(target, &press);
    m_delivering = nullptr;
}

} // namespace ui

#include "ui/form.h"

#include "core/errors.h"
#include "ui/application.h"
#include "ui/containers.h"
#include "ui/control.h"
#include "ui/menu.h"
#include "ui/style.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>

namespace ui {

namespace {

// Suspends the focus tracking of a form while it moves the focus itself.
class TrackingOff
{
public:
    explicit TrackingOff(bool &flag)
        : m_flag(flag)
        , m_old(flag)
    {
        m_flag = false;
    }
    ~TrackingOff() { m_flag = m_old; }

private:
    bool &m_flag;
    bool m_old;
};

bool canTakeTabFocus(const QWidget *widget, const QWidget *form)
{
    return (widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(form) && !widget->focusProxy();
}

} // namespace

Form::Form(QWidget *owner)
    : QWidget(owner, Qt::Window)
{
    setFont(formFont());
    setAutoFillBackground(true);
    ui::setColor(this, clBtnFace());
    setFocusPolicy(Qt::NoFocus);
    applyWindowFlags();
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, &Form::onFocusChanged);
}

Form::~Form()
{
    // The widget part hides while it is destroyed; by then the form part is gone.
    disconnect(m_focusConnection);
}

void Form::afterConstruction()
{
    if (m_created)
        return;
    m_created = true;
    if (OnCreate)
        OnCreate(this);
}

void Form::free()
{
    if (!m_destroying) {
        m_destroying = true;
        fire(OnDestroy, this);
        // Owned forms go with their owner, each with its own destroy event.
        const auto owned = findChildren<Form *>(QString(), Qt::FindDirectChildrenOnly);
        for (Form *form : owned)
            form->free();
    }
    delete this;
}

void Form::release()
{
    hide();
    deleteLater();
}

void Form::destroyWithoutEvent()
{
    m_destroying = true;
    delete this;
}

void Form::setClientSize(int width, int height)
{
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(width, height);
    applyFixedSize();
}

void Form::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    applyWindowFlags();
}

void Form::setBorderIcons(BorderIcons icons)
{
    m_borderIcons = icons;
    applyWindowFlags();
}

void Form::applyWindowFlags()
{
    const bool visible = isVisible();
    Qt::WindowFlags flags = Qt::Window;
    if (m_borderStyle == BorderStyle::None) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        const bool toolWindow = m_borderStyle == BorderStyle::ToolWindow || m_borderStyle == BorderStyle::SizeToolWin;
        if (toolWindow)
            flags |= Qt::Tool;
        if (m_borderIcons.testFlag(SystemMenu))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (!toolWindow && m_borderStyle != BorderStyle::Dialog) {
            if (m_borderIcons.testFlag(Minimize))
                flags |= Qt::WindowMinimizeButtonHint;
            if (m_borderIcons.testFlag(Maximize))
                flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (windowFlags() != flags)
        setWindowFlags(flags);
    applyFixedSize();
    if (visible && !isVisible())
        show();
}

void Form::applyFixedSize()
{
    const bool sizeable = m_borderStyle == BorderStyle::Sizeable || m_borderStyle == BorderStyle::SizeToolWin;
    if (sizeable) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
}

QWidget *Form::activeControl() const
{
    return m_active.data();
}

void Form::setActiveControl(QWidget *control)
{
    QWidget *target = control ? controlOf(control) : nullptr;
    if (target == this)
        target = nullptr;
    if (target && of(target) != this)
        throw core::Exception(QStringLiteral("O controle '%1' não está no formulário '%2'")
                                  .arg(target->objectName(), objectName()));
    QPointer<QWidget> previous = m_focused;
    if (previous && previous != target) {
        {
            TrackingOff off(m_trackFocus);
            exitControl(previous);
        }
        m_focused = nullptr;
    }
    m_active = target;
    {
        TrackingOff off(m_trackFocus);
        if (target)
            target->setFocus(Qt::OtherFocusReason);
        else
            setFocus(Qt::OtherFocusReason);
    }
    if (target && target != m_focused && isActiveWindow()) {
        m_focused = target;
        enterControl(target);
    }
}

void Form::selectNext(bool forward)
{
    QWidget *start = m_active ? m_active.data() : this;
    QWidget *widget = start;
    for (;;) {
        widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
        if (!widget || widget == start)
            return;
        if (widget != this && of(widget) == this && canTakeTabFocus(widget, this)) {
            QWidget *control = controlOf(widget);
            if (control != start) {
                setActiveControl(control);
                return;
            }
        }
    }
}

ModalResult Form::showModal()
{
    if (isVisible() || m_loop)
        throw core::Exception(QStringLiteral("Não é possível tornar modal uma janela visível"));
    m_modalResult = mrNone;
    QPointer<Form> self(this);
    QEventLoop loop;
    m_loop = &loop;
    setWindowModality(Qt::ApplicationModal);
    if (m_maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    show();
    if (!self)
        return mrCancel;
    activateWindow();
    for (;;) {
        if (m_modalResult == mrNone)
            loop.exec(QEventLoop::DialogExec);
        if (!self)
            return mrCancel;
        if (m_modalResult == mrNone) {
            if (QCoreApplication::closingDown())
                break;
            continue;
        }
        bool canClose = true;
        if (!guard(this, [&] { canClose = closeQuery(); }))
            canClose = false;
        if (!self)
            return mrCancel;
        if (canClose)
            break;
        m_modalResult = mrNone;
    }
    fire(OnClose, this);
    if (!self)
        return mrCancel;
    const ModalResult result = m_modalResult;
    m_loop = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return result;
}

void Form::setModalResult(ModalResult result)
{
    m_modalResult = result;
    if (m_loop && result != mrNone)
        m_loop->quit();
}

void Form::closeForm()
{
    if (m_loop) {
        setModalResult(mrCancel);
        return;
    }
    if (!closeQuery())
        return;
    if (OnClose)
        OnClose(this);
    hide();
}

bool Form::closeQuery()
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    return canClose;
}

PopupMenu *Form::popupMenu() const
{
    return m_popupMenu.data();
}

void Form::setPopupMenu(PopupMenu *menu)
{
    m_popupMenu = menu;
    ui::setPopupMenu(this, menu);
}

Form *Form::of(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    return qobject_cast<Form *>(widget->window());
}

QWidget *Form::controlOf(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (Control::of(w))
            return w;
        if (w->isWindow())
            break;
    }
    return widget;
}

bool Form::event(QEvent *event)
{
    if (event->type() == QEvent::DeferredDelete && !m_destroying) {
        m_destroying = true;
        fire(OnDestroy, this);
        const auto owned = findChildren<Form *>(QString(), Qt::FindDirectChildrenOnly);
        for (Form *form : owned)
            form->free();
    }
    if (event->type() == QEvent::WindowActivate)
        fire(OnActivate, this);
    return QWidget::event(event);
}

void Form::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    placeOnShow();
    realign(this);
    fire(OnShow, this);
    if (Application *app = Application::instance())
        app->notifyFormShown(this);
}

void Form::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        fire(OnHide, this);
}

void Form::closeEvent(QCloseEvent *event)
{
    // Closing is ours: a modal form ends with mrCancel, a modeless one hides.
    event->ignore();
    guard(this, [this] { closeForm(); });
}

void Form::placeOnShow()
{
    if (m_position == Position::Designed)
        return;
    QRect area;
    if (m_position == Position::OwnerFormCenter && parentWidget())
        area = parentWidget()->window()->frameGeometry();
    else if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isEmpty())
        return;
    const QRect frame = frameGeometry();
    const QPoint offset = pos() - frame.topLeft();
    move(area.left() + (area.width() - frame.width()) / 2 + offset.x(),
         area.top() + (area.height() - frame.height()) / 2 + offset.y());
}

void Form::onFocusChanged(QWidget *, QWidget *now)
{
    if (!m_trackFocus || !now || of(now) != this)
        return;
    QWidget *control = controlOf(now);
    if (control == this)
        control = nullptr;
    if (control == m_focused) {
        m_active = control;
        return;
    }
    TrackingOff off(m_trackFocus);
    QPointer<QWidget> previous = m_focused;
    m_focused = nullptr;
    if (previous) {
        const bool exited = guard(previous, [&] { exitControl(previous); });
        QWidget *focusNow = QApplication::focusWidget();
        if (!exited || (focusNow && controlOf(focusNow) == previous && previous != control)) {
            // The control kept the focus (it refused to be left), or its exit failed.
            if (focusNow && controlOf(focusNow) == previous) {
                m_focused = previous;
                m_active = previous;
                return;
            }
        }
        if (focusNow && of(focusNow) == this) {
            control = controlOf(focusNow);
            if (control == this)
                control = nullptr;
        }
    }
    m_active = control;
    m_focused = control;
    if (control)
        guard(control, [&] { enterControl(control); });
}

void Form::enterControl(QWidget *control)
{
    if (Control *c = Control::of(control))
        c->doEnter();
}

void Form::exitControl(QWidget *control)
{
    if (Control *c = Control::of(control))
        c->doExit();
}

} // namespace ui

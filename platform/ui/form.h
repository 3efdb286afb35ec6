#pragma once

// A form: a top-level window with a caption, a client area of a given size,
// a border style, key preview, an active control, modal and modeless showing,
// and the events of its life (create, show, close query, close, destroy) and
// of the keyboard.
//
// Create forms with ui::create<T>(owner) or Application::createForm(variable):
// both run the form's OnCreate after every constructor has run, so a form
// class binds its handlers in its constructor and its base sees them in
// OnCreate. Free a form with free() or release(), never with delete: those
// run OnDestroy while the whole object still exists.

#include "ui/events.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <utility>

class QEventLoop;

namespace ui {

class PopupMenu;

class Form : public QWidget
{
    Q_OBJECT
public:
    enum class BorderStyle { None,
                             Single,
                             Sizeable,
                             Dialog,
                             ToolWindow,
                             SizeToolWin };
    enum BorderIcon { SystemMenu = 0x1,
                      Minimize = 0x2,
                      Maximize = 0x4 };
    Q_DECLARE_FLAGS(BorderIcons, BorderIcon)
    enum class Position { Designed,
                          ScreenCenter,
                          OwnerFormCenter };

    // owner: the form that owns this one (it is freed with its owner and
    // stays above it); nullptr for a form that belongs to the application.
    explicit Form(QWidget *owner = nullptr);
    ~Form() override;

    // Runs OnCreate once; ui::create and Application::createForm call it.
    void afterConstruction();
    // Runs OnDestroy, then deletes the form at once.
    void free();
    // Hides the form and frees it once the current event has been processed.
    void release();
    // Deletes the form without OnDestroy (a construction that failed).
    void destroyWithoutEvent();

    QString caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }

    // The client area is the widget itself; the frame belongs to the desktop.
    QSize clientSize() const { return size(); }
    int clientWidth() const { return width(); }
    int clientHeight() const { return height(); }
    void setClientSize(int width, int height);
    void setClientWidth(int width) { setClientSize(width, height()); }
    void setClientHeight(int height) { setClientSize(width(), height); }

    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);
    BorderIcons borderIcons() const { return m_borderIcons; }
    void setBorderIcons(BorderIcons icons);
    Position position() const { return m_position; }
    void setPosition(Position position) { m_position = position; }
    bool maximizedOnShow() const { return m_maximized; }
    void setMaximizedOnShow(bool on) { m_maximized = on; }

    // The form sees every key (OnKeyDown, OnKeyPress, OnKeyUp) before the
    // focused control does.
    bool keyPreview() const { return m_keyPreview; }
    void setKeyPreview(bool on) { m_keyPreview = on; }

    // The control that has (or gets, when the form shows) the focus; for a
    // control made of several widgets (an editable combo box) the control.
    QWidget *activeControl() const;
    // Moves the focus: the control that had it runs its exit step (OnExit),
    // the new one its entry step (OnEnter); a failure of either goes on to
    // the caller. nullptr takes the focus from every control of the form.
    void setActiveControl(QWidget *control);
    // Focus to the next (previous) control in tab order, as Tab does.
    void selectNext(bool forward = true);

    // Shows the form modally and returns when its modal result is set
    // (setModalResult, close, a button that sets it).
    ModalResult showModal();
    bool isModalShowing() const { return m_loop != nullptr; }
    ModalResult modalResult() const { return m_modalResult; }
    // In a modal form a result other than mrNone ends the modal loop.
    void setModalResult(ModalResult result);

    // Closes the form (also its close box): a modal form ends with mrCancel;
    // a modeless one asks OnCloseQuery, runs OnClose and hides.
    void closeForm();

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // Form-wide context menu; its shortcuts act wherever the focus is.
    PopupMenu *popupMenu() const;
    void setPopupMenu(PopupMenu *menu);

    // A component of this form by name (objectName), or nullptr.
    template<typename T = QObject>
    T *component(const QString &name) const
    {
        return findChild<T *>(name);
    }

    // Events. Handlers run guarded when the platform raises them.
    NotifyEvent OnCreate;
    NotifyEvent OnShow;
    NotifyEvent OnHide;
    NotifyEvent OnActivate;
    NotifyEvent OnDestroy;
    CloseQueryEvent OnCloseQuery;
    NotifyEvent OnClose;
    KeyEvent OnKeyDown;
    KeyEvent OnKeyUp;
    KeyPressEvent OnKeyPress;

    // The form a widget belongs to (its window), or nullptr.
    static Form *of(const QWidget *widget);
    // The control that owns a focus widget: the nearest of its ancestors
    // (itself included) that is a ui::Control, else the widget itself.
    static QWidget *controlOf(QWidget *widget);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend class Application;
    void applyWindowFlags();
    void applyFixedSize();
    void placeOnShow();
    void onFocusChanged(QWidget *old, QWidget *now);
    void enterControl(QWidget *control);
    void exitControl(QWidget *control);
    bool closeQuery();

    BorderStyle m_borderStyle = BorderStyle::Sizeable;
    BorderIcons m_borderIcons = BorderIcons(SystemMenu | Minimize | Maximize);
    Position m_position = Position::Designed;
    bool m_maximized = false;
    bool m_keyPreview = false;
    bool m_created = false;
    bool m_destroying = false;
    bool m_placed = false;
    bool m_trackFocus = true;
    int m_tag = 0;
    ModalResult m_modalResult = mrNone;
    QEventLoop *m_loop = nullptr;
    QPointer<QWidget> m_active;  // the active control
    QPointer<QWidget> m_focused; // the control whose entry step ran last
    QPointer<PopupMenu> m_popupMenu;
    QMetaObject::Connection m_focusConnection;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Form::BorderIcons)

// Creates a form and runs its creation event. owner == nullptr: the
// application owns it. A failure of OnCreate frees the form and goes on.
template<typename T, typename... Args>
T *create(QWidget *owner = nullptr, Args &&...args);

void adoptByApplication(Form *form);

template<typename T, typename... Args>
T *create(QWidget *owner, Args &&...args)
{
    T *form = new T(owner, std::forward<Args>(args)...);
    if (!owner)
        adoptByApplication(form);
    try {
        form->afterConstruction();
    } catch (...) {
        form->destroyWithoutEvent();
        throw;
    }
    return form;
}

} // namespace ui

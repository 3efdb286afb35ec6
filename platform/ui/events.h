#pragma once

// Event types shared by forms and controls. Events are plain members holding
// a std::function: a form binds them in its constructor (its "design"), and a
// base class may read a handler, keep it and put another one in its place.

#include <QChar>
#include <Qt>
#include <QtGlobal>

#include <functional>

class QKeyEvent;
class QObject;

namespace ui {

class GridColumn;

// Shift, Ctrl and Alt held with a key. "Exactly Ctrl" is shift == Qt::ControlModifier.
using ShiftState = Qt::KeyboardModifiers;

// Sender is the component that raised the event (or the one a caller passes on).
using NotifyEvent = std::function<void(QObject *sender)>;
// Key is a Windows-style virtual key code (see the VK_ constants); setting it
// to 0 consumes the key.
using KeyEvent = std::function<void(QObject *sender, quint16 &key, ShiftState shift)>;
// Key is the typed character (13 Enter, 8 backspace, 27 Esc, 3 copy, 22 paste,
// 24 cut); the handler may change it, or set it to QChar(0) to discard it.
using KeyPressEvent = std::function<void(QObject *sender, QChar &key)>;
using CloseQueryEvent = std::function<void(QObject *sender, bool &canClose)>;
using TitleClickEvent = std::function<void(GridColumn *column)>;

// How a modal form or a message box ended.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// Virtual key codes as handlers see them. Letters and digits are their
// upper-case ASCII codes ('A' = 65, '0' = 48).
constexpr quint16 VK_BACK = 8;
constexpr quint16 VK_TAB = 9;
constexpr quint16 VK_RETURN = 13;
constexpr quint16 VK_SHIFT = 16;
constexpr quint16 VK_CONTROL = 17;
constexpr quint16 VK_MENU = 18;
constexpr quint16 VK_PAUSE = 19;
constexpr quint16 VK_CAPITAL = 20;
constexpr quint16 VK_ESCAPE = 27;
constexpr quint16 VK_SPACE = 32;
constexpr quint16 VK_PRIOR = 33;
constexpr quint16 VK_NEXT = 34;
constexpr quint16 VK_END = 35;
constexpr quint16 VK_HOME = 36;
constexpr quint16 VK_LEFT = 37;
constexpr quint16 VK_UP = 38;
constexpr quint16 VK_RIGHT = 39;
constexpr quint16 VK_DOWN = 40;
constexpr quint16 VK_INSERT = 45;
constexpr quint16 VK_DELETE = 46;
constexpr quint16 VK_NUMPAD0 = 96;
constexpr quint16 VK_MULTIPLY = 106;
constexpr quint16 VK_ADD = 107;
constexpr quint16 VK_SUBTRACT = 109;
constexpr quint16 VK_DECIMAL = 110;
constexpr quint16 VK_DIVIDE = 111;
constexpr quint16 VK_F1 = 112;
constexpr quint16 VK_F2 = 113;
constexpr quint16 VK_F3 = 114;
constexpr quint16 VK_F4 = 115;
constexpr quint16 VK_F5 = 116;
constexpr quint16 VK_F12 = 123;

// The virtual key code of a Qt key event (0 when it has none).
quint16 virtualKey(const QKeyEvent &event);
// The Qt key of a virtual key code (Qt::Key_unknown when it has none).
Qt::Key qtKey(quint16 virtualKey);
// The character a key event types, as a key-press handler sees it:
// Enter 13, Backspace 8, Esc 27, Ctrl+letter 1..26, printable text as is;
// QChar(0) when the key types nothing (arrows, F keys, Tab, Delete).
QChar typedChar(const QKeyEvent &event);

// The shift state of a key event (Shift, Ctrl, Alt; keypad flag dropped).
ShiftState shiftStateOf(const QKeyEvent &event);

} // namespace ui

#pragma once

// The numeric edit box's reading of key events: the Windows virtual-key
// code of a Qt key, which its OnKeyDown handlers receive, and the character
// a key stroke types.

#include <QChar>

#include <optional>

class QKeyEvent;

namespace numedit {

// The virtual-key code of the key (digits and letters as their capitals,
// the keypad, function and navigation keys); 0 for a key without one.
quint16 virtualKeyOf(const QKeyEvent *event);

// The character a key stroke types into an edit box, if any: printable
// text (with or without Alt), Backspace, Enter and the Ctrl+letter control
// characters.
std::optional<QChar> typedCharacter(const QKeyEvent *event);

} // namespace numedit

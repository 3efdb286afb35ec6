#pragma once

// The built-in texts of our grid and combo controls that a translation file
// may replace, by key. The built-in text is the one shown when no file is
// loaded or the selected language leaves the key out.

namespace i18n {

struct ControlText
{
    const char *key;
    const char *builtIn;
};

namespace texts {

// Grid with no rows.
inline constexpr ControlText GridNoData {"GridNoDataText", "<No data to display>"};
// Footer cell counting the rows ("%1" is the count).
inline constexpr ControlText GridRowCount {"GridRowCountText", "%1 record(s)"};
// Check-box column values as text.
inline constexpr ControlText GridChecked {"GridCheckedText", "Checked"};
inline constexpr ControlText GridUnchecked {"GridUncheckedText", "Unchecked"};
// Context menu of the edit part of combo boxes and edit boxes.
inline constexpr ControlText EditMenuUndo {"EditMenuUndo", "&Undo"};
inline constexpr ControlText EditMenuCut {"EditMenuCut", "Cu&t"};
inline constexpr ControlText EditMenuCopy {"EditMenuCopy", "&Copy"};
inline constexpr ControlText EditMenuPaste {"EditMenuPaste", "&Paste"};
inline constexpr ControlText EditMenuDelete {"EditMenuDelete", "&Delete"};
inline constexpr ControlText EditMenuSelectAll {"EditMenuSelectAll", "Select &All"};
// Combo box with an empty list.
inline constexpr ControlText ComboNoItems {"ComboNoItemsText", "<No items>"};

} // namespace texts

} // namespace i18n

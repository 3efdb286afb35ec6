#pragma once

#include "core/export.h"

#include <QLocale>

namespace core {

// The program's language decides how numbers and dates read and what
// language Qt's own dialogs speak, not the environment (LANG unset, C.UTF-8
// or any other): until a language is chosen it is Portuguese (Brazil).
//
// setProgramLocale makes locale Qt's default locale (QLocale()), takes its
// separators into formatSettings() and, when an application object runs,
// replaces the Qt translation loaded for the previous locale.
KEVRA_CORE_EXPORT void setProgramLocale(const QLocale &locale);
KEVRA_CORE_EXPORT QLocale programLocale();

// Loads Qt's own translation for the program's locale (qtbase_<locale>.qm of
// the system's Qt, from qt6-translations-l10n) into the running application,
// in place of one loaded before: the print dialog, the edit boxes' context
// menu and Qt's file warnings speak the program's language. False when there
// is no application object or no translation (English needs none).
KEVRA_CORE_EXPORT bool installQtTranslations();

} // namespace core

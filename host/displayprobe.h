#pragma once

#include <QString>

namespace host {

// Whether a window can be opened: Qt ends the process (SIGABRT) when no
// platform plugin finds its display, so the host asks the display servers
// the environment names first, the way Qt's own plugins connect to them.
// Empty when one answers, or when QT_QPA_PLATFORM chooses the platform;
// otherwise the reason, in words for the user.
QString unreachableDisplay();

} // namespace host

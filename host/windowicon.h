#pragma once

#include "installpaths.h"

#include <QIcon>

namespace host {

// The icon of kevra-host's windows: the desktop theme's
// kevra-sumario-inventario (hicolor, installed with the package), else the
// file beside the program. Needs a QGuiApplication.
inline QIcon programIcon()
{
    return QIcon::fromTheme(QStringLiteral("kevra-sumario-inventario"), QIcon(programIconPath()));
}

} // namespace host

#pragma once

#include <QString>

namespace host {

// Where an installed (or built) kevra-host finds its parts, all relative to
// the program's own folder so that a copied or extracted tree runs as it is.

// The folder of the running program.
QString programDir();

// The module: $KEVRA_MODULE when set, else libsumario_inventario.so in the
// private library folder (lib/<multiarch>/kevra/ of an installed tree, lib/
// of the build tree).
QString defaultModulePath();

// The demo settings template under share/kevra/.
QString demoSettingsTemplatePath();

// The program's scalable icon under share/icons/hicolor/ beside the program
// (windowicon.h makes it the windows' icon).
QString programIconPath();

// The project's version ("1.0.0").
QString programVersion();

} // namespace host

#pragma once

#include "core/export.h"

#include <QString>
#include <QStringList>

namespace core {

// The value of a "NAME=value" line in a parameter list, as connection
// parameters are kept: the first line whose name (trimmed, in any case)
// is name; everything after its first '=' as it is, blanks included. An
// empty string when no line has that name.
KEVRA_CORE_EXPORT QString paramValue(const QStringList &params, const QString &name);

} // namespace core

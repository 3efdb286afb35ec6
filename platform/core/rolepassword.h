#pragma once

#include "core/export.h"

#include <QString>

namespace core {

// Length of a database role password as the host database makes them.
constexpr int RolePasswordLength = 29;

// True for a role password as the host database makes them: 29 characters,
// each an upper-case letter A-Z or a digit 0-9. Whatever else a settings file
// holds in its place is refused before it reaches a statement.
KEVRA_CORE_EXPORT bool isValidRolePassword(const QString &password);

} // namespace core

#pragma once

#include <QString>

#include <optional>

struct stat;

namespace host {

// Where the host's settings file is looked for, in order:
//   1. the file named by --settings,
//   2. $KEVRA_SETTINGS,
//   3. $XDG_CONFIG_HOME/kevra/kevra.ini (~/.config/kevra/kevra.ini),
//   4. /etc/kevra/kevra.ini.
// A named file (1, 2) is used whether or not it exists; of 3 and 4 the
// first that exists. Empty when nothing names a file and neither exists.
QString findSettingsFile(const std::optional<QString> &named);

// The user's own settings file (3 above).
QString userSettingsPath();

// The system's settings file (4 above).
QString systemSettingsPath();

// Why a file holding passwords may not be used, or empty when it may: it
// must be a regular file closed to others, and either the user's own and
// closed to its group (chmod 600), or owned by root and readable by a group
// of its own (root:kevra, chmod 640) of which the user is a member.
QString secretsFileRefusal(const struct stat &info, const QString &path);

// Whether this user can read path and use it as a settings file.
bool usableSettingsFile(const QString &path);

// Copies the demo settings template (owner-only) to userSettingsPath()
// unless a file is there already; never replaces one. Returns true when it
// wrote the file. Throws core::Exception when it cannot.
bool installDemoSettings(const QString &templatePath);

} // namespace host

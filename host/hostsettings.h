#pragma once

#include <QString>

namespace host {

struct Login
{
    QString userName;
    QString password;
};

// Settings of a host installation, read from an ini file:
//
//   [Conexao]
//   SERVER NAME=...      the database of "kevra-host run" given no BANCO
//   USER NAME=...        login used by kevra-host commands
//   PASSWORD=...
//   DEFAULT COMPANY=1    company set in the session after logging in
//   [Papel]
//   KEVRA_USER=...       password of the database role
//
// An INI file as core::IniFile reads them, like the module's settings file.
// The file holds passwords: it is refused unless it is a regular file closed
// to others, and either the user's own closed to its group (chmod 600) or a
// system file of root readable by a group of the user (see
// secretsFileRefusal).
struct HostSettings
{
    QString path;
    QString serverName;
    Login login;
    QString rolePassword;
    double defaultCompany = 1;

    // Throws core::Exception for a missing, unreadable or too open file, or
    // a role password that is not 29 upper-case letters and digits
    // (core::isValidRolePassword).
    static HostSettings load(const QString &path);
    // The settings file found without --settings (findSettingsFile); empty
    // when there is none.
    static QString defaultPath();
};

} // namespace host

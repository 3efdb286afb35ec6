#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace host {

// Keeps passwords out of crash dumps: the process becomes non-dumpable (no
// core file, no ptrace by other processes of the user) and its core size
// limit 0. Called first thing by kevra-host.
void protectSecretsInMemory();

// Overwrites the characters of the text (its own copy, detached first) and
// empties it.
void wipe(QString &secret);
void wipe(QByteArray &secret);

// Asks for a password on the terminal without echo, when standard input is
// a terminal; the prompt goes to standard error. nullopt otherwise.
std::optional<QString> readPasswordFromTerminal(const QString &prompt);

// The first line of a password file. A regular file must be closed to others
// as a settings file is (secretsFileRefusal); a pipe (--password-file
// <(...)) is read as it is. Throws core::Exception.
QString readPasswordFile(const QString &path);

} // namespace host

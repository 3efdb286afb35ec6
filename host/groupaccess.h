#pragma once

#include <QString>

#include <sys/types.h>

namespace host {

// A host database shared by a group of clerks: the database file, its WAL
// and shared-memory files (mode 660) in a folder of the group with the
// setgid bit (mode 2770), so that every file made there belongs to the
// group and stays closed to others.

// Whether the process's user belongs to group (as effective or
// supplementary group).
bool isMemberOf(gid_t group);
// The group's name ("kevra"), or its number when it has none.
QString groupName(gid_t group);
// The process's user name ("maria"), or its number.
QString currentUserName();

// The group named name; throws core::Exception in Portuguese when there is
// no such group or the user is not a member (root may name any group).
gid_t groupForSharing(const QString &name);

// Makes folder (created when missing, with its parents as the umask allows)
// the group's: group gid, mode 2770. An existing folder must already belong
// to the user (or the user is root); its group and mode are then set.
void prepareGroupFolder(const QString &folder, gid_t gid);

// Gives the file to the group, mode 660, and checks the result (owner, group,
// mode); throws naming the file otherwise. A missing file is skipped.
void shareFileWithGroup(const QString &file, gid_t gid);

// Before a host database file is opened: the user may enter its folder, read
// and write the file and its WAL and shared-memory files, and create them in
// the folder. Throws core::Exception with a sentence that names the file or
// folder and, where a group grants the rights, the group and whether the
// user belongs to it.
void checkDatabaseAccess(const QString &path);

} // namespace host

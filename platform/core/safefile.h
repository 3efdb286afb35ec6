#pragma once

#include "core/errors.h"
#include "core/export.h"

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace core {

// A file that could not be written. The text names the file and the reason
// in the user's words; an existing file of that name was left as it was.
class KEVRA_CORE_EXPORT FileWriteError : public Exception
{
public:
    using Exception::Exception;
    ~FileWriteError() override;
};

// Reads a written file back (open for reading, at its start) and says
// whether it is whole. Ready-made checks for our formats are below.
using ContentCheck = std::function<bool(QIODevice &written)>;

// Where a write to target lands: target itself when it is a regular file or
// missing in an existing folder; the file a symbolic link leads to (through
// any chain of links, also when that file is missing). Raises FileWriteError
// for a folder, a named pipe, a device, a socket, a missing folder, a loop of
// links or an empty name.
KEVRA_CORE_EXPORT QString resolveWriteTarget(const QString &target);

// A file written so that it appears complete or not at all. The
// constructor resolves the target (as resolveWriteTarget) and creates a
// temporary file in its folder for the writer to fill by its path:
// - Hidden: a hidden ".kevra-…" file with the target's suffix, which the
//   writer may reopen or recreate (writers that go by the name);
// - Unnamed: a file with no name in the folder where the filesystem allows
//   it (Linux O_TMPFILE; its path is then a /proc/self/fd link the writer
//   may reopen and truncate, not remove), else as Hidden. A process killed
//   while it writes (SIGKILL too) leaves nothing beside the target.
// commit() syncs it to the disk, reads it back through check (when given)
// and puts it in the target's place (linkat for an unnamed file, or a rename
// over the target) with the target's mode and owner (a new file gets the
// mode the umask allows). A failure on the way raises FileWriteError naming
// the target, never the temporary file; the temporary file goes unless
// committed, and an existing target is left as it was.
class KEVRA_CORE_EXPORT ReplacingFile
{
public:
    enum class TemporaryNaming { Hidden,
                                 Unnamed };

    explicit ReplacingFile(const QString &target, TemporaryNaming naming = TemporaryNaming::Hidden);
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    QString temporaryPath() const;
    // The file that will be replaced: the target, or the file its links lead to.
    QString resolvedPath() const;

    // expectedSize: the least size the written file must have (-1: any).
    void commit(const ContentCheck &check = {}, qint64 expectedSize = -1);

    // Raises the FileWriteError of this target for reason ("não há espaço
    // livre no disco").
    [[noreturn]] void fail(const QString &reason) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Writes a file through a ReplacingFile: write() fills the temporary file
// given by its path, then it is committed with check. A failure of write()
// goes on as it was, after the temporary file is removed.
KEVRA_CORE_EXPORT void writeThenReplace(const QString &target,
                                        const std::function<void(const QString &temporaryPath)> &write,
                                        const ContentCheck &check = {});

// The same for a writer of a device: write() gets the temporary file open
// for writing, a file with no name until it is complete (Unnamed above). A write the file did not take whole (a full disk, a size
// limit), a failed flush or a file shorter than what was written is a
// failed write, also when the writer did not look at what its device
// answered.
KEVRA_CORE_EXPORT void writeDeviceThenReplace(const QString &target,
                                              const std::function<void(QIODevice &temporary)> &write,
                                              const ContentCheck &check = {});

// A PDF file that ends as a complete one does: "%PDF-" at the start, and at
// the end "startxref", the offset of a cross-reference section that is in
// the file, and "%%EOF".
KEVRA_CORE_EXPORT bool isCompletePdf(QIODevice &file);

// A zip file (workbooks are zip files) whose end record is in place and
// points at a central directory that ends where the record begins.
KEVRA_CORE_EXPORT bool isCompleteZip(QIODevice &file);

// The user's documents folder (the XDG one) when it is a folder the user may
// write to; else the home folder. Nothing is created.
KEVRA_CORE_EXPORT QString documentsFolder();

} // namespace core

#pragma once

#include <QString>

#include <functional>

namespace xlsx {

// Writes a file so that it appears complete or not at all: write() fills a
// temporary file beside target (same folder, hidden name, same suffix), which
// then takes the target's place with the mode the target had (or a new
// file's). When write() or the renaming fails, the temporary file goes, an
// existing target stays as it was, and the failure goes on (renaming and
// creating raise xlsx::Error naming target).
void writeThenReplace(const QString &target, const std::function<void(const QString &temporaryPath)> &write);

} // namespace xlsx

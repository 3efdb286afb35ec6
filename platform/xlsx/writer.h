#pragma once

#include <QString>

namespace xlsx {

class Workbook;

// Writes the workbook as an Office Open XML file at path, whatever its
// extension. The file is built beside the target under a temporary name and
// renamed over the target once complete, so a failure leaves an existing
// target unchanged and no partial file behind. Raises Error.
void writeWorkbookFile(const Workbook &book, const QString &path);

} // namespace xlsx

#pragma once

#include "report/pagesource.h"

#include <QString>

#include <memory>
#include <vector>

namespace report {

// Report archive file (".raf"): the generated pages of a run, as display
// lists, to be read back, viewed and printed later.
//
// Layout (QDataStream, version Qt_6_0, big-endian):
//   bytes   "KVRARCH1"
//   quint32 format version (1)
//   QString document name
//   qint32  page width, qint32 page height (micrometres), bool landscape
//   quint32 font count, then per font:
//           QString family, qint32 size (thousandths of a point),
//           quint32 style flags (1 bold, 2 italic, 4 underline, 8 strike-out),
//           quint32 colour (ARGB)
//   quint32 page count, then per page:
//           qint32 page number, quint32 item count, then per item:
//           quint8 kind (0 text, 1 line, 2 rectangle), quint16 font,
//           bool clipped, qint32 x, y, x2, y2, pen,
//           quint32 colour, quint32 fill (ARGB),
//           qint32 clip left, top, width, height, QString text
// Coordinates are micrometres from the page's top-left corner; a text item's
// y is its baseline.
void writeArchive(PageSource &source, const QString &fileName);

// A document read back from an archive. Raises core::Exception for a file
// that cannot be read or is not an archive.
class ArchiveDocument : public PageSource
{
public:
    static std::shared_ptr<ArchiveDocument> load(const QString &fileName);

    QString documentName() const override { return m_name; }
    PageFormat pageFormat() const override { return m_format; }
    const FontTable &fonts() const override { return m_fonts; }
    const Page *page(int index) override;
    int availablePageCount() const override { return int(m_pages.size()); }
    bool isComplete() const override { return true; }

private:
    QString m_name;
    PageFormat m_format;
    FontTable m_fonts;
    std::shared_ptr<DrawStore> m_store = std::make_shared<DrawStore>();
    std::vector<Page> m_pages;
};

} // namespace report

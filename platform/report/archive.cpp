#include "report/archive.h"

#include "core/errors.h"
#include "core/safefile.h"

#include <QDataStream>
#include <QFile>

namespace report {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'R', 'A', 'R', 'C', 'H', '1'};
constexpr quint32 kVersion = 1;

QString unreadable(const QString &fileName)
{
    return QStringLiteral("'%1' is not a readable report archive").arg(fileName);
}

} // namespace

void writeArchive(PageSource &source, const QString &fileName)
{
    const int pageCount = source.pageCount();
    core::writeDeviceThenReplace(
        fileName,
        [&](QIODevice &file) {
            QDataStream out(&file);
            out.setVersion(QDataStream::Qt_6_0);
            out.writeRawData(kMagic, sizeof kMagic);
            out << kVersion << source.documentName();
            const PageFormat format = source.pageFormat();
            out << qint32(format.width) << qint32(format.height) << format.landscape;
            const FontTable &fonts = source.fonts();
            out << quint32(fonts.count());
            for (int i = 0; i < fonts.count(); ++i) {
                const Font &f = fonts.at(i);
                out << f.family << qint32(std::lround(f.size * 1000)) << quint32(f.style) << quint32(f.color.rgba());
            }
            out << quint32(pageCount);
            for (int i = 0; i < pageCount; ++i) {
                const Page &page = *source.page(i);
                out << qint32(page.number) << quint32(page.items.size());
                for (const DrawItem &item : page.items) {
                    // Clip box as on the page (zero when not clipped).
                    const MicronRect clip = item.clipped ? item.clip() : MicronRect();
                    out << quint8(item.kind) << item.font << item.clipped << qint32(item.x) << qint32(item.y)
                        << qint32(item.x2()) << qint32(item.y2()) << qint32(item.pen()) << quint32(item.color())
                        << quint32(item.fill()) << qint32(clip.left) << qint32(clip.top) << qint32(clip.width)
                        << qint32(clip.height) << item.text().toString();
                }
            }
            if (out.status() != QDataStream::Ok)
                throw core::FileWriteError(
                    QStringLiteral("Não foi possível gravar o arquivo \"%1\": erro ao gravar o arquivo de relatório.")
                        .arg(fileName));
        },
        [](QIODevice &written) { return written.read(sizeof kMagic) == QByteArray(kMagic, sizeof kMagic); });
}

std::shared_ptr<ArchiveDocument> ArchiveDocument::load(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw core::Exception(QStringLiteral("Não foi possível abrir o arquivo '%1'").arg(fileName));
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    char magic[sizeof kMagic];
    quint32 version = 0;
    if (in.readRawData(magic, sizeof magic) != int(sizeof magic) || memcmp(magic, kMagic, sizeof kMagic) != 0)
        throw core::Exception(unreadable(fileName));
    in >> version;
    if (version != kVersion)
        throw core::Exception(unreadable(fileName));

    auto doc = std::shared_ptr<ArchiveDocument>(new ArchiveDocument);
    qint32 width = 0, height = 0;
    in >> doc->m_name >> width >> height >> doc->m_format.landscape;
    doc->m_format.width = width;
    doc->m_format.height = height;
    quint32 fontCount = 0;
    in >> fontCount;
    for (quint32 i = 0; i < fontCount && in.status() == QDataStream::Ok; ++i) {
        Font f;
        qint32 size = 0;
        quint32 style = 0, color = 0;
        in >> f.family >> size >> style >> color;
        f.size = size / 1000.0;
        f.style = style;
        f.color = QColor::fromRgba(color);
        doc->m_fonts.indexOf(f);
    }
    quint32 pageCount = 0;
    in >> pageCount;
    for (quint32 p = 0; p < pageCount && in.status() == QDataStream::Ok; ++p) {
        Page page;
        page.store = doc->m_store;
        qint32 number = 0;
        quint32 itemCount = 0;
        in >> number >> itemCount;
        page.number = number;
        for (quint32 i = 0; i < itemCount && in.status() == QDataStream::Ok; ++i) {
            DrawItem item;
            quint8 kind = 0;
            qint32 x, y, x2, y2, pen, cl, ct, cw, ch;
            quint32 color, fill;
            QString text;
            in >> kind >> item.font >> item.clipped >> x >> y >> x2 >> y2 >> pen >> color >> fill >> cl >> ct >> cw >> ch >> text;
            if (kind > quint8(DrawItem::Kind::Rect) || (kind == 0 && int(item.font) >= doc->m_fonts.count()))
                throw core::Exception(unreadable(fileName));
            item.kind = DrawItem::Kind(kind);
            item.x = x;
            item.y = y;
            DrawStyle style;
            style.pen = pen;
            style.color = color;
            style.fill = fill;
            if (item.kind == DrawItem::Kind::Text) {
                if (item.clipped)
                    style.clip = {cl - x, ct - y, cw, ch};
                item.setText(doc->m_store->text(text));
            } else {
                item.setX2(x2);
                item.setY2(y2);
            }
            item.setStyle(doc->m_store->style(style));
            page.items.push_back(item);
        }
        doc->m_pages.push_back(std::move(page));
    }
    if (in.status() != QDataStream::Ok)
        throw core::Exception(unreadable(fileName));
    return doc;
}

const Page *ArchiveDocument::page(int index)
{
    return index >= 0 && index < int(m_pages.size()) ? &m_pages[size_t(index)] : nullptr;
}

} // namespace report

/*
 * Encodes text as hex and writes numbered objects to a device while tracking where each one
 * starts. newObject hands out a number, beginObject notes the current position under it, and put
 * moves that position on by what it wrote. writeCrossReference turns the noted offsets into the
 * table, so it comes after the last object.
 */
#include "report/pdfobjects_p.h"

#include <QIODevice>

namespace report::pdf {

QByteArray hexUtf16(const QString &text)
{
    QByteArray result;
    Out out(result);
    for (QChar c : text)
        out.hex4(c.unicode());
    return result;
}

QByteArray infoString(const QString &text)
{
    return "<FEFF" + hexUtf16(text) + '>';
}

ObjectWriter::ObjectWriter(QIODevice &device)
    : m_device(device)
{
}

void ObjectWriter::put(const char *data, qint64 length)
{
    if (deviceFailed)
        return;
    // A short write counts as a failure too; position then stays put and later calls return at
    // once.
    const qint64 written = m_device.write(data, length);
    if (written != length) {
        deviceFailed = true;
        deviceError = m_device.errorString();
        return;
    }
    position += length;
}

int ObjectWriter::newObject()
{
    // The list starts with five slots, for 0 and the four fixed numbers, so the first number given
    // out is 5.
    m_offsets.push_back(0);
    return int(m_offsets.size() - 1);
}

void ObjectWriter::beginObject(int number)
{
    m_offsets[size_t(number)] = position;
    QByteArray head;
    Out(head) << number << " 0 obj\n";
    put(head);
}

void ObjectWriter::writeObject(int number, const QByteArray &body)
{
    beginObject(number);
    put(body);
    put("\nendobj\n", 8);
}

void ObjectWriter::writeStream(int number, const QByteArray &data, const QByteArray &extra)
{
    writeStream(number, data.constData(), size_t(data.size()), kCompression, extra);
}

void ObjectWriter::writeStream(int number, const char *data, size_t size, int level, const QByteArray &extra)
{
    writeCompressedStream(number, compress(data, size, level), extra);
}

QByteArray ObjectWriter::compress(const char *data, size_t size, int level)
{
    return qCompress(reinterpret_cast<const uchar *>(data), qsizetype(size), level);
}

void ObjectWriter::writeCompressedStream(int number, const QByteArray &packed, const QByteArray &extra)
{
    // qCompress puts the length before the zlib stream.
    const qint64 length = qMax<qint64>(0, packed.size() - 4);
    QByteArray head;
    // A packed size of 100 gives a /Length of 96; the newline before endstream is not counted in
    // it.
    Out(head) << "<< /Length " << length << " /Filter /FlateDecode" << extra << " >>\nstream\n";
    beginObject(number);
    put(head);
    put(packed.constData() + 4, length);
    put("\nendstream\nendobj\n", 18);
}

void ObjectWriter::writeCrossReference()
{
    const qint64 xref = position;
    QByteArray table;
    Out x(table);
    x << "xref\n0 " << qint64(m_offsets.size()) << "\n0000000000 65535 f \n";
    // Each entry takes exactly 20 bytes, which lets a reader find it by number: offset 15 is
    // padded to 0000000015.
    for (size_t i = 1; i < m_offsets.size(); ++i)
        x << QByteArray::number(m_offsets[i]).rightJustified(10, '0') << " 00000 n \n";
    x << "trailer\n<< /Size " << qint64(m_offsets.size()) << " /Root " << kCatalog << " 0 R /Info " << kInfo
      << " 0 R >>\nstartxref\n"
      << xref << "\n%%EOF\n";
    put(table);
}

} // namespace report::pdf

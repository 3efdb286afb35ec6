#pragma once

// The PDF writer's objects and cross-reference table: numbers and tokens
// written into buffers, the numbered objects and streams of the file with
// their offsets, and the table and trailer that end it. Internal to the
// report engine's PDF writer (pdfwriter, pdfcontent, pdffonts).

#include <QByteArray>
#include <QString>

#include <cstring>
#include <memory>
#include <vector>

class QIODevice;

namespace report::pdf {

// zlib level of the page streams: most of the gain of the higher levels
// for a fraction of their time.
constexpr int kCompression = 5;

// Catalogue, page tree, shared resources and document information have
// these object numbers; the others follow.
constexpr int kCatalog = 1;
constexpr int kPageTree = 2;
constexpr int kResources = 3;
constexpr int kInfo = 4;

// Writes the digits of a whole number at p; returns the end.
inline char *writeDigits(char *p, quint64 value)
{
    char reversed[20];
    int n = 0;
    do {
        reversed[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *p++ = reversed[--n];
    return p;
}

// Writes a whole number at p (at most 20 bytes); returns the end.
inline char *writeInteger(char *p, qint64 value)
{
    if (value < 0) {
        *p++ = '-';
        return writeDigits(p, quint64(0) - quint64(value));
    }
    return writeDigits(p, quint64(value));
}

// Writes a number given in thousandths as fixed decimals without trailing
// zeros, "-12.5", at p (at most 24 bytes); returns the end.
inline char *writeThousandths(char *p, qint64 thousandths)
{
    if (thousandths < 0) {
        *p++ = '-';
        thousandths = -thousandths;
    }
    p = writeDigits(p, quint64(thousandths / 1000));
    if (const int fraction = int(thousandths % 1000)) {
        *p++ = '.';
        *p++ = char('0' + fraction / 100);
        if (fraction % 100 != 0) {
            *p++ = char('0' + fraction / 10 % 10);
            if (fraction % 10 != 0)
                *p++ = char('0' + fraction % 10);
        }
    }
    return p;
}

// Appends PDF tokens to a buffer; numbers with up to three decimals.
class Out
{
public:
    explicit Out(QByteArray &data)
        : m_data(data)
    {
    }
    Out &operator<<(const char *text)
    {
        m_data.append(text);
        return *this;
    }
    Out &operator<<(const QByteArray &text)
    {
        m_data.append(text);
        return *this;
    }
    Out &operator<<(char c)
    {
        m_data.append(c);
        return *this;
    }
    Out &operator<<(qint64 value)
    {
        appendInteger(value);
        return *this;
    }
    Out &operator<<(int value) { return *this << qint64(value); }
    Out &operator<<(double value)
    {
        char text[24];
        m_data.append(text, writeThousandths(text, std::llround(value * 1000.0)) - text);
        return *this;
    }
    // A number followed by a space.
    Out &num(double value)
    {
        *this << value;
        m_data.append(' ');
        return *this;
    }
    void hex4(quint32 value)
    {
        static const char digits[] = "0123456789ABCDEF";
        const char text[4] = {digits[(value >> 12) & 15], digits[(value >> 8) & 15], digits[(value >> 4) & 15],
                              digits[value & 15]};
        m_data.append(text, 4);
    }

private:
    void appendInteger(qint64 value)
    {
        char text[24];
        m_data.append(text, writeInteger(text, value) - text);
    }

    QByteArray &m_data;
};

// A page's content stream as it is built: one buffer, reused from page to
// page, written to without the bookkeeping of QByteArray. Numbers are whole
// thousandths written as fixed decimals, as Out writes them.
class Content
{
public:
    void clear() { m_size = 0; }
    const char *data() const { return m_data.get(); }
    size_t size() const { return m_size; }

    // Room for more bytes at end().
    char *reserve(size_t more)
    {
        if (m_size + more > m_capacity) {
            const size_t capacity = std::max(m_capacity * 2, m_size + more + 4096);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (m_size > 0)
                std::memcpy(grown.get(), m_data.get(), m_size);
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void commit(const char *end) { m_size = size_t(end - m_data.get()); }

    void add(const char *text, size_t length)
    {
        if (length == 0)
            return;
        std::memcpy(reserve(length), text, length);
        m_size += length;
    }
    template<size_t N>
    void add(const char (&text)[N])
    {
        add(text, N - 1);
    }
    void add(char c)
    {
        *reserve(1) = c;
        ++m_size;
    }
    void add(const std::string &text) { add(text.data(), text.size()); }

    // A value in thousandths, followed by a space: "-12.5 ".
    void fixed(qint64 thousandths)
    {
        char *p = writeThousandths(reserve(32), thousandths);
        *p++ = ' ';
        commit(p);
    }
    // A number with up to three decimals, followed by a space.
    void num(double value) { fixed(std::llround(value * 1000.0)); }
    void integer(qint64 value) { commit(writeInteger(reserve(24), value)); }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

// A text as UTF-16 hex digits, without the angle brackets.
QByteArray hexUtf16(const QString &text);
// A text string of the document information, as UTF-16 with its mark.
QByteArray infoString(const QString &text);

// The file as numbered objects written one after the other to a device:
// each object's offset is kept for the cross-reference table. A device that
// refuses a write stops all further writing; deviceFailed and deviceError
// tell it.
class ObjectWriter
{
public:
    explicit ObjectWriter(QIODevice &device);

    void put(const char *data, qint64 length);
    void put(const QByteArray &data) { put(data.constData(), data.size()); }

    // A new object number (its offset is set when it is written).
    int newObject();
    void beginObject(int number);
    void writeObject(int number, const QByteArray &body);
    // A stream compressed with zlib at the level given; extra goes into its
    // dictionary after /Filter.
    void writeStream(int number, const QByteArray &data, const QByteArray &extra = QByteArray());
    void writeStream(int number, const char *data, size_t size, int level, const QByteArray &extra = QByteArray());
    // The same in two steps: the data compressed (on any thread), then
    // written as the stream object.
    static QByteArray compress(const char *data, size_t size, int level);
    void writeCompressedStream(int number, const QByteArray &packed, const QByteArray &extra = QByteArray());
    // The cross-reference table and the trailer, after the last object.
    void writeCrossReference();

    qint64 position = 0;
    bool deviceFailed = false;
    QString deviceError;

private:
    QIODevice &m_device;
    std::vector<qint64> m_offsets {0, 0, 0, 0, 0}; // by object number; 0 unused
};

} // namespace report::pdf

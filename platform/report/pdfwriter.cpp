#include "report/pdfwriter.h"

#include "core/safefile.h"
#include "report/pagesource.h"
#include "report/pdfcontent_p.h"
#include "report/pdffonts_p.h"
#include "report/pdfobjects_p.h"

#include <QDateTime>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

// The writer's worker: pages are generated on the calling thread and handed
// over, a few at a time, to a thread that builds their content (pdfcontent),
// keeps the glyphs they use (pdffonts) and writes them as objects
// (pdfobjects); at the end it writes the fonts, the page tree and the
// cross-reference table. A third thread compresses each page's content
// while the worker builds the next one; the pages are written in order, so
// the file is the same as if one thread did it all.

namespace report {

using namespace pdf;

namespace {

// Pages generated but not yet written, at most.
constexpr size_t kQueuedPages = 8;
// zlib level of the page content streams, which are most of a long
// document's bytes and, at level 5, most of the writer's time: written
// compactly (relative moves, glyph codes in binary), their text
// compresses at the fastest level to less than the old longer text did at
// level 5, in less than half the time.
constexpr int kPageCompression = 1;

// A generated page handed to the worker thread: a copy of its draw items
// and the stores their texts and styles live in, so that the page itself
// can go at once. A store only grows, and what it holds never moves, so the
// worker reads the texts of earlier pages while later ones are generated.
struct Job
{
    std::vector<DrawItem> items;
    std::shared_ptr<DrawStore> store;
    std::shared_ptr<DrawStore> earlierStore;
    std::vector<Font> newFonts; // fonts the document's table gained up to this page
};

// Compresses page contents on a thread of its own, in the order they are
// handed in.
class Compressor
{
public:
    explicit Compressor(int level)
        : m_level(level)
        , m_thread([this] { loop(); })
    {
    }
    ~Compressor()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    Compressor(const Compressor &) = delete;
    Compressor &operator=(const Compressor &) = delete;

    void push(QByteArray content)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_in.push_back(std::move(content));
        }
        m_changed.notify_all();
    }
    // The oldest content handed in, compressed; waits for it.
    QByteArray pop()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_out.empty() || m_error; });
        if (m_error)
            std::rethrow_exception(m_error);
        QByteArray packed = std::move(m_out.front());
        m_out.pop_front();
        return packed;
    }

private:
    void loop()
    {
        for (;;) {
            QByteArray content;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || !m_in.empty(); });
                if (m_stop)
                    return;
                content = std::move(m_in.front());
                m_in.pop_front();
            }
            try {
                QByteArray packed = ObjectWriter::compress(content.constData(), size_t(content.size()), m_level);
                std::lock_guard<std::mutex> lock(m_mutex);
                m_out.push_back(std::move(packed));
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_error = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    const int m_level;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_in;
    std::deque<QByteArray> m_out;
    std::exception_ptr m_error;
    bool m_stop = false;
    std::thread m_thread; // last: started once the rest is there
};

} // namespace

struct PdfWriter::Private : ObjectWriter
{
    using ObjectWriter::ObjectWriter;

    QString title;
    bool titleSet = false;
    QString creator = QStringLiteral("Kevra");

    // Output: only the worker writes while pages are written, the calling
    // thread before and after.
    std::vector<int> pageObjects;
    double pageWidth = 0, pageHeight = 0; // points

    FontSet fonts;

    // The queue between the two threads.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> queue;
    bool closed = false;
    bool finishWhenClosed = false; // the pages are all there: end the document
    bool workerFailed = false;
    std::exception_ptr workerError;

    // The content stream of the page being written, and the glyph codes of
    // one of its texts; kept from page to page.
    Content content;
    Content codes;
    std::vector<Item> items;
    // Pages whose content is with the compressor, not yet written.
    std::unique_ptr<Compressor> compressor;
    int pagesBuilt = 0;
    int pagesPending = 0;

    void writePage(const Job &job);
    void writeCompressedPage();
    void writePendingPages();
    void workerLoop();
    void finish();
};

void PdfWriter::Private::writePage(const Job &job)
{
    for (const Font &font : job.newFonts)
        fonts.addFont(font);
    readItems(job.items, items);
    buildPageContent(fonts, items, content, codes, pageHeight);
    ++pagesBuilt;
    if (!compressor)
        compressor = std::make_unique<Compressor>(kPageCompression);
    compressor->push(QByteArray(content.data(), qsizetype(content.size())));
    // One page is compressed while the next one is built.
    if (++pagesPending > 1)
        writeCompressedPage();
}

void PdfWriter::Private::writeCompressedPage()
{
    const QByteArray packed = compressor->pop();
    --pagesPending;
    const int contentObject = newObject();
    writeCompressedStream(contentObject, packed);
    const int pageObject = newObject();
    QByteArray page;
    Out(page) << "<< /Type /Page /Parent " << kPageTree << " 0 R /Resources " << kResources
              << " 0 R /MediaBox [0 0 " << pageWidth << ' ' << pageHeight << "] /Contents " << contentObject << " 0 R >>";
    writeObject(pageObject, page);
    pageObjects.push_back(pageObject);
}

void PdfWriter::Private::writePendingPages()
{
    while (pagesPending > 0 && !deviceFailed)
        writeCompressedPage();
}

void PdfWriter::Private::workerLoop()
{
    // The fonts are Qt objects of this thread (its font cache): they are
    // made, used and let go here, the document's end written here too.
    try {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return !queue.empty() || closed; });
                if (queue.empty())
                    break;
                job = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            writePage(job);
            if (deviceFailed)
                break;
        }
        bool complete = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            complete = closed && queue.empty() && finishWhenClosed && !deviceFailed;
        }
        if (complete)
            finish();
    } catch (...) {
        std::lock_guard<std::mutex> lock(mutex);
        workerError = std::current_exception();
    }
    compressor.reset();
    fonts = FontSet();
    std::lock_guard<std::mutex> lock(mutex);
    if (workerError || deviceFailed) {
        workerFailed = true;
        queue.clear();
    }
    changed.notify_all();
}

void PdfWriter::Private::finish()
{
    if (pagesBuilt == 0)
        writePage(Job {}); // a document has at least one page
    writePendingPages();
    writeFonts(fonts, *this);

    QByteArray tree;
    Out t(tree);
    t << "<< /Type /Pages /Kids [";
    for (int page : pageObjects)
        t << page << " 0 R ";
    t << "] /Count " << qint64(pageObjects.size()) << " >>";
    writeObject(kPageTree, tree);

    QByteArray catalog;
    Out(catalog) << "<< /Type /Catalog /Pages " << kPageTree << " 0 R >>";
    writeObject(kCatalog, catalog);

    const QDateTime now = QDateTime::currentDateTime();
    const int offset = now.offsetFromUtc() / 60;
    QByteArray date = now.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    date += offset >= 0 ? '+' : '-';
    date += QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') + '\'' + QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0') + '\'';
    QByteArray info;
    Out(info) << "<< /Title " << infoString(title) << " /Creator " << infoString(creator) << " /Producer "
              << infoString(QStringLiteral("Kevra")) << " /CreationDate (D:" << date << ") >>";
    writeObject(kInfo, info);

    writeCrossReference();
}

PdfWriter::PdfWriter(QIODevice &device)
    : d(std::make_unique<Private>(device))
{
}

PdfWriter::~PdfWriter() = default;

void PdfWriter::setTitle(const QString &title)
{
    d->title = title;
    d->titleSet = true;
}

void PdfWriter::setCreator(const QString &creator)
{
    d->creator = creator;
}

bool PdfWriter::write(PageSource &source, int fromPage, int toPage, const Progress &progress)
{
    fromPage = qMax(1, fromPage);
    if (!d->titleSet)
        d->title = source.documentName();
    // The paper in whole points, as the printer and Qt's PDF engine take it.
    const PageFormat format = source.pageFormat();
    const double w = toMm(format.landscape ? format.height : format.width);
    const double h = toMm(format.landscape ? format.width : format.height);
    const QPageLayout layout(QPageSize(QSizeF(w, h), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                             format.landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
    const QRect paper = layout.fullRectPoints();
    d->pageWidth = paper.width();
    d->pageHeight = paper.height();
    d->put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n", 15);

    std::thread worker([this] { d->workerLoop(); });
    bool stopped = false;
    std::exception_ptr failure;
    try {
        int fontsSeen = 0;
        for (int number = fromPage; toPage <= 0 || number <= toPage; ++number) {
            const Page *page = source.page(number - 1);
            if (!page)
                break;
            Job job;
            job.items = page->items;
            job.store = page->store;
            job.earlierStore = page->earlierStore;
            const FontTable &fonts = source.fonts();
            for (; fontsSeen < fonts.count(); ++fontsSeen)
                job.newFonts.push_back(fonts.at(fontsSeen));
            source.releasePagesBefore(number);
            {
                std::unique_lock<std::mutex> lock(d->mutex);
                d->changed.wait(lock, [&] { return d->queue.size() < kQueuedPages || d->workerFailed; });
                if (d->workerFailed)
                    break;
                d->queue.push_back(std::move(job));
            }
            d->changed.notify_all();
            if (progress && !progress(number)) {
                stopped = true;
                break;
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->closed = true;
        d->finishWhenClosed = !failure && !stopped;
        if (!d->finishWhenClosed)
            d->queue.clear();
    }
    d->changed.notify_all();
    worker.join();

    if (failure)
        std::rethrow_exception(failure);
    if (d->workerError)
        std::rethrow_exception(d->workerError);
    if (d->deviceFailed)
        throw core::FileWriteError(QStringLiteral("O arquivo PDF não pôde ser gravado: %1").arg(d->deviceError));
    if (stopped)
        return false;
    return true;
}

} // namespace report

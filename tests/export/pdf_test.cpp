// exportar_pdf: the report through the engine's PDF device.

#include "export_fixture.h"
#include "smalldisk.h"
#include "testenv.h"

#include "core/errors.h"
#include "core/safefile.h"
#include "report/archive.h"
#include "report/band.h"
#include "report/devices.h"
#include "report/font.h"
#include "report/report.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QRandomGenerator>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

namespace export_test {
namespace {

// Runs the PDF export on a small report with one label in its title band, and checks the file, the
// messages and the state the report is left in. Further tests send larger content to a disk that
// fills up, to a named pipe and through a symbolic link, to pin down what happens to the file
// already there. The last test leaves the form aside and checks how a default file name is
// expanded and offered by the print dialog. The report is a member of the fixture, so it outlives
// the form, which TearDown frees first.
class ExportarPdfTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        relatorio.setDocumentName(QStringLiteral("Sumário"));
        relatorio.title()->setHeight(20);
        relatorio.title()->addLabel(QStringLiteral("ppLabel1"), QStringLiteral("Sumário de Inventário"), 10, 5, 100,
                                    report::Font(QStringLiteral("Arial"), 14));
    }

    report::Report relatorio;
};

TEST_F(ExportarPdfTest, WritesThePdfAndLeavesTheReportOnTheFileDevice)
{
    const QString file = path(QStringLiteral("sumario.pdf"));
    form->exportar_pdf(&relatorio, file);

    EXPECT_TRUE(contents(file).startsWith("%PDF"));
    ASSERT_EQ(uitest::messages().count(), 1);
    const auto &shown = uitest::messages().last().request;
    EXPECT_EQ(shown.text, Sucesso);
    EXPECT_EQ(shown.icon, ui::MessageIcon::Information);
    EXPECT_EQ(shown.buttons, ui::MessageButtons(ui::mbOK));
    // The export sets the device, the file name and the dialog flag on the caller's report and
    // does not put the old values back.
    EXPECT_EQ(relatorio.deviceType(), report::DeviceType::Pdf);
    EXPECT_EQ(relatorio.textFileName(), file);
    EXPECT_FALSE(relatorio.showPrintDialog());
    // With the dialog flag off, printing goes straight to the file without asking for a printer.
    EXPECT_TRUE(uitest::printerDialogs().requests().empty());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ExportarPdfTest, SecondExportToTheSamePathAsksBeforeReplacing)
{
    const QString file = path(QStringLiteral("duas.pdf"));
    writeFile(file, "primeiro");

    // The question comes up inside the export call, so its answer has to be waiting beforehand.
    uitest::messages().answerNext(ui::mrNo);
    form->exportar_pdf(&relatorio, file);
    ASSERT_NO_FATAL_FAILURE(expectOverwriteQuestion());
    EXPECT_EQ(contents(file), QByteArray("primeiro"));
    // Declined: the report was not touched either.
    EXPECT_EQ(relatorio.deviceType(), report::DeviceType::Screen);

    uitest::messages().clear();
    uitest::messages().answerNext(ui::mrYes);
    form->exportar_pdf(&relatorio, file);
    EXPECT_EQ(uitest::messages().texts(), (QStringList {Sobrescrever, Sucesso}));
    EXPECT_TRUE(contents(file).startsWith("%PDF"));
}

TEST_F(ExportarPdfTest, UnwritablePathRaisesWithoutSuccessMessage)
{
    const QString file = path(QStringLiteral("nao/existe.pdf"));
    EXPECT_THROW(form->exportar_pdf(&relatorio, file), core::Exception);
    EXPECT_TRUE(uitest::messages().texts().isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    // The name is set on the report before the write is tried, so it stays there after a failure.
    EXPECT_EQ(relatorio.textFileName(), file);

    // A folder in the way: nothing is claimed and nothing is left.
    ASSERT_TRUE(QDir(out.path()).mkpath(QStringLiteral("pasta.pdf/dentro")));
    // No question is recorded either, so a folder of that name is not offered for overwriting but
    // ends in an error.
    EXPECT_THROW(form->exportar_pdf(&relatorio, path(QStringLiteral("pasta.pdf"))), core::Exception);
    EXPECT_TRUE(uitest::messages().texts().isEmpty());
    // The subfolder shows that the folder in the way was neither emptied nor replaced.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("pasta.pdf/dentro"))).isDir());
    EXPECT_TRUE(leftovers().isEmpty());
}

// Pages enough for files bigger than the small disk: many lines of varied
// text in several fonts.
class ManyPages : public report::PageSource
{
public:
    ManyPages()
    {
        // The fixed seed gives the same pages, and so the same file sizes, on every run.
        QRandomGenerator random(11);
        const QString families[] = {QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Courier New")};
        // Six pages of 60 lines with 60 characters make 21600 random characters, which compress
        // poorly and keep the files large.
        for (int p = 0; p < 6; ++p) {
            report::Page page;
            page.number = p + 1;
            page.store = m_store;
            for (int line = 0; line < 60; ++line) {
                report::DrawItem item;
                // The family repeats every 3 lines and the style every 4, so together they go
                // through 12 different fonts.
                item.font = m_fonts.indexOf(report::Font(families[line % 3], 9, unsigned(line % 4)));
                item.x = 10000;
                // The last line sits at 10000 + 59 * 4000 = 246000, inside the page height of
                // 297000.
                item.y = 10000 + line * 4000;
                QString text;
                // Codes run from 33, the exclamation mark, to 33 + 89 = 122, the letter z, so no
                // spaces or control characters occur.
                for (int c = 0; c < 60; ++c)
                    text += QChar(u'!' + int(random.bounded(90)));
                item.setText(m_store->text(text));
                page.items.push_back(item);
            }
            m_pages.push_back(std::move(page));
        }
    }
    QString documentName() const override { return QStringLiteral("Muitas páginas"); }
    // The size is A4, 210 by 297 mm, in thousandths of a millimetre.
    report::PageFormat pageFormat() const override { return {210000, 297000, false}; }
    const report::FontTable &fonts() const override { return m_fonts; }
    // An index outside the pages gives null. The pointer goes into m_pages, which no longer
    // changes once the constructor is done.
    const report::Page *page(int index) override
    {
        return index >= 0 && index < int(m_pages.size()) ? &m_pages[size_t(index)] : nullptr;
    }
    int availablePageCount() const override { return int(m_pages.size()); }
    // The constructor builds all the pages, so a writer never has to wait for more.
    bool isComplete() const override { return true; }

private:
    report::FontTable m_fonts;
    // Created by its initializer before the constructor body runs, which hands this one store to
    // every page.
    std::shared_ptr<report::DrawStore> m_store = std::make_shared<report::DrawStore>();
    std::vector<report::Page> m_pages;
};

// Every report file on a disk that fills up: the previous file stays as it
// was, nothing is left beside it, an error names the file and no success is
// claimed.
TEST_F(ExportarPdfTest, FullDiskKeepsThePreviousFileAndClaimsNothing)
{
    testdisk::SmallDisk disk;
    ASSERT_TRUE(disk.isValid());
    ManyPages pages;
    // The form exports the fixture's report and not ManyPages, so that report needs bulk of its
    // own. The last label starts at 30 + 39 * 5 = 225, which is why the band is then raised to
    // 250.
    for (int line = 0; line < 40; ++line)
        relatorio.title()->addLabel(QStringLiteral("linha%1").arg(line), QString::number(line * 7919) + QStringLiteral(" çãõ ") + QString::number(line * 104729, 36).repeated(4),
                                    10, 30 + line * 5, 190, report::Font(QStringLiteral("Times New Roman"), 8, unsigned(line % 4)));
    relatorio.title()->setHeight(250);
    struct Case
    {
        const char *name;
        const char *file;
        std::function<void(const QString &)> write;
    };
    // The first two cases call the writers directly with ManyPages; the third goes through the
    // form, so the same promise is checked at both levels.
    const Case cases[] = {
        {"PDF", "relatorio.pdf", [&](const QString &file) { report::writePdf(pages, file); }},
        {"arquivo de relatório", "relatorio.raf", [&](const QString &file) { report::writeArchive(pages, file); }},
        {"exportar PDF", "exportado.pdf",
         [&](const QString &file) {
             // The earlier file already exists, so the form asks first; without a Yes the export
             // would stop before writing anything.
             uitest::messages().answerNext(ui::mrYes);
             form->exportar_pdf(&relatorio, file);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        uitest::messages().clear();
        const QString file = disk.filePath(QString::fromUtf8(c.file));
        // Written before the limit is set, so the old content is complete on the disk.
        writeFile(file, "anterior");
        QString message;
        try {
            // The limit is held by this object and ends with the try block, also when the write
            // throws, so the checks below run without it.
            const auto limit = disk.limit();
            c.write(file);
        } catch (const core::Exception &e) {
            message = e.message();
        }
        // If nothing was thrown the message is still empty, and this check fails.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(file)))
            << message.toStdString();
        EXPECT_EQ(contents(file), QByteArray("anterior"));
        // leftovers() looks only in the fixture's own folder, so the small disk is listed here.
        EXPECT_EQ(QDir(disk.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden), QStringList());
        EXPECT_FALSE(uitest::messages().texts().contains(Sucesso));
    }
}

// A named pipe is refused and stays one; a link is written through.
TEST_F(ExportarPdfTest, PipesAreRefusedAndLinksWrittenThrough)
{
    const QString fifo = path(QStringLiteral("fila.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    try {
        // Nothing reads from the pipe, and opening one for writing waits for a reader, so the
        // refusal has to come before such an open.
        form->exportar_pdf(&relatorio, fifo);
        ADD_FAILURE() << "a named pipe was replaced";
    } catch (const core::Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("pipe nomeado"))) << e.message().toStdString();
    }
    struct stat status = {};
    // lstat looks at the entry itself and does not follow a link, so a link put in the pipe's
    // place would not pass.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_FALSE(uitest::messages().texts().contains(Sucesso));

    const QString real = path(QStringLiteral("alvo.pdf"));
    writeFile(real, "anterior");
    // The target is a relative name, which counts from the link's folder and not from the current
    // directory of the process.
    ASSERT_EQ(::symlink("alvo.pdf", QFile::encodeName(path(QStringLiteral("atalho.pdf"))).constData()), 0);
    uitest::messages().clear();
    // The link leads to an existing file, so the question about overwriting comes up here too.
    uitest::messages().answerNext(ui::mrYes);
    form->exportar_pdf(&relatorio, path(QStringLiteral("atalho.pdf")));
    // Replacing the link with a new file would leave alvo.pdf with its old content; the link must
    // survive and its target change.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("atalho.pdf"))).isSymLink());
    EXPECT_TRUE(contents(real).startsWith("%PDF-"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// "($MyDocuments)" in a default file (the report's, the inconsistency
// list's) is the user's documents folder when it exists, else the home
// folder; no folder is made for it, so the print dialog offers a file in a
// folder that is there.
TEST_F(ExportarPdfTest, DefaultFileIsInTheDocumentsFolderOrHomeAndNoFolderIsMade)
{
    QTemporaryDir home;
    testenv::ScopedEnvironment environment;
    environment.set("HOME", QFile::encodeName(home.path()));
    // Qt looks for the user's folder settings under XDG_CONFIG_HOME when it is set, so a value
    // from the tester's session could point outside this home.
    environment.unset("XDG_CONFIG_HOME");

    const QString documents = home.filePath(QStringLiteral("Documents"));
    // The Documents folder does not exist yet, so the home folder is used, and the backslash
    // becomes a slash.
    EXPECT_EQ(report::expandFileName(QStringLiteral("($MyDocuments)\\Inconsistencias.pdf")),
              home.path() + QStringLiteral("/Inconsistencias.pdf"));
    EXPECT_FALSE(QFileInfo::exists(documents));

    // Once the folder exists, the print dialog offers it.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    EXPECT_EQ(report::expandFileName(QStringLiteral("($MyDocuments)\\Inconsistencias.pdf")),
              documents + QStringLiteral("/Inconsistencias.pdf"));
    QString offered;
    // The call to printWithDialog blocks until the dialog closes, so the timer is set first and
    // fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QPrintDialog *>(QApplication::activeModalWidget());
        // If another window or none is active, the offered name stays empty and the last check
        // fails.
        if (!dialog)
            return;
        if (auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename")))
            offered = file->text();
        // Closes the dialog as a cancel, which ends the wait and makes printWithDialog return
        // false.
        dialog->reject();
    });
    ManyPages pages;
    const report::PrintOptions options {true, QStringLiteral("($MyDocuments)\\Report.pdf"), false, false};
    EXPECT_FALSE(report::printWithDialog(options, pages, 1, nullptr));
    EXPECT_EQ(offered, documents + QStringLiteral("/Report.pdf"));
}

} // namespace
} // namespace export_test

// kevra-host print on the demo plant: the module's screen driven as a user
// would, the report read back from the PDF.

#include "hostprogram.h"
#include "smalldisk.h"
#include "testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Outcome = testenv::HostRun;

Outcome run(const QStringList &arguments)
{
    return testenv::runHost(arguments);
}

QString pdfText(const QString &file)
{
    return testenv::pdfLayoutText(file);
}

class PrintCommandTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_database = s_dir->filePath(QStringLiteral("demo.db"));
        const Outcome created = run({QStringLiteral("init-db"), s_database, QStringLiteral("--demo")});
        ASSERT_EQ(created.status, 0) << created.err.toStdString();

        // The products of inventory 1, as the database has them.
        const Outcome products = run({QStringLiteral("sql"), s_database,
                                      QStringLiteral("select p.codigo_produto, p.descricao from kevra_pcp.inventario_produto ip "
                                                     "join kevra_ven.produto p on p.sequencial_produto = ip.sequencial_produto "
                                                     "where ip.id_inventario = 1")});
        ASSERT_EQ(products.status, 0) << products.err.toStdString();
        s_products = new QStringList(products.out.split(u'\n', Qt::SkipEmptyParts).mid(1));
    }

    static void TearDownTestSuite()
    {
        delete s_products;
        delete s_dir;
    }

    Outcome print(const QString &pdf, const QStringList &extra)
    {
        return run(QStringList {QStringLiteral("print"), s_database, QStringLiteral("--pdf"), pdf} + extra);
    }

    static QTemporaryDir *s_dir;
    static QString s_database;
    static QStringList *s_products;
};

QTemporaryDir *PrintCommandTest::s_dir = nullptr;
QString PrintCommandTest::s_database;
QStringList *PrintCommandTest::s_products = nullptr;

TEST_F(PrintCommandTest, PrintsTheDemoInventoryWithItsLinesAndTheLabelsRead)
{
    ASSERT_EQ(s_products->size(), 14);
    const QString pdf = s_dir->filePath(QStringLiteral("com detalhes.pdf"));
    const Outcome printed = print(pdf, {QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--detalhes")});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    EXPECT_TRUE(printed.err.isEmpty()) << printed.err.toStdString();
    EXPECT_TRUE(printed.out.contains(QStringLiteral("Relatório gravado em ") + pdf));

    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Sumário de Inventário")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Inventário: 1\\s"))));
    EXPECT_TRUE(text.contains(QStringLiteral("CÂMARA 01 - RESFRIADOS BOVINOS")));
    EXPECT_TRUE(text.contains(QStringLiteral("Data Base: 31/01/2026")));
    for (const QString &product : *s_products) {
        const QStringList columns = product.split(u'\t');
        ASSERT_EQ(columns.size(), 2);
        EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(columns[0]) + QStringLiteral("\\s+") + QRegularExpression::escape(columns[1]))))
            << columns.join(u' ').toStdString();
    }
    // Acém: 4 boxes of 110,76 kg before and read; its three boxes read by hand
    // and one by the reader are listed under it in Brazilian format.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QStringLiteral("11012 ACÉM BOVINO RESFRIADO\\s+4\\s+110,76\\s+4\\s+110,76\\s+0\\s+0,00"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2601000102\\s+25,44\\s+2601000103\\s+26,53"))));
    // A negative difference carries its minus sign.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\s-1\\s+-24,60"))));
}

TEST_F(PrintCommandTest, WithoutDetailsTheLabelsStayOut)
{
    const QString pdf = s_dir->filePath(QStringLiteral("sem-detalhes.pdf"));
    const Outcome printed = print(pdf, {QStringLiteral("--inventario"), QStringLiteral("1")});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("11012 ACÉM BOVINO RESFRIADO")));
    EXPECT_FALSE(text.contains(QStringLiteral("2601000102")));
}

TEST_F(PrintCommandTest, BadRequestsFailClearlyAndLeaveAnExistingFileAlone)
{
    struct Case
    {
        QStringList arguments;
        int status;
        const char *message;
    };
    const QString out = s_dir->filePath(QStringLiteral("existente.pdf"));
    const QString missingFolder = s_dir->filePath(QStringLiteral("nada/relatorio.pdf"));
    const QString one = QStringLiteral("1");
    const Case cases[] = {
        {{QStringLiteral("--inventario"), QStringLiteral("12a"), QStringLiteral("--pdf"), out}, 2, "número inteiro"},
        {{QStringLiteral("--inventario"), QStringLiteral("-1"), QStringLiteral("--pdf"), out}, 2, "número inteiro"},
        {{QStringLiteral("--inventario"), one}, 2, "--pdf"},
        {{QStringLiteral("--pdf"), out}, 2, "--inventario"},
        {{QStringLiteral("--inventario"), one, QStringLiteral("--pdf"), out, QStringLiteral("--language"), QStringLiteral("7")}, 2, "--language"},
        {{QStringLiteral("--inventario"), one, QStringLiteral("--pdf"), missingFolder}, 1, "não existe"},
        {{QStringLiteral("--inventario"), one, QStringLiteral("--pdf"), out, QStringLiteral("--user"), QStringLiteral("ESTOQUE"),
          QStringLiteral("--password"), QStringLiteral("errada")},
         1,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        {
            QFile file(out);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("relatório anterior");
        }
        const Outcome printed = run(QStringList {QStringLiteral("print"), s_database} + c.arguments);
        EXPECT_EQ(printed.status, c.status) << printed.err.toStdString();
        EXPECT_TRUE(printed.err.contains(QString::fromUtf8(c.message))) << printed.err.toStdString();
        EXPECT_FALSE(printed.err.trimmed().isEmpty());
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("relatório anterior"));
        EXPECT_FALSE(QFile::exists(missingFolder));
    }
    // No leftovers of the prints beside the file.
    EXPECT_TRUE(QDir(s_dir->path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden).isEmpty());
}

// A disk too small for the report: the command fails, says so, and the
// previous report stays as it was with nothing left beside it.
TEST_F(PrintCommandTest, FullDiskFailsAndKeepsThePreviousReport)
{
    testdisk::SmallDisk disk;
    if (!disk.isMounted())
        GTEST_SKIP() << "no small file system can be mounted here (needs root)";
    const QString out = disk.filePath(QStringLiteral("relatorio.pdf"));
    {
        QFile file(out);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("relatório anterior");
    }
    const Outcome printed = print(out, {QStringLiteral("--inventario"), QStringLiteral("1"), QStringLiteral("--detalhes")});
    EXPECT_NE(printed.status, 0) << printed.out.toStdString();
    EXPECT_FALSE(printed.out.contains(QStringLiteral("Relatório gravado")));
    EXPECT_TRUE(printed.err.contains(out)) << printed.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("relatório anterior"));
    EXPECT_EQ(QDir(disk.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden), QStringList());
}

// A named pipe is refused before anything runs and stays a pipe; a link is
// printed through to the file it leads to and stays a link.
TEST_F(PrintCommandTest, SpecialTargetsAreRefusedAndLinksWrittenThrough)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fila.pdf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Outcome refused = print(fifo, {QStringLiteral("--inventario"), QStringLiteral("1")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("pipe nomeado (FIFO), não um arquivo comum"))) << refused.err.toStdString();
    struct stat status = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    const QString real = dir.filePath(QStringLiteral("alvo.pdf"));
    const QString link = dir.filePath(QStringLiteral("atalho.pdf"));
    {
        QFile file(real);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("relatório anterior");
    }
    ASSERT_EQ(::symlink("alvo.pdf", QFile::encodeName(link).constData()), 0);
    const Outcome printed = print(link, {QStringLiteral("--inventario"), QStringLiteral("1")});
    ASSERT_EQ(printed.status, 0) << printed.err.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(pdfText(real).contains(QStringLiteral("Sumário de Inventário")));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden), QStringList());
}

} // namespace

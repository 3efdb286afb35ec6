// The one reader of INI files: its layout rules, and the files it refuses
// without ever waiting on them.
#include "core/inifile.h"
#include "core/rolepassword.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "testenv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::IniFile;
using core::IniFileError;

IniFile::Options options(IniFile::Access access = IniFile::Access::Any)
{
    IniFile::Options o;
    o.description = QStringLiteral("arquivo de teste");
    o.access = access;
    return o;
}

struct LayoutCase
{
    const char *name;
    const char *content;
    const char *section; // looked up
    const char *key;
    const char *value; // expected
};

class IniLayoutTest : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(IniLayoutTest, ReadsTheValue)
{
    const LayoutCase &c = GetParam();
    const IniFile file = IniFile::parse(QByteArray(c.content), QStringLiteral("x.ini"), options());
    EXPECT_TRUE(file.contains(QString::fromUtf8(c.section), QString::fromUtf8(c.key)));
    EXPECT_EQ(file.value(QString::fromUtf8(c.section), QString::fromUtf8(c.key)), QString::fromUtf8(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, IniLayoutTest,
    testing::Values(LayoutCase {"Plain", "[Conexao]\nUSER NAME=operador\n", "Conexao", "USER NAME", "operador"},
                    LayoutCase {"ByteOrderMark", "\xEF\xBB\xBF[Conexao]\nUSER NAME=operador\n", "Conexao",
                                "USER NAME", "operador"},
                    LayoutCase {"CrLf", "[Conexao]\r\nUSER NAME=operador\r\n", "Conexao", "USER NAME", "operador"},
                    LayoutCase {"SectionCase", "[CONEXAO]\nUSER NAME=operador\n", "conexao", "USER NAME", "operador"},
                    LayoutCase {"KeyCase", "[Conexao]\nuser name=operador\n", "Conexao", "USER NAME", "operador"},
                    LayoutCase {"Blanks", "  [ Conexao ]  \n  USER NAME  =  operador  \n", "Conexao", "USER NAME",
                                "operador"},
                    LayoutCase {"EqualsInValue", "[Conexao]\nPASSWORD=a=b\n", "Conexao", "PASSWORD", "a=b"},
                    LayoutCase {"Comments", "; c\n# c\n[Papel]\n;KEVRA_USER=x\nKEVRA_USER=y\n", "Papel",
                                "KEVRA_USER", "y"},
                    LayoutCase {"LaterLineWins", "[A]\nk=1\n[B]\nk=2\n[a]\nK=3\n", "A", "k", "3"},
                    LayoutCase {"Utf8", "[Relatorio]\nFABRICANTE=Frigorífico São João\n", "Relatorio", "FABRICANTE",
                                "Frigorífico São João"}),
    [](const testing::TestParamInfo<LayoutCase> &info) { return std::string(info.param.name); });

TEST(IniFile, KeepsTheOrderAndTheFirstSpelling)
{
    const IniFile file = IniFile::parse("[Languages]\nEnglish=x\nPortuguese=y\nenglish=z\n[portuguese]\nA=1\n[PORTUGUESE]\nB=2\n",
                                        QStringLiteral("x.ini"), options());
    EXPECT_EQ(file.sections(), QStringList({QStringLiteral("Languages"), QStringLiteral("portuguese")}));
    const QList<IniFile::Entry> languages = file.entries(QStringLiteral("LANGUAGES"));
    ASSERT_EQ(languages.size(), 2);
    EXPECT_EQ(languages.at(0).key, QStringLiteral("English"));
    EXPECT_EQ(languages.at(0).value, QStringLiteral("z"));
    EXPECT_EQ(languages.at(0).line, 4);
    EXPECT_EQ(file.entries(QStringLiteral("Portuguese")).size(), 2);
    EXPECT_TRUE(file.entries(QStringLiteral("Spanish")).isEmpty());
    EXPECT_EQ(file.value(QStringLiteral("Spanish"), QStringLiteral("k"), QStringLiteral("padrão")), QStringLiteral("padrão"));
}

struct BadCase
{
    const char *name;
    const char *content;
    IniFileError::Kind kind;
    int line;
    const char *problem;
};

class IniBadContentTest : public testing::TestWithParam<BadCase>
{
};

TEST_P(IniBadContentTest, IsRefusedNamingTheLine)
{
    const BadCase &c = GetParam();
    try {
        IniFile::parse(QByteArray(c.content), QStringLiteral("x.ini"), options());
        FAIL() << "accepted";
    } catch (const IniFileError &e) {
        EXPECT_EQ(e.kind(), c.kind);
        EXPECT_EQ(e.line(), c.line);
        EXPECT_TRUE(e.problem().contains(QString::fromUtf8(c.problem))) << e.problem().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Não foi possível ler o arquivo de teste \"x.ini\"")))
            << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Contents, IniBadContentTest,
    testing::Values(BadCase {"NoEquals", "[A]\nk=1\njust words\n", IniFileError::Kind::BadLine, 3, "nome=valor"},
                    BadCase {"EmptyKey", "[A]\n=1\n", IniFileError::Kind::BadLine, 2, "nome=valor"},
                    BadCase {"KeyOutsideSection", "k=1\n[A]\n", IniFileError::Kind::BadLine, 1, "fora de uma seção"},
                    BadCase {"UnclosedSection", "[A\nk=1\n", IniFileError::Kind::BadLine, 1, "seção inválida"},
                    BadCase {"EmptySection", "[]\n", IniFileError::Kind::BadLine, 1, "seção inválida"},
                    BadCase {"NotUtf8", "[A]\nk=Portugu\xEAs\n", IniFileError::Kind::NotUtf8, 0, "UTF-8"}),
    [](const testing::TestParamInfo<BadCase> &info) { return std::string(info.param.name); });

// Special and unsafe files ---------------------------------------------------------

class IniFileOnDiskTest : public testing::Test
{
protected:
    QString write(const QByteArray &content, mode_t mode = 0600, const QString &name = QStringLiteral("a.ini"))
    {
        return testenv::writeFileWithMode(dir.filePath(name), content, mode);
    }

    QTemporaryDir dir;
};

TEST_F(IniFileOnDiskTest, ReadsARegularFile)
{
    const QString path = write("\xEF\xBB\xBF[Papel]\r\nKEVRA_USER=ABC\r\n");
    const IniFile file = IniFile::read(path, options(IniFile::Access::OwnerOnly));
    EXPECT_EQ(file.path(), path);
    EXPECT_EQ(file.value(QStringLiteral("papel"), QStringLiteral("kevra_user")), QStringLiteral("ABC"));
}

// A FIFO, a folder or a device is refused at once; the reader never waits for
// a writer.
TEST_F(IniFileOnDiskTest, SpecialFilesAreRefusedWithoutWaiting)
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("pasta.ini"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString &path : {fifo, folder, QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        for (const IniFile::Access access : {IniFile::Access::Any, IniFile::Access::OwnerOnly}) {
            auto reading = std::async(std::launch::async, [&] {
                try {
                    IniFile::read(path, options(access));
                } catch (const IniFileError &e) {
                    return e.kind();
                }
                return IniFileError::Kind::NotFound; // not expected: read without error
            });
            if (reading.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                ADD_FAILURE() << "the reader waits on the file";
                testenv::releaseFifoReader(path); // so that the test ends
                reading.wait();
            }
            EXPECT_EQ(reading.get(), IniFileError::Kind::NotRegularFile);
        }
    }
}

TEST_F(IniFileOnDiskTest, SecretsAreReadOnlyFromTheOwnersClosedFile)
{
    struct Case
    {
        mode_t mode;
        bool link;
        IniFileError::Kind kind;
    };
    const Case cases[] = {
        {0640, false, IniFileError::Kind::Unsafe},
        {0604, false, IniFileError::Kind::Unsafe},
        {0620, false, IniFileError::Kind::Unsafe},
        {0600, true, IniFileError::Kind::Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        QString path = write("[A]\nk=1\n", c.mode);
        if (c.link) {
            const QString link = dir.filePath(QStringLiteral("link.ini"));
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(path, link));
            path = link;
        }
        try {
            IniFile::read(path, options(IniFile::Access::OwnerOnly));
            ADD_FAILURE() << "accepted";
        } catch (const IniFileError &e) {
            EXPECT_EQ(e.kind(), c.kind);
            EXPECT_TRUE(e.message().contains(path));
            if (c.kind == IniFileError::Kind::Unsafe) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("chmod 600")));
            }
        }
        // The same file without secrets is read.
        EXPECT_EQ(IniFile::read(path, options()).value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("1"));
    }
}

TEST_F(IniFileOnDiskTest, MissingAndOversizedFiles)
{
    try {
        IniFile::read(dir.filePath(QStringLiteral("nada.ini")), options());
        ADD_FAILURE() << "accepted";
    } catch (const IniFileError &e) {
        EXPECT_EQ(e.kind(), IniFileError::Kind::NotFound);
        EXPECT_TRUE(e.message().contains(QStringLiteral("nada.ini")));
    }
    IniFile::Options small = options();
    small.maxSize = 16;
    const QString path = write("[A]\nk=0123456789\n");
    try {
        IniFile::read(path, small);
        ADD_FAILURE() << "accepted";
    } catch (const IniFileError &e) {
        EXPECT_EQ(e.kind(), IniFileError::Kind::TooLarge);
    }
    small.maxSize = 17;
    EXPECT_EQ(IniFile::read(path, small).value(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("0123456789"));
}

TEST(RolePassword, OnlyTwentyNineUpperCaseLettersAndDigits)
{
    EXPECT_TRUE(core::isValidRolePassword(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ012")));
    for (const char *invalid : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ01", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                                "abcdefghijklmnopqrstuvwxyz012", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01'",
                                "ABCDEFGHIJKLMN PQRSTUVWXYZ012", "ABCDEFGHIJKLMNOPQRSTUVWXYZ01\xc3\x87", ""})
        EXPECT_FALSE(core::isValidRolePassword(QString::fromUtf8(invalid))) << invalid;
}

} // namespace

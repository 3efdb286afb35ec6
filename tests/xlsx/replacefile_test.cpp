#include "xlsx/error.h"
#include "xlsx/replacefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ReplaceFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QByteArray contents(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void put(const QString &file, const QByteArray &data) const
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir dir;
};

TEST_F(ReplaceFileTest, CompleteFileTakesThePlaceOfTheTargetKeepingItsMode)
{
    put(path(QStringLiteral("a.pdf")), "velho");
    QFile::setPermissions(path(QStringLiteral("a.pdf")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QString used;
    xlsx::writeThenReplace(path(QStringLiteral("a.pdf")), [&](const QString &temporary) {
        used = temporary;
        EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(path(QStringLiteral("a.pdf"))).absolutePath());
        EXPECT_TRUE(temporary.endsWith(QStringLiteral(".pdf")));
        put(temporary, "novo");
    });
    EXPECT_EQ(contents(QStringLiteral("a.pdf")), QByteArray("novo"));
    EXPECT_FALSE(QFile::exists(used));
    // 0640, as the file it replaced.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const auto mode = QFileInfo(path(QStringLiteral("a.pdf"))).permissions();
    EXPECT_EQ(mode & others, QFileDevice::Permissions(QFileDevice::ReadGroup));
    EXPECT_TRUE(mode & QFileDevice::WriteOwner);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("a.pdf")});
}

TEST_F(ReplaceFileTest, FailedWriteLeavesTheTargetAsItWasAndNothingElse)
{
    put(path(QStringLiteral("b.xlsx")), "anterior");
    EXPECT_THROW(xlsx::writeThenReplace(path(QStringLiteral("b.xlsx")),
                                        [&](const QString &temporary) {
                                            put(temporary, "metade");
                                            throw std::runtime_error("falhou no meio");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(contents(QStringLiteral("b.xlsx")), QByteArray("anterior"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("b.xlsx")});

    EXPECT_THROW(xlsx::writeThenReplace(path(QStringLiteral("falta/c.xlsx")), [](const QString &) {}), xlsx::Error);
    EXPECT_THROW(xlsx::writeThenReplace(QString(), [](const QString &) {}), xlsx::Error);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("b.xlsx")});
}

} // namespace

// Files written whole or not at all: the kinds of target, a full disk, and
// the checks that find a written file incomplete.

#include "core/safefile.h"

#include "smalldisk.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "testenv.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contents(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &file, const QByteArray &data)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

mode_t kindOf(const QString &file)
{
    struct stat status
    {
    };
    return ::lstat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".kevra-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

// The message of the failure, or empty when write went through.
template<typename Call>
QString failureOf(Call call)
{
    try {
        call();
    } catch (const core::FileWriteError &e) {
        return e.message().isEmpty() ? QStringLiteral("(sem mensagem)") : e.message();
    }
    return QString();
}

// A small PDF as our writers end one: header, objects, table, trailer.
QByteArray smallPdf()
{
    QByteArray pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                     "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    const qsizetype table = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n0000000009 00000 n \n0000000058 00000 n \n"
           "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

class SafeFileTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(SafeFileTest, EachKindOfTargetIsWrittenThroughOrRefused)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &dir)> setUp; // false: not possible here
        const char *target;
        const char *refusal; // empty: written
        const char *written; // the file that gets the new text
        mode_t kindAfter;    // of the target
    };
    auto link = [](const char *to, const char *name) {
        return [to, name](const QString &d) { return ::symlink(to, QFile::encodeName(d + u'/' + QLatin1String(name)).constData()) == 0; };
    };
    auto old = [](const QString &d) {
        put(d + QStringLiteral("/real.pdf"), "velho");
        return true;
    };
    const Case cases[] = {
        {"arquivo comum", old, "real.pdf", "", "real.pdf", S_IFREG},
        {"arquivo novo", [](const QString &) { return true; }, "novo.pdf", "", "novo.pdf", S_IFREG},
        {"link relativo",
         [&](const QString &d) { return old(d) && link("real.pdf", "link.pdf")(d); }, "link.pdf", "", "real.pdf", S_IFLNK},
        {"link para link",
         [&](const QString &d) { return old(d) && link("real.pdf", "a.pdf")(d) && link("a.pdf", "b.pdf")(d); },
         "b.pdf", "", "real.pdf", S_IFLNK},
        {"link absoluto",
         [&](const QString &d) {
             return old(d) && ::symlink(QFile::encodeName(d + QStringLiteral("/real.pdf")).constData(),
                                        QFile::encodeName(d + QStringLiteral("/abs.pdf")).constData()) == 0;
         },
         "abs.pdf", "", "real.pdf", S_IFLNK},
        {"link sem destino", link("falta.pdf", "solto.pdf"), "solto.pdf", "", "falta.pdf", S_IFLNK},
        {"link para pasta que falta", link("nada/x.pdf", "perdido.pdf"), "perdido.pdf", "não existe", "", S_IFLNK},
        {"laço de links", [&](const QString &d) { return link("l2.pdf", "l1.pdf")(d) && link("l1.pdf", "l2.pdf")(d); },
         "l1.pdf", "links simbólicos demais", "", S_IFLNK},
        {"FIFO", [](const QString &d) { return ::mkfifo(QFile::encodeName(d + QStringLiteral("/fila.pdf")).constData(), 0600) == 0; },
         "fila.pdf", "pipe nomeado", "", S_IFIFO},
        {"link para FIFO",
         [&](const QString &d) {
             return ::mkfifo(QFile::encodeName(d + QStringLiteral("/fila2")).constData(), 0600) == 0 && link("fila2", "lfila.pdf")(d);
         },
         "lfila.pdf", "pipe nomeado", "", S_IFLNK},
        // A device like /dev/full (1, 7), made here: only root may.
        {"dispositivo",
         [](const QString &d) {
             return ::mknod(QFile::encodeName(d + QStringLiteral("/cheio")).constData(), S_IFCHR | 0666, makedev(1, 7)) == 0;
         },
         "cheio", "dispositivo", "", S_IFCHR},
        {"pasta", [](const QString &d) { return QDir(d).mkpath(QStringLiteral("pasta.pdf/dentro")); }, "pasta.pdf",
         "é uma pasta", "", S_IFDIR},
        {"pasta que falta", [](const QString &) { return true; }, "nada/x.pdf", "não existe", "", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        const QString d = caseDir.path();
        if (!c.setUp(d)) {
            std::printf("[ SKIPPED  ] %s: not possible for this user\n", c.name);
            continue;
        }
        const QString target = d + u'/' + QLatin1String(c.target);
        const QString message = failureOf([&] {
            core::writeThenReplace(target, [](const QString &temporary) { put(temporary, "novo"); });
        });
        if (*c.refusal) {
            EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\"").arg(target)))
                << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.refusal))) << message.toStdString();
        } else {
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
            EXPECT_EQ(contents(d + u'/' + QLatin1String(c.written)), QByteArray("novo"));
        }
        EXPECT_EQ(kindOf(target), c.kindAfter);
        if (QFile::exists(d + QStringLiteral("/real.pdf")) && *c.refusal) {
            EXPECT_EQ(contents(d + QStringLiteral("/real.pdf")), QByteArray("velho"));
        }
        EXPECT_EQ(leftovers(d), QStringList());
        EXPECT_EQ(leftovers(d + QStringLiteral("/pasta.pdf")), QStringList());
    }
    EXPECT_FALSE(failureOf([] { core::writeThenReplace(QString(), [](const QString &) {}); }).isEmpty());
}

// Moved from the workbook layer, which had the first copy of this function.
TEST_F(SafeFileTest, CompleteFileTakesThePlaceOfTheTargetKeepingItsMode)
{
    put(path(QStringLiteral("a.pdf")), "velho");
    QFile::setPermissions(path(QStringLiteral("a.pdf")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QString used;
    core::writeThenReplace(path(QStringLiteral("a.pdf")), [&](const QString &temporary) {
        used = temporary;
        EXPECT_EQ(QFileInfo(temporary).absolutePath(), QFileInfo(path(QStringLiteral("a.pdf"))).absolutePath());
        EXPECT_TRUE(temporary.endsWith(QStringLiteral(".pdf")));
        put(temporary, "novo");
    });
    EXPECT_EQ(contents(path(QStringLiteral("a.pdf"))), QByteArray("novo"));
    EXPECT_FALSE(QFile::exists(used));
    // 0640, as the file it replaced.
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    const auto mode = QFileInfo(path(QStringLiteral("a.pdf"))).permissions();
    EXPECT_EQ(mode & others, QFileDevice::Permissions(QFileDevice::ReadGroup));
    EXPECT_TRUE(mode & QFileDevice::WriteOwner);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList {QStringLiteral("a.pdf")});
}

TEST_F(SafeFileTest, FailedWriteLeavesTheTargetAsItWasAndNothingElse)
{
    const auto entries = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); };
    put(path(QStringLiteral("b.xlsx")), "anterior");
    EXPECT_THROW(core::writeThenReplace(path(QStringLiteral("b.xlsx")),
                                        [&](const QString &temporary) {
                                            put(temporary, "metade");
                                            throw std::runtime_error("falhou no meio");
                                        }),
                 std::runtime_error);
    EXPECT_EQ(contents(path(QStringLiteral("b.xlsx"))), QByteArray("anterior"));
    EXPECT_EQ(entries(), QStringList {QStringLiteral("b.xlsx")});

    EXPECT_THROW(core::writeThenReplace(path(QStringLiteral("falta/c.xlsx")), [](const QString &) {}), core::FileWriteError);
    EXPECT_THROW(core::writeThenReplace(QString(), [](const QString &) {}), core::FileWriteError);
    EXPECT_EQ(entries(), QStringList {QStringLiteral("b.xlsx")});

    // A check that finds the file incomplete.
    const QString refused = failureOf([&] {
        core::writeDeviceThenReplace(
            path(QStringLiteral("b.xlsx")), [](QIODevice &out) { out.write("PK"); },
            core::isCompleteZip);
    });
    EXPECT_TRUE(refused.contains(QStringLiteral("incompleto"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QStringLiteral("O arquivo existente não foi alterado."))) << refused.toStdString();
    EXPECT_EQ(contents(path(QStringLiteral("b.xlsx"))), QByteArray("anterior"));
    EXPECT_EQ(entries(), QStringList {QStringLiteral("b.xlsx")});
}

// A writer that notices no failure (as a printer engine) and one that
// writes to the device given: on a disk that fills up, both fail, the old
// file stays and no temporary file is left.
TEST_F(SafeFileTest, FullDiskFailsAndKeepsTheOldFile)
{
    testdisk::SmallDisk disk;
    ASSERT_TRUE(disk.isValid());
    const QString target = disk.filePath(QStringLiteral("relatorio.pdf"));
    put(target, smallPdf());
    QByteArray big = smallPdf();
    big.insert(9, QByteArray(64 * 1024, 'x'));

    struct Case
    {
        const char *name;
        std::function<void()> write;
    };
    const Case cases[] = {
        {"caminho, erros ignorados",
         [&] {
             core::writeThenReplace(
                 target,
                 [&](const QString &temporary) {
                     QFile out(temporary);
                     if (out.open(QIODevice::WriteOnly)) {
                         for (qsizetype at = 0; at < big.size(); at += 1000)
                             out.write(big.mid(at, 1000));
                     }
                 },
                 core::isCompletePdf);
         }},
        {"dispositivo", [&] { core::writeDeviceThenReplace(target, [&](QIODevice &out) { out.write(big); }); }},
        {"dispositivo, aos pedaços",
         [&] {
             core::writeDeviceThenReplace(target, [&](QIODevice &out) {
                 for (qsizetype at = 0; at < big.size(); at += 100)
                     out.write(big.mid(at, 100));
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString message;
        {
            const auto limit = disk.limit();
            message = failureOf(c.write);
        }
        EXPECT_TRUE(message.startsWith(QStringLiteral("Não foi possível gravar o arquivo \"%1\":").arg(target)))
            << message.toStdString();
        if (disk.isMounted()) {
            EXPECT_TRUE(message.contains(QStringLiteral("não há espaço livre no disco"))) << message.toStdString();
        }
        EXPECT_TRUE(message.endsWith(QStringLiteral("O arquivo existente não foi alterado."))) << message.toStdString();
        EXPECT_EQ(contents(target), smallPdf());
        EXPECT_EQ(leftovers(disk.path()), QStringList());
    }
    // What fits is written.
    QByteArray small = smallPdf();
    small.replace("/Size 3", "/Size 3 ");
    {
        const auto limit = disk.limit();
        core::writeDeviceThenReplace(
            target, [&](QIODevice &out) { out.write(small); }, core::isCompletePdf);
    }
    EXPECT_EQ(contents(target), small);
    EXPECT_EQ(leftovers(disk.path()), QStringList());
}

// A write killed midway (SIGKILL: no handler, no clean-up runs) leaves the
// target as it was and nothing beside it: the file being written has no
// name in the folder until it is complete.
TEST_F(SafeFileTest, WriteKilledMidwayLeavesNothingBesideTheTarget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("relatorio.pdf"));
    put(target, "relatório anterior");
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        try {
            core::writeDeviceThenReplace(target, [&](QIODevice &file) {
                file.write(QByteArray(4 << 20, 'x'));
                // Half written: tell the parent, then wait for the end.
                [[maybe_unused]] const ssize_t told = ::write(ready[1], "w", 1);
                for (;;)
                    ::pause();
            });
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    char told = 0;
    const bool writing = ::read(ready[0], &told, 1) == 1;
    ::close(ready[0]);
    // While the child writes, the folder shows only the target.
    const QStringList duringWrite = entries();
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(writing) << "the writer did not start";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_EQ(duringWrite, QStringList {QStringLiteral("relatorio.pdf")});
    EXPECT_EQ(entries(), QStringList {QStringLiteral("relatorio.pdf")});
    EXPECT_EQ(contents(target), QByteArray("relatório anterior"));
}

// A new file appears under its name only when complete, with the mode the
// umask gives; an existing one is replaced keeping its mode; either way no
// other name is left in the folder.
TEST_F(SafeFileTest, UnnamedTemporaryTakesTheTargetsNameOnlyWhenComplete)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fresh = dir.filePath(QStringLiteral("novo.pdf"));
    core::writeDeviceThenReplace(
        fresh, [&](QIODevice &file) {
            EXPECT_FALSE(QFileInfo::exists(fresh));
            EXPECT_TRUE(leftovers(dir.path()).isEmpty());
            file.write(smallPdf());
        },
        core::isCompletePdf);
    EXPECT_EQ(contents(fresh), smallPdf());
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat status = {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);

    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0640), 0);
    const QByteArray second = smallPdf() + "% outra\n";
    core::writeDeviceThenReplace(fresh, [&](QIODevice &file) {
        EXPECT_EQ(contents(fresh), smallPdf()); // the old one until the end
        file.write(second);
    });
    EXPECT_EQ(contents(fresh), second);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList {QStringLiteral("novo.pdf")});
}

TEST(ContentChecks, OnlyWholePdfAndZipFilesPass)
{
    const QByteArray pdf = smallPdf();
    // A zip holding one stored entry "a" with the text "x".
    const QByteArray zip = QByteArray::fromHex(
        "504b0304140000000000000021008316dc8c0100000001000000010000006178"
        "504b01021403140000000000000021008316dc8c010000000100000001000000000000000000000080010000000061"
        "504b050600000000010001002f000000200000000000");
    auto check = [](const core::ContentCheck &isComplete, const QByteArray &data) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        return isComplete(buffer);
    };
    EXPECT_TRUE(check(core::isCompletePdf, pdf));
    EXPECT_TRUE(check(core::isCompleteZip, zip));
    for (qsizetype cut = 1; cut < pdf.size() - 1; ++cut)
        EXPECT_FALSE(check(core::isCompletePdf, pdf.left(cut))) << cut;
    for (qsizetype cut = 1; cut < zip.size(); ++cut)
        EXPECT_FALSE(check(core::isCompleteZip, zip.left(cut))) << cut;
    // The right ending after a hole.
    QByteArray holed = pdf;
    holed.replace("xref\n0 3", "xxxx\n0 3");
    EXPECT_FALSE(check(core::isCompletePdf, holed));
    EXPECT_FALSE(check(core::isCompletePdf, QByteArray(1000, '\0') + pdf.right(40)));
    EXPECT_FALSE(check(core::isCompleteZip, QByteArray(200, '\0') + zip.right(22)));
    EXPECT_FALSE(check(core::isCompleteZip, pdf));
    EXPECT_FALSE(check(core::isCompletePdf, zip));
}

TEST(DocumentsFolder, IsTheUsersFolderWhenItExistsAndNothingIsCreated)
{
    QTemporaryDir home;
    testenv::ScopedEnvironment environment;
    environment.set("HOME", QFile::encodeName(home.path()));
    environment.unset("XDG_CONFIG_HOME");

    // No user folders configured and no ~/Documents: the home folder, and
    // no folder appears.
    EXPECT_EQ(core::documentsFolder(), home.path());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Documents"))));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Documents")));
    EXPECT_EQ(core::documentsFolder(), home.filePath(QStringLiteral("Documents")));

    // The user's XDG documents folder, once it exists.
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral(".config")));
    put(home.filePath(QStringLiteral(".config/user-dirs.dirs")), "XDG_DOCUMENTS_DIR=\"$HOME/Meus Documentos\"\n");
    EXPECT_EQ(core::documentsFolder(), home.path());
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Meus Documentos"))));
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Meus Documentos")));
    EXPECT_EQ(core::documentsFolder(), home.filePath(QStringLiteral("Meus Documentos")));

    // A file where the folder should be: the home folder.
    put(home.filePath(QStringLiteral(".config/user-dirs.dirs")), "XDG_DOCUMENTS_DIR=\"$HOME/arquivo\"\n");
    put(home.filePath(QStringLiteral("arquivo")), "não é pasta");
    EXPECT_EQ(core::documentsFolder(), home.path());
}

} // namespace

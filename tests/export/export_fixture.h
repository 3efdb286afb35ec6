/*
 * Gives the export tests a form, a database with known rows and an empty output folder. The
 * database is built once for a suite and shared by its tests, while the form, its launcher and the
 * output folder are new for each test. A test usually opens a query, hands it or a report to the
 * form with a path in the output folder, and then checks the file and the recorded messages. The
 * texts the form is expected to show are kept here, so that the suites compare against the same
 * strings.
 */
#pragma once

// A report form with recording desktop services and a recording program
// launcher, over a small database of products with numbers, dates, texts and
// nulls.

#include "recordinglauncher.h"
#include "uitest.h"
#include "workbookreader.h"

#include "C_Print_Form5.h"
#include "core/datetime.h"
#include "db/catalog.h"
#include "db/database.h"
#include "db/query.h"
#include "scratchdatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace export_test {

// The messages of the export routines.
inline const QString Sucesso = QStringLiteral("Relatório exportado com sucesso");
// Compared character by character, including the space before the line break and the break itself.
inline const QString Sobrescrever =
    QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");

class ExportTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        uitest::application();
        s_dir = std::make_unique<QTemporaryDir>();
        // The database lives inside the temporary folder, so the folder has to be created first
        // and, at the end, removed last.
        s_database = testenv::openScratchDatabase(*s_dir);
        // Tables named KEVRA__X here are read as KEVRA.X in the queries. The two dates are
        // inserted as day numbers with six decimals: the first has no time, and the second carries
        // 14:30 as the fraction .604167, which makes it a date with a time.
        db::executeNative(s_database->handle(), QStringLiteral(R"(
            CREATE TABLE KEVRA__PRODUTO (CODIGO VARCHAR2(10), DESCRICAO VARCHAR2(60), PESO NUMBER,
                                         DATA DATE, OBS VARCHAR2(60));
            INSERT INTO KEVRA__PRODUTO VALUES ('00123', 'Costela suína', 1234.5, %1, 'Lote A');
            INSERT INTO KEVRA__PRODUTO VALUES ('A-7', 'Picanha', -2, %2, NULL);
            INSERT INTO KEVRA__PRODUTO VALUES (NULL, 'Sem peso', NULL, NULL, '05/03/2026 14:07:00');
            CREATE TABLE KEVRA__LARGURA (ORDEM NUMBER, TITULO_10C VARCHAR2(40));
            INSERT INTO KEVRA__LARGURA VALUES (0, NULL);
            INSERT INTO KEVRA__LARGURA VALUES (1, 'vinte caracteres....');
            INSERT INTO KEVRA__LARGURA VALUES (2, 'vinte e cinco caracteres.');
            INSERT INTO KEVRA__LARGURA VALUES (3, 'trinta e um caracteres, ao todo');
            CREATE TABLE KEVRA__TEXTO (ORDEM NUMBER, T VARCHAR2(40));
            INSERT INTO KEVRA__TEXTO VALUES (1, '05/03/2026');
            INSERT INTO KEVRA__TEXTO VALUES (2, '1,5');
            INSERT INTO KEVRA__TEXTO VALUES (3, '31/02/2026');
            INSERT INTO KEVRA__TEXTO VALUES (4, ' 7 ');
            INSERT INTO KEVRA__TEXTO VALUES (5, '5/3/26');
            INSERT INTO KEVRA__TEXTO VALUES (6, '1.234,5');
            CREATE TABLE KEVRA__VAZIO (CODIGO VARCHAR2(10), PESO NUMBER);
        )")
                                                    .arg(core::encodeDate(2026, 3, 5), 0, 'f', 6)
                                                    .arg(core::encodeDateTime(2026, 3, 6, 14, 30, 0), 0, 'f', 6));
    }

    static void TearDownTestSuite()
    {
        s_database.reset();
        s_dir.reset();
    }

    void SetUp() override
    {
        uitest::resetRecorders();
        form = ui::create<TF_Print_Form5>(nullptr);
        auto recording = std::make_unique<testxlsx::RecordingLauncher>();
        // The plain pointer must be taken before the move on the next line, which empties the
        // unique_ptr.
        launcher = recording.get();
        form->setLauncher(std::move(recording));
        ASSERT_TRUE(out.isValid());
    }

    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there may be no form yet.
        if (form)
            form->free();
        uitest::processEvents();
    }

    static void execute(const QString &script) { db::executeNative(s_database->handle(), script); }

    // Returns the query already open, owned by the caller. The database name is the one the
    // scratch database is reached by.
    static std::unique_ptr<db::TQuery> query(const QString &sql)
    {
        auto q = std::make_unique<db::TQuery>();
        q->setDatabaseName(QStringLiteral("Data_Base"));
        q->sql().add(sql);
        q->open();
        return q;
    }

    static std::unique_ptr<db::TQuery> produtos()
    {
        return query(QStringLiteral("select CODIGO, DESCRICAO, PESO, DATA, OBS from KEVRA.PRODUTO order by DESCRICAO"));
    }

    QString path(const QString &name) const { return out.filePath(name); }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, so this alone does not tell a missing file
        // from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The one message shown so far is the question before replacing a file.
    static void expectOverwriteQuestion()
    {
        // A failed ASSERT leaves only this function; callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(uitest::messages().count(), 1);
        const auto &asked = uitest::messages().last().request;
        EXPECT_EQ(asked.text, Sobrescrever);
        EXPECT_EQ(asked.icon, ui::MessageIcon::Warning);
        EXPECT_EQ(asked.buttons, ui::mbYes | ui::mbNo);
    }

    static void writeFile(const QString &file, const QByteArray &data)
    {
        // The file closes when the function returns, so the data is written out before an export
        // looks at it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    // Files the exports left behind under temporary names.
    QStringList leftovers() const
    {
        // The names start with a dot, and without QDir::Hidden they would not be listed and the
        // check would pass for nothing.
        return QDir(out.path()).entryList({QStringLiteral(".kevra-*")}, QDir::Files | QDir::Hidden);
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<db::TDatabase> s_database;

    // Belongs to the fixture object, which gtest creates anew for each test, so file names can
    // repeat between tests.
    QTemporaryDir out;
    TF_Print_Form5 *form = nullptr;
    testxlsx::RecordingLauncher *launcher = nullptr;
};

} // namespace export_test

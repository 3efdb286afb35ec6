#pragma once

// The host database of the summary tests: a few inventories built for the
// report, with figures worked out by hand (see sumario_fixture.cpp), reached
// by the forms under test as "Data_Base" in the default session.

#include "uitest.h"

#include "db/database.h"
#include "db/session.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

class TF_RSumarioInventarioFisico;

inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace sumario_test {

// Inventories of the fixture.
constexpr int kInventarioCompleto = 20; // base date, finished, every kind of line, 48 lines
constexpr int kInventarioSemBase = 21;  // no base date, situation 3
constexpr int kInventarioAlterado = 22; // changed by the tests that look for database changes
constexpr int kEnchimentos = 40;        // "XARQUE nn" lines of inventory 20 that fill the first page

// The login the report prints as its user.
QString usuario();

class SumarioDatabase
{
public:
    SumarioDatabase();
    ~SumarioDatabase();
    SumarioDatabase(const SumarioDatabase &) = delete;
    SumarioDatabase &operator=(const SumarioDatabase &) = delete;

    // SQLite statements on the host tables (KEVRA_PCP__INVENTARIO_CONTAGEM...).
    void exec(const QString &script);
    db::Handle handle() const { return m_handle; }

private:
    QTemporaryDir m_dir;
    db::Handle m_handle = nullptr;
    std::unique_ptr<db::TDatabase> m_database;
};

// Pages of a PDF as `pdftotext -layout` prints them.
QStringList pdfPages(const QString &pdfFile);
// The text line of a page holding the text (empty when none).
QString lineWith(const QString &page, const QString &text);
// The words after the text on its line (the six figures of a product line).
QStringList wordsAfter(const QString &page, const QString &text);

// Drives the form as a user would: types the inventory, sets the tick,
// clicks "&Imprime" and answers the print dialog with a PDF file.
void printToPdf(TF_RSumarioInventarioFisico *form, const QString &inventario, bool detalhes,
                const QString &pdfFile);

// Where the screenshots go.
QString screensFolder();

// The tests of the summary screen: the application, the host database and
// the inventory lookup dialog, made once for the suite.
class SumarioSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();

    static inline SumarioDatabase *banco = nullptr;
};

// The summary screen open modeless for each test, freed after it; a test
// fails when an exception reached the event loop meanwhile.
class SumarioScreenSuite : public SumarioSuite
{
protected:
    void SetUp() override;
    void TearDown() override;

    TF_RSumarioInventarioFisico *form = nullptr;
    std::unique_ptr<uitest::FormDriver> driver;
};

} // namespace sumario_test

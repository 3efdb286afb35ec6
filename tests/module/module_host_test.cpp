// The module driven as a host drives it: dlopen, DBSync, the report entry
// point, LibExit, dlclose.
#include "HostDatabase.h"
#include "LoadedModule.h"
#include "failuremessage.h"

#include "core/convert.h"
#include "core/errors.h"
#include "core/formatsettings.h"
#include "db/catalog.h"
#include "db/database.h"
#include "db/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Date-times here count in days, so one minute is 1/1440 of a day; 179 * kMinuto is 2 h 59 min.
constexpr double kMinuto = 1.0 / 1440.0;

using testenv::messageOf;

// Each test starts with the settings file written and the module loaded, in that order. A test
// that needs other settings rewrites the file, then calls unload() and load(). host is declared
// first, so it is destroyed last and outlives the module that works on its connection.
class ModuleHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.writeModuleSettings();
        load();
    }

    void TearDown() override
    {
        // Reverse order of load(): the watcher is made after the module, and the Qt application
        // ends when the module is unloaded, so the watcher has to go first.
        watcher.reset();
        module.reset();
    }

    void load()
    {
        module = std::make_unique<LoadedModule>();
        watcher = std::make_unique<ModalWatcher>();
    }

    void unload()
    {
        watcher.reset();
        // The LoadedModule object stays in place after this, but watcher is null until load()
        // runs. load() builds the new LoadedModule before the assignment destroys the old object,
        // so a reload has to pass through here first.
        module->unload();
    }

    // Looked up by name at each call and not kept, because the object goes away during a test:
    // after LibExit the result is null.
    db::TDatabase *database1() const { return db::TDatabase::find(QStringLiteral("Data_Base")); }

    // The three rows take consecutive order numbers, 10, 11 and 12 by default, so a row that a
    // test adds at 20 is read after them.
    void writeLoginRows(double firstOrder = 10) const
    {
        host.addSessionRow(QStringLiteral("*BDE*SERVER NAME"), host.path(), firstOrder);
        host.addSessionRow(QStringLiteral("*BDE*USER NAME"), HostDatabase::kUser, firstOrder + 1);
        host.addSessionRow(QStringLiteral("*BDE*PASSWORD"), HostDatabase::kPassword, firstOrder + 2);
    }

    HostDatabase host;
    std::unique_ptr<LoadedModule> module;
    std::unique_ptr<ModalWatcher> watcher;
};

// Asks nm for the symbols the library defines in its dynamic table. Any further exported symbol
// makes the lists differ, so a new entry point has to be added here too.
TEST(ModuleLibraryTest, ExportsOnlyTheThreeEntryPoints)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), LoadedModule::libraryPath()});
    ASSERT_TRUE(nm.waitForFinished());
    ASSERT_EQ(nm.exitCode(), 0);
    QStringList names;
    // A line of nm holds address, type and name separated by blanks; section 2 counts from zero
    // and takes all from the name on.
    for (const QString &line : QString::fromLocal8Bit(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        names.append(line.section(QLatin1Char(' '), 2));
    // Sorting frees the comparison from the order in which nm prints.
    names.sort();
    EXPECT_EQ(names, (QStringList {QStringLiteral("DBSync"), QStringLiteral("Ex_F_RSumarioInventarioFisico"),
                                   QStringLiteral("LibExit")}));
}

TEST(ModuleFormatTest, LoadSetsTheShortDateFormat)
{
    // Starts from a different format, so that the check below can pass only if loading the module
    // changed the settings shared with the test.
    core::formatSettings().shortDateFormat = QStringLiteral("yyyy-mm-dd");
    {
        LoadedModule module;
        EXPECT_EQ(core::formatSettings().shortDateFormat, QStringLiteral("dd/mm/yyyy"));
        // Brazilian settings in the tests' environment.
        EXPECT_EQ(core::formatSettings().decimalSeparator, QLatin1Char(','));
        // Day 5 and month 3 differ, so swapped fields would show as 03/05/2026.
        EXPECT_EQ(core::dateToStr(core::encodeDate(2026, 3, 5)), QStringLiteral("05/03/2026"));
    }
}

// The second round proves that nothing left over from the first load stands in the way of another
// one in the same process.
TEST_F(ModuleHostTest, LoadsAndUnloadsTwiceLeavingTheHostConnectionUsable)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // SetUp() has already loaded the module for round 0.
        if (round > 0)
            load();
        // Load: the shared objects exist, hidden; the database is untouched.
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        EXPECT_EQ(windows(QStringLiteral("F_Erro")), 1);
        EXPECT_EQ(visibleWindows(QStringLiteral("F_Erro")), 0);
        ASSERT_NE(database1(), nullptr);
        EXPECT_FALSE(database1()->connected());

        host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("1"), 1);
        module->DBSync(host.hostHandle());
        EXPECT_EQ(database1()->handle(), host.hostHandle());

        module->Ex_F_RSumarioInventarioFisico(true);
        // The form is already gone when the call returns, so the watcher's record is the evidence
        // that it was shown.
        EXPECT_EQ(watcher->names(), QStringList {QStringLiteral("F_RSumarioInventarioFisico")});
        EXPECT_EQ(windows(QStringLiteral("F_RSumarioInventarioFisico")), 0) << "a modal form is freed";

        // LibExit comes before the unload: it frees the database object and the error window while
        // the module's code is still mapped.
        module->LibExit();
        EXPECT_EQ(database1(), nullptr);
        EXPECT_EQ(windows(QStringLiteral("F_Erro")), 0);
        unload();
        EXPECT_EQ(QCoreApplication::instance(), nullptr) << "the module's Qt application ends with it";

        // The host's connection was never closed.
        const db::ResultSet result = host.query(QStringLiteral("select count(*) n from kevra.kevra_session"));
        // The count is zero because DBSync deleted the LANGUAGE row of this round; that the query
        // runs at all shows the connection is still open.
        EXPECT_EQ(result.rows.at(0).at(0).toDouble(), 0.0);
    }
}

// The rows are written out of order on purpose. Sorted by their last argument they give LANGUAGE
// (1), DEFAULT COMPANY (2), USER NAME (3), XY (4) and VAZIO (5), which is the order expected in
// params().
TEST_F(ModuleHostTest, AdoptionReadsMarkedRowsInOrderAndDeletesThem)
{
    host.addSessionRow(QStringLiteral("*BDE*USER NAME"), QStringLiteral("OPERADOR"), 3);
    host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);
    host.addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("5"), 2);
    // The mark is removed wherever it occurs in a marked name, not just at the front, so this
    // becomes XY.
    host.addSessionRow(QStringLiteral("*BDE*X*BDE*Y"), QStringLiteral("v"), 4);
    // A null value still yields a parameter, with nothing after the equals sign.
    host.addSessionRow(QStringLiteral("*BDE*VAZIO"), QVariant(), 5);
    // The mark is case-sensitive and has to open the name. This row and the OUTRO one fail that,
    // so they are neither read nor deleted.
    host.addSessionRow(QStringLiteral("*bde*minusculo"), QStringLiteral("m"), 0);
    host.addSessionRow(QStringLiteral("OUTRO*BDE*"), QStringLiteral("o"), 6);

    module->DBSync(host.hostHandle());

    EXPECT_EQ(database1()->params(),
              (QStringList {QStringLiteral("LANGUAGE=2"), QStringLiteral("DEFAULT COMPANY=5"),
                            QStringLiteral("USER NAME=OPERADOR"), QStringLiteral("XY=v"), QStringLiteral("VAZIO=")}));
    EXPECT_EQ(host.sessionRowNames(), (QStringList {QStringLiteral("*bde*minusculo"), QStringLiteral("OUTRO*BDE*")}));
    EXPECT_TRUE(database1()->connected());
    EXPECT_EQ(database1()->handle(), host.hostHandle());
    // An adopted handle still belongs to the host; compare the tests where the module logs in by
    // itself and ownsHandle() is true.
    EXPECT_FALSE(database1()->ownsHandle());
    EXPECT_TRUE(host.calls().isEmpty()) << "adopting runs no connect-time steps";
}

TEST_F(ModuleHostTest, SecondDBSyncLoadsOnlyWhatTheHostWroteSince)
{
    host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    module->DBSync(host.hostHandle());
    EXPECT_EQ(database1()->params(), QStringList {QStringLiteral("LANGUAGE=3")});

    // No new rows were written, so the list becomes empty: a sync replaces the earlier parameters
    // and does not add to them.
    module->DBSync(host.hostHandle());
    EXPECT_TRUE(database1()->params().isEmpty());
    EXPECT_EQ(database1()->handle(), host.hostHandle());

    host.addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("9"), 1);
    module->DBSync(host.hostHandle());
    EXPECT_EQ(database1()->params(), QStringList {QStringLiteral("DEFAULT COMPANY=9")});
    EXPECT_TRUE(host.sessionRowNames().isEmpty());
}

TEST_F(ModuleHostTest, HandleOfAnotherSessionIsRejected)
{
    db::Session other(QStringLiteral("Outra"));
    // Same path and login as the host's own connection, so the session is the one thing that makes
    // this handle unacceptable.
    db::Handle foreign = other.openHandle(host.path(), host.loginParams());
    host.addSessionRow(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 1);

    EXPECT_THROW(module->DBSync(foreign), db::DatabaseError);
    EXPECT_FALSE(database1()->connected());
    // The refusal comes before the session rows are read. They stay in the table, and the next
    // successful DBSync below picks them up.
    EXPECT_EQ(host.sessionRowNames(), QStringList {QStringLiteral("*BDE*LANGUAGE")});
    other.closeHandle(foreign);

    // The module goes on working with a proper handle.
    module->DBSync(host.hostHandle());
    EXPECT_EQ(database1()->params(), QStringList {QStringLiteral("LANGUAGE=2")});
}

TEST_F(ModuleHostTest, EmptyHandleLogsInWithTheDefaultsThenWithTheSessionParameters)
{
    // These rows let the second login work with the session's own server, user and password.
    writeLoginRows();
    host.addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("3"), 20);

    module->DBSync(nullptr);
    // Read on a connection of its own (defaults: company 1), then closed.
    EXPECT_EQ(host.calls(), (QStringList {QStringLiteral("NLS=0"), QStringLiteral("EMPRESA=1")}));
    EXPECT_FALSE(database1()->connected());
    EXPECT_TRUE(host.sessionRowNames().isEmpty());
    EXPECT_EQ(database1()->paramValue(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("3"));

    // The next query logs in again, with the session parameters.
    host.clearCalls();
    module->Ex_F_RSumarioInventarioFisico(false);
    EXPECT_EQ(host.calls(), (QStringList {QStringLiteral("NLS=0"), QStringLiteral("EMPRESA=3")}));
    // The module opened this connection itself, so it owns the handle.
    EXPECT_TRUE(database1()->ownsHandle());
}

TEST_F(ModuleHostTest, ConnectTimeStepsRunInOrderWithTheCompanyFallback)
{
    struct Case
    {
        // Three kinds of input fall back to company 1: text that is no number, an empty value and
        // a missing row. "2,5" is read with the decimal comma and sent as 2.5.
        QVariant company; // invalid: no such row
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("7"), QStringLiteral("EMPRESA=7")},
        {QStringLiteral("2,5"), QStringLiteral("EMPRESA=2.5")},
        {QStringLiteral("sete"), QStringLiteral("EMPRESA=1")},
        {QString(), QStringLiteral("EMPRESA=1")},
        {QVariant(), QStringLiteral("EMPRESA=1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.company.toString().toStdString());
        // Written again for each case, because the DBSync of the case before deleted them.
        writeLoginRows();
        // A QVariant holding a null QString is still valid, so the fourth case writes a row with
        // an empty value while the fifth writes none.
        if (c.company.isValid())
            host.addSessionRow(QStringLiteral("*BDE*DEFAULT COMPANY"), c.company, 20);
        module->DBSync(nullptr);
        // Drops the calls of the login that DBSync made to read the rows; what follows belongs to
        // the login with the session parameters.
        host.clearCalls();

        module->Ex_F_RSumarioInventarioFisico(false);
        EXPECT_EQ(host.calls(), (QStringList {QStringLiteral("NLS=0"), c.expected}));
        EXPECT_TRUE(db::enabledRoles(database1()->handle()).contains(QStringLiteral("KEVRA_USER")));
    }
}

TEST_F(ModuleHostTest, FailingSetRoleNeverShowsThePassword)
{
    const QString wrong = QStringLiteral("WRONGPASSWORD0123456789ABCDEF");
    // The value has to pass the format check, which wants 29 characters, or the server would never
    // be asked and the ORA-01979 below could not appear.
    ASSERT_EQ(wrong.size(), 29);
    host.writeModuleSettings(wrong);
    unload();
    load();

    // Two routes lead to a login, the report's own and the one inside DBSync(nullptr); both
    // messages are checked for the password.
    const QString beforeSync = messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); });
    EXPECT_TRUE(beforeSync.startsWith(QStringLiteral("ORA-01979"))) << beforeSync.toStdString();
    EXPECT_FALSE(beforeSync.contains(wrong));
    EXPECT_EQ(visibleWindows(QStringLiteral("F_RSumarioInventarioFisico")), 0);

    const QString inSync = messageOf([&] { module->DBSync(nullptr); });
    EXPECT_TRUE(inSync.startsWith(QStringLiteral("ORA-01979"))) << inSync.toStdString();
    EXPECT_FALSE(inSync.contains(wrong));
    EXPECT_TRUE(host.calls().isEmpty()) << "the role comes first: nothing ran after it";
}

TEST_F(ModuleHostTest, MalformedRolePasswordNeverReachesAStatement)
{
    // The right length, 29, but in lower case, so it is the format check that refuses it. Loading
    // still succeeds; the error appears when a connection is first needed.
    const QString malformed = QStringLiteral("k7qx2m9tzp4rw8nb3vj6hd5lc1yf0");
    host.writeModuleSettings(malformed);
    unload();
    load();

    const QString message = messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); });
    EXPECT_TRUE(message.contains(QStringLiteral("inválida"))) << message.toStdString();
    // Compared without regard to case, so an upper-cased copy in the message would be found too.
    EXPECT_FALSE(message.contains(malformed, Qt::CaseInsensitive));
    EXPECT_TRUE(host.calls().isEmpty());
}

TEST_F(ModuleHostTest, SettingsFileOpenToOthersIsRefusedWithAClearError)
{
    host.writeModuleSettings();
    const QString settings = qEnvironmentVariable("KEVRA_MODULE_SETTINGS");
    // Changed after the file is written, so reading by others is the one difference from the
    // settings that work in the other tests.
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    unload();
    load();

    const QString message = messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); });
    EXPECT_TRUE(message.contains(settings)) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("chmod 600")));
    EXPECT_FALSE(message.contains(HostDatabase::kRolePassword));
    EXPECT_TRUE(host.calls().isEmpty());
}

// The limit lies between 179 and 181 minutes and holds in both directions. The minute kept on each
// side leaves room for the time that passes while the test runs.
TEST_F(ModuleHostTest, ClockCheckOfTheModalPath)
{
    struct Case
    {
        double serverAhead; // days added to this computer's clock for the server
        bool formShown;
    };
    const Case cases[] = {
        {179 * kMinuto, true},   // local 2 h 59 min behind
        {-179 * kMinuto, true},  // local 2 h 59 min ahead
        {181 * kMinuto, false},  // local 3 h 1 min behind
        {-181 * kMinuto, false}, // local 3 h 1 min ahead
    };
    module->DBSync(host.hostHandle());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverAhead / kMinuto);
        db::setServerClockOffset(host.hostHandle(), c.serverAhead);
        // The record accumulates, and the size check below expects the windows of one case.
        watcher->clear();

        module->Ex_F_RSumarioInventarioFisico(true);

        // Exactly one modal window in either case: the form or the warning, not one after the
        // other.
        ASSERT_EQ(watcher->shown().size(), 1);
        const ModalWatcher::Shown &shown = watcher->shown().first();
        if (c.formShown) {
            EXPECT_EQ(shown.objectName, QStringLiteral("F_RSumarioInventarioFisico"));
        } else {
            EXPECT_EQ(shown.title, QStringLiteral(".:: Advertência ::."));
            EXPECT_EQ(shown.text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(shown.icon, int(QMessageBox::Warning));
            EXPECT_EQ(shown.buttons, 1);
        }
        EXPECT_EQ(windows(QStringLiteral("F_RSumarioInventarioFisico")), 0) << "freed in both cases";
    }
}

TEST_F(ModuleHostTest, ModelessPathShowsTheFormWithoutTheClockCheck)
{
    module->DBSync(host.hostHandle());
    // A whole day, far over the limit that makes the modal path warn.
    db::setServerClockOffset(host.hostHandle(), 1.0);

    module->Ex_F_RSumarioInventarioFisico(false);
    module->Ex_F_RSumarioInventarioFisico(false);

    EXPECT_TRUE(watcher->shown().isEmpty()) << "no warning, nothing modal";
    // Two calls give two visible forms; the second does not reuse the first.
    EXPECT_EQ(visibleWindows(QStringLiteral("F_RSumarioInventarioFisico")), 2);
}

TEST_F(ModuleHostTest, ModelessPathStillReadsTheServerTime)
{
    // Without DBSync the time is read on a connection of the module's own:
    // a failing login shows that the read happens, and the form stays unshown.
    host.writeModuleSettings(HostDatabase::kRolePassword, QStringLiteral("PASSWORD=errada"));
    unload();
    load();

    const QString message = messageOf([&] { module->Ex_F_RSumarioInventarioFisico(false); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("ORA-01017"))) << message.toStdString();
    // Counts hidden windows as well, so the form was not merely left unshown.
    EXPECT_EQ(windows(QStringLiteral("F_RSumarioInventarioFisico")), 0);
}

TEST_F(ModuleHostTest, BeforeAnyDBSyncTheConnectionOpensByItself)
{
    module->Ex_F_RSumarioInventarioFisico(true);
    EXPECT_EQ(watcher->names(), QStringList {QStringLiteral("F_RSumarioInventarioFisico")});
    // A single pair of connect-time calls: one login, with the default company, served the whole
    // modal run.
    EXPECT_EQ(host.calls(), (QStringList {QStringLiteral("NLS=0"), QStringLiteral("EMPRESA=1")}));
    EXPECT_TRUE(database1()->ownsHandle());
}

} // namespace

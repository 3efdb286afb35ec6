// Sessions, handles, login, connecting by itself and SET ROLE.

#include "db_fixture.h"

#include "db/database.h"
#include "db/errors.h"
#include "db/handle_api.h"
#include "db/query.h"

namespace {

using SessionTest = DbFixture;

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const db::DatabaseError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST_F(SessionTest, LoginIsCheckedAgainstStoredHashes)
{
    const QString denied = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    db::Session &session = db::Session::defaultSession();
    EXPECT_EQ(errorOf([&] { session.openHandle(m_path, loginParams(m_path, QStringLiteral("errada"))); }), denied);
    EXPECT_EQ(errorOf([&] { session.openHandle(m_path, {QStringLiteral("USER NAME=ninguem"), QStringLiteral("PASSWORD=senha")}); }), denied);
    EXPECT_EQ(errorOf([&] { session.openHandle(m_path, {QStringLiteral("USER NAME=teste")}); }), denied);
    EXPECT_EQ(errorOf([&] { session.openHandle(m_dir.filePath(QStringLiteral("nada.db")), loginParams(m_path)); }),
              QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified"));

    char error[256] = "x";
    const QByteArray path = m_path.toUtf8();
    EXPECT_EQ(kevra_db_open(path.constData(), "USER NAME=teste\nPASSWORD=errada", error, sizeof error), nullptr);
    EXPECT_EQ(QString::fromUtf8(error), denied);
    kevra_db_handle *handle = kevra_db_open(path.constData(), "USER NAME=Teste\r\nPASSWORD=senha\n", error, sizeof error);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(db::sessionOf(handle), &session);
    EXPECT_EQ(db::userOf(handle), QStringLiteral("TESTE"));
    kevra_db_close(handle);
    EXPECT_EQ(db::sessionOf(handle), nullptr);
}

TEST_F(SessionTest, AdoptedHandlesBelongToTheirSession)
{
    db::Session other(QStringLiteral("Other"));
    db::Handle foreign = other.openHandle(m_path, loginParams(m_path));
    db::TDatabase database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    EXPECT_EQ(db::TDatabase::find(QStringLiteral("data_BASE")), &database);
    EXPECT_EQ(db::TDatabase::find(QStringLiteral("Data_Base"), other), nullptr);

    EXPECT_THROW(database.setHandle(foreign), db::DatabaseError);
    EXPECT_FALSE(database.connected());

    bool ran = false;
    database.afterConnect = [&](db::TDatabase &) { ran = true; };
    database.setHandle(m_handle);
    EXPECT_TRUE(database.connected());
    EXPECT_FALSE(ran); // adopting runs no connect-time handler

    // releasing forgets the handle without closing it
    database.setHandle(nullptr);
    EXPECT_FALSE(database.connected());
    EXPECT_EQ(db::sessionOf(m_handle), &db::Session::defaultSession());
    EXPECT_NO_THROW(db::execute(m_handle, QStringLiteral("select 1 from dual")));

    // a handle closed by its owner is dropped by the components that adopted it
    db::TDatabase inOther(nullptr, other);
    inOther.setHandle(foreign);
    other.closeHandle(foreign);
    EXPECT_FALSE(inOther.connected());
}

TEST_F(SessionTest, ConnectingByItselfRunsTheConnectHandlerFirst)
{
    db::createRole(m_handle, QStringLiteral("KEVRA_USER"), QStringLiteral("ROLEPASSWORD1234567890ABCDEFG"), db::HashCost::Minimal);
    db::TDatabase database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.setParams(loginParams(m_path) << QStringLiteral("DEFAULT COMPANY=5"));
    EXPECT_EQ(database.paramValue(QStringLiteral("default company")), QStringLiteral("5"));
    QStringList steps;
    database.afterConnect = [&](db::TDatabase &sender) {
        db::TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.sql().add(QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY ROLEPASSWORD1234567890ABCDEFG"));
        q.execSQL();
        q.sql().setText(QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
        q.execSQL();
        q.sql().setText(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setAsFloat(sender.paramValue(QStringLiteral("DEFAULT COMPANY")).toDouble());
        q.execSQL();
        steps << QStringLiteral("afterConnect");
    };

    db::TQuery query;
    query.setDatabaseName(QStringLiteral("data_base"));
    query.sql().add(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual"));
    query.open(); // opens the connection by itself
    EXPECT_EQ(steps, QStringList {QStringLiteral("afterConnect")});
    EXPECT_TRUE(database.ownsHandle());
    EXPECT_EQ(query.fieldByName(QStringLiteral("EMPRESA")).asInteger(), 5);
    EXPECT_EQ(db::enabledRoles(database.handle()), QStringList {QStringLiteral("KEVRA_USER")});

    db::Handle own = database.handle();
    database.close();
    EXPECT_FALSE(query.active());
    EXPECT_EQ(db::sessionOf(own), nullptr); // its own handle is closed
}

TEST_F(SessionTest, SetRoleChecksThePasswordAndNeverShowsIt)
{
    db::createRole(m_handle, QStringLiteral("KEVRA_USER"), QStringLiteral("ROLEPASSWORD1234567890ABCDEFG"), db::HashCost::Minimal);
    const QString wrong = errorOf([&] { db::execute(m_handle, QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY SEGREDOERRADO99")); });
    EXPECT_EQ(wrong, QStringLiteral("ORA-01979: missing or invalid password for role 'KEVRA_USER'"));
    EXPECT_FALSE(wrong.contains(QLatin1String("SEGREDO")));
    EXPECT_EQ(errorOf([&] { db::execute(m_handle, QStringLiteral("SET ROLE KEVRA_USER")); }),
              QStringLiteral("ORA-01979: missing or invalid password for role 'KEVRA_USER'"));
    EXPECT_EQ(errorOf([&] { db::execute(m_handle, QStringLiteral("set role outro identified by x")); }),
              QStringLiteral("ORA-01919: role 'OUTRO' does not exist"));
    EXPECT_TRUE(db::enabledRoles(m_handle).isEmpty());
    db::execute(m_handle, QStringLiteral("set role kevra_user identified by ROLEPASSWORD1234567890ABCDEFG"));
    EXPECT_EQ(db::enabledRoles(m_handle), QStringList {QStringLiteral("KEVRA_USER")});
}

} // namespace

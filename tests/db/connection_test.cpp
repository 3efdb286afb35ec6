// Connections under faults and concurrency: what opening a file that is not
// a usable database answers, connect-time steps that fail, session-private
// tables, and read snapshots while another connection writes.

#include "db_fixture.h"

#include "db/database.h"
#include "db/errors.h"
#include "db/query.h"

#include <QFile>

#include <QProcess>

#include <functional>

namespace {

class ConnectionTest : public DbFixture
{
protected:
    static QString errorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    QString openError(const QString &path, const QString &password = QStringLiteral("senha"))
    {
        db::Session session(QStringLiteral("Tentativa"));
        return errorOf([&] { session.openHandle(path, loginParams(path, password)); });
    }

    int count(db::Handle handle, const QString &sql)
    {
        return db::execute(handle, sql).rows.at(0).at(0).toInt();
    }

    void useWal()
    {
        db::executeNative(m_handle, QStringLiteral("PRAGMA journal_mode = WAL"));
    }
};

// Holds an exclusive lock on the file from another process (the sqlite3
// shell) until destroyed.
class LockingProcess
{
public:
    explicit LockingProcess(const QString &path)
    {
        m_shell.start(QStringLiteral("sqlite3"), {path});
        if (!m_shell.waitForStarted())
            return;
        m_shell.write("PRAGMA locking_mode = EXCLUSIVE;\nBEGIN EXCLUSIVE;\nCREATE TABLE BLOQUEIO (X);\nSELECT 'pronto';\n");
        QByteArray out;
        while (!out.contains("pronto") && m_shell.waitForReadyRead(10000))
            out += m_shell.readAllStandardOutput();
        m_locked = out.contains("pronto");
    }

    ~LockingProcess()
    {
        m_shell.closeWriteChannel();
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
    }

    bool locked() const { return m_locked; }

private:
    QProcess m_shell;
    bool m_locked = false;
};

TEST_F(ConnectionTest, OnlyAFailedPasswordCheckAnswersInvalidPassword)
{
    const QByteArray database = [&] {
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_GT(database.size(), 8192);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    };
    const QString busy = QStringLiteral("ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    const QString damaged = QStringLiteral("ORA-01122: database file '%1' failed verification check");
    const QString denied = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    struct Case
    {
        const char *what;
        QString path;
        QString password;
        QString expectedStart;
        bool namesFile;
    };
    const QString empty = write(QStringLiteral("vazio.db"), QByteArray());
    const QString truncated = write(QStringLiteral("truncado.db"), database.left(2000));
    const QString text = write(QStringLiteral("texto.db"), QByteArray("Inventário de março\nnão é um banco\n").repeated(200));
    const QString copy = write(QStringLiteral("copia.db"), database);
    const Case cases[] = {
        {"empty file", empty, QStringLiteral("senha"), damaged.arg(empty), true},
        {"truncated file", truncated, QStringLiteral("senha"), damaged.arg(truncated), true},
        {"text file", text, QStringLiteral("senha"), damaged.arg(text), true},
        {"wrong password", copy, QStringLiteral("errada"), denied, false},
        {"right password", copy, QStringLiteral("senha"), QString(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString error = openError(c.path, c.password);
        if (c.expectedStart.isEmpty()) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            continue;
        }
        EXPECT_TRUE(error.startsWith(c.expectedStart)) << error.toStdString();
        EXPECT_EQ(error.contains(c.path), c.namesFile) << error.toStdString();
        if (c.namesFile) {
            EXPECT_FALSE(error.contains(QLatin1String("ORA-01017"))) << error.toStdString();
        }
    }

    // A file another process holds locked.
    const LockingProcess lock(copy);
    ASSERT_TRUE(lock.locked());
    const QString error = openError(copy);
    EXPECT_TRUE(error.startsWith(busy)) << error.toStdString();
    EXPECT_TRUE(error.contains(copy)) << error.toStdString();
}

TEST_F(ConnectionTest, AConnectionWhoseConnectTimeStepsFailIsClosedAndTriedAfresh)
{
    const QString rolePassword = QStringLiteral("ROLEPASSWORD1234567890ABCDEFG");
    db::createRole(m_handle, QStringLiteral("KEVRA_USER"), rolePassword, db::HashCost::Minimal);
    db::TDatabase database;
    database.setDatabaseName(QStringLiteral("Data_Base"));
    database.setParams(loginParams(m_path) << QStringLiteral("DEFAULT COMPANY=5"));
    QString configured = QStringLiteral("SENHAERRADA1234567890ABCDEFGH");
    int runs = 0;
    QList<db::Handle> opened;
    database.afterConnect = [&](db::TDatabase &sender) {
        ++runs;
        opened << sender.handle();
        db::TQuery q;
        q.setDatabaseName(QStringLiteral("Data_Base"));
        q.sql().add(QStringLiteral("SET ROLE KEVRA_USER IDENTIFIED BY \"%1\"").arg(configured));
        q.execSQL();
        q.sql().setText(QStringLiteral("BEGIN KEVRA.SET_NLS_PARAMETERS; END;"));
        q.execSQL();
        q.sql().setText(QStringLiteral("BEGIN KEVRA.PKG_KEVRA.SET_EMPRESA(:empresa); END;"));
        q.paramByName(QStringLiteral("empresa")).setAsFloat(5);
        q.execSQL();
    };
    db::TQuery query;
    query.setDatabaseName(QStringLiteral("Data_Base"));
    query.sql().add(QStringLiteral("select KEVRA.PKG_KEVRA.Get_Empresa EMPRESA from dual"));

    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(errorOf([&] { query.open(); }), QStringLiteral("ORA-01979: missing or invalid password for role 'KEVRA_USER'"));
        EXPECT_EQ(runs, attempt); // every call tries the steps again
        EXPECT_FALSE(database.connected());
        EXPECT_FALSE(query.active());
        EXPECT_EQ(db::sessionOf(opened.last()), nullptr); // its handle is closed
    }

    configured = rolePassword;
    query.open();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(query.fieldByName(QStringLiteral("EMPRESA")).asInteger(), 5);
    EXPECT_EQ(db::enabledRoles(database.handle()), QStringList {QStringLiteral("KEVRA_USER")});
}

TEST_F(ConnectionTest, SessionTablesHoldOnlyTheRowsOfTheirOwnConnection)
{
    const QString rows = QStringLiteral("select count(*) from kevra.kevra_session");
    ASSERT_EQ(count(m_handle, rows), 4); // shared so far
    db::declareSessionTable(m_handle, QStringLiteral("kevra.kevra_session"));
    EXPECT_EQ(count(m_handle, rows), 0); // the shared rows are nobody's

    const QString insert = QStringLiteral("insert into kevra.kevra_session (name, c_value, n_value) values (:n, :v, 1)");
    db::execute(m_handle, insert, {{QStringLiteral("n"), QStringLiteral("*BDE*LANGUAGE")}, {QStringLiteral("v"), QStringLiteral("2")}});

    db::Session other(QStringLiteral("Outra"));
    db::Handle second = other.openHandle(m_path, loginParams(m_path));
    EXPECT_EQ(count(second, rows), 0);
    db::execute(second, insert, {{QStringLiteral("n"), QStringLiteral("*BDE*LANGUAGE")}, {QStringLiteral("v"), QStringLiteral("3")}});
    db::execute(second, insert, {{QStringLiteral("n"), QStringLiteral("*BDE*USER NAME")}, {QStringLiteral("v"), QStringLiteral("x")}});
    EXPECT_EQ(count(second, rows), 2);
    EXPECT_EQ(count(m_handle, rows), 1);
    EXPECT_EQ(db::execute(m_handle, QStringLiteral("select c_value from kevra.kevra_session")).rows.at(0).at(0).toString(),
              QStringLiteral("2"));

    // Rows left by a connection go with it.
    other.closeHandle(second);
    db::Handle third = other.openHandle(m_path, loginParams(m_path));
    EXPECT_EQ(count(third, rows), 0);
    // The copy keeps the table's columns and their types.
    const db::ResultSet empty = db::execute(third, QStringLiteral("select name, c_value, n_value from kevra.kevra_session"));
    ASSERT_EQ(empty.columns.size(), 3u);
    EXPECT_EQ(empty.columns[2].type, db::FieldType::Float);
    other.closeHandle(third);
}

TEST_F(ConnectionTest, AReadSnapshotKeepsOnePictureWhileAnotherConnectionWrites)
{
    useWal();
    db::Session writerSession(QStringLiteral("Escritor"));
    db::Handle writer = writerSession.openHandle(m_path, loginParams(m_path));
    const QString rows = QStringLiteral("select count(*) from kevra_fis.empresa");
    int next = 100;
    // A writer held up by the readers would fail with ORA-00054.
    auto write = [&] {
        db::execute(writer, QStringLiteral("insert into kevra_fis.empresa (codigo_empresa, razao_social) values (:c, 'Nova')"),
                    {{QStringLiteral("c"), double(next++)}});
    };
    ASSERT_EQ(count(m_handle, rows), 1);
    {
        db::ReadSnapshot snapshot(db::Session::defaultSession());
        EXPECT_TRUE(db::inReadSnapshot(m_handle));
        EXPECT_FALSE(db::inReadSnapshot(writer)); // another session's connection
        write();
        EXPECT_EQ(count(m_handle, rows), 1);
        {
            db::ReadSnapshot inner(m_handle); // nested
            write();
            EXPECT_EQ(count(m_handle, rows), 1);
        }
        write();
        EXPECT_EQ(count(m_handle, rows), 1); // the outer picture still holds
        EXPECT_EQ(count(writer, rows), 4);

        // A connection opened in the session meanwhile joins the picture as
        // it is when it opens.
        db::Handle late = db::Session::defaultSession().openHandle(m_path, loginParams(m_path));
        EXPECT_TRUE(db::inReadSnapshot(late));
        write();
        EXPECT_EQ(count(late, rows), 4);
        db::Session::defaultSession().closeHandle(late);
    }
    EXPECT_FALSE(db::inReadSnapshot(m_handle));
    EXPECT_EQ(count(m_handle, rows), 5);

    // Let go on the way out of a failure too.
    EXPECT_THROW(
        {
            db::ReadSnapshot snapshot(m_handle);
            write();
            db::execute(m_handle, QStringLiteral("select * from nao_existe"));
        },
        db::DatabaseError);
    EXPECT_FALSE(db::inReadSnapshot(m_handle));
    EXPECT_EQ(count(m_handle, rows), 6);
    writerSession.closeHandle(writer);
}

TEST_F(ConnectionTest, AReadSnapshotLeavesATransactionOpenAlreadyAsItIs)
{
    useWal();
    db::executeNative(m_handle, QStringLiteral("BEGIN IMMEDIATE"));
    db::execute(m_handle, QStringLiteral("insert into kevra_fis.empresa (codigo_empresa, razao_social) values (50, 'Pendente')"));
    {
        db::ReadSnapshot snapshot(db::Session::defaultSession());
        EXPECT_EQ(count(m_handle, QStringLiteral("select count(*) from kevra_fis.empresa")), 2);
    }
    // Still open: its work can be rolled back.
    db::executeNative(m_handle, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(count(m_handle, QStringLiteral("select count(*) from kevra_fis.empresa")), 1);
}

} // namespace

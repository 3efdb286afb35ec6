// Faults of the connection to a PostgreSQL server as "kevra-host print"
// meets them, at the start and in the middle of the report's statements:
// each gives exit status 1, leaves the previous PDF as it was, and says what
// happened in Portuguese, never as an internal error. Also TLS with the
// server's certificate verified (sslmode=verify-full) against a certificate
// authority made for the test.

#include "hostprogram.h"
#include "pgscratch.h"
#include "testenv.h"

#include "host/hostdatabase.h"

#include "db/errors.h"
#include "db/gateway.h"
#include "db/session.h"

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testenv::HostRun;

const QByteArray kOldPdf = "%PDF-1.4\n% o relatório anterior\n";

// Runs SQL on a libpq connection; the server's error text, empty on success.
std::string run(PGconn *conn, const std::string &sql, const std::vector<std::string> &params = {}, std::string *value = nullptr)
{
    std::vector<const char *> values;
    for (const std::string &p : params)
        values.push_back(p.c_str());
    PGresult *r = params.empty() ? PQexec(conn, sql.c_str())
                                 : PQexecParams(conn, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(r);
    std::string error;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        error = PQresultErrorMessage(r);
    else if (value && PQntuples(r) > 0 && PQnfields(r) > 0)
        *value = PQgetvalue(r, 0, 0);
    PQclear(r);
    return error;
}

// A TCP port of the loopback nobody listens on now.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return 0;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// The network between the program and the server: a TCP port of the
// loopback relayed to the server's Unix socket, which can be cut, as a
// broken cable or a router that drops the connection cuts it. The server
// answers a TLS request on its Unix socket with a refusal.
class NetworkLine
{
public:
    explicit NetworkLine(std::string socketPath)
        : m_path(std::move(socketPath))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe(m_wake) != 0) {
            ADD_FAILURE() << "no loopback port for the network line";
            return;
        }
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { relay(); });
    }

    ~NetworkLine()
    {
        m_stop = true;
        wake();
        if (m_thread.joinable())
            m_thread.join();
        for (int fd : {m_listen, m_wake[0], m_wake[1]})
            if (fd >= 0)
                ::close(fd);
    }

    NetworkLine(const NetworkLine &) = delete;
    NetworkLine &operator=(const NetworkLine &) = delete;

    int port() const { return m_port; }

    // Ends every connection under way at once; new ones still pass.
    void cut()
    {
        m_cut = true;
        wake();
    }

private:
    void wake()
    {
        if (m_wake[1] >= 0)
            (void)!::write(m_wake[1], "x", 1);
    }

    int connectToServer() const
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (m_path.size() >= sizeof address.sun_path) {
            ::close(fd);
            return -1;
        }
        std::copy(m_path.begin(), m_path.end(), address.sun_path);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void relay()
    {
        std::vector<std::pair<int, int>> pairs; // client, server
        const auto closePair = [](std::pair<int, int> &p) {
            ::shutdown(p.first, SHUT_RDWR);
            ::shutdown(p.second, SHUT_RDWR);
            ::close(p.first);
            ::close(p.second);
        };
        while (!m_stop) {
            if (m_cut.exchange(false)) {
                for (auto &p : pairs)
                    closePair(p);
                pairs.clear();
            }
            std::vector<pollfd> fds {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            for (const auto &[client, server] : pairs) {
                fds.push_back({client, POLLIN, 0});
                fds.push_back({server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), 1000) <= 0)
                continue;
            if (fds[1].revents) {
                char drain[16];
                (void)!::read(m_wake[0], drain, sizeof drain);
            }
            std::vector<size_t> ended;
            for (size_t i = 0; i < pairs.size(); ++i) {
                for (int side = 0; side < 2; ++side) {
                    if (!fds[2 + 2 * i + side].revents)
                        continue;
                    const int from = side == 0 ? pairs[i].first : pairs[i].second;
                    const int to = side == 0 ? pairs[i].second : pairs[i].first;
                    char buffer[16384];
                    const ssize_t n = ::read(from, buffer, sizeof buffer);
                    bool ok = n > 0;
                    for (ssize_t sent = 0; ok && sent < n;) {
                        const ssize_t w = ::write(to, buffer + sent, size_t(n - sent));
                        ok = w > 0;
                        sent += w > 0 ? w : 0;
                    }
                    if (!ok) {
                        ended.push_back(i);
                        break;
                    }
                }
            }
            for (auto it = ended.rbegin(); it != ended.rend(); ++it) {
                closePair(pairs[*it]);
                pairs.erase(pairs.begin() + std::ptrdiff_t(*it));
            }
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(m_listen, nullptr, nullptr);
                const int server = client >= 0 ? connectToServer() : -1;
                if (server >= 0)
                    pairs.emplace_back(client, server);
                else if (client >= 0)
                    ::close(client);
            }
        }
        for (auto &p : pairs)
            closePair(p);
    }

    std::string m_path;
    int m_listen = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_cut {false};
    std::thread m_thread;
};

// The Unix socket of the tests' server.
std::string serverSocketPath()
{
    std::string host = "/tmp", port = "5432";
    if (PQconninfoOption *options = PQconninfoParse(std::getenv("KEVRA_TEST_PG_URI"), nullptr)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (o->val && *o->val && std::string(o->keyword) == "host")
                host = o->val;
            if (o->val && *o->val && std::string(o->keyword) == "port")
                port = o->val;
        }
        PQconninfoFree(options);
    }
    return host + "/.s.PGSQL." + port;
}

// A plant: a host database with the demo plant, made by kevra-host init-db
// on a server's database, and the settings file of its login.
struct Plant
{
    QTemporaryDir dir;
    QString settings;
    std::string login;
    QString pdf;

    // adminUri: the database, with the administrator as its user.
    bool create(const QString &adminUri, const QStringList &environment = {})
    {
        static int count = 0;
        login = "kevra_falha_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
        settings = dir.filePath(QStringLiteral("kevra.ini"));
        pdf = dir.filePath(QStringLiteral("sumario.pdf"));
        QFile file(settings);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[Conexao]\nUSER NAME=%1\nPASSWORD=%2\nDEFAULT COMPANY=1\n[Papel]\nKEVRA_USER=%3\n")
                       .arg(QString::fromStdString(login), testenv::randomPassword(16), testenv::randomPassword())
                       .toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const HostRun init = testenv::runHost({QStringLiteral("init-db"), adminUri, QStringLiteral("--demo"), QStringLiteral("--settings"),
                                               settings, QStringLiteral("--quiet")},
                                              environment);
        EXPECT_EQ(init.status, 0) << init.err.toStdString();
        return init.status == 0;
    }

    void writeOldPdf() const
    {
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kOldPdf);
    }

    QByteArray currentPdf() const
    {
        QFile file(pdf);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    HostRun print(const QString &location, const QStringList &environment = {}, const std::function<void()> &during = {}) const
    {
        return testenv::runHostWhile({QStringLiteral("print"), location, QStringLiteral("--settings"), settings, QStringLiteral("--inventario"),
                                      QStringLiteral("1"), QStringLiteral("--detalhes"), QStringLiteral("--pdf"), pdf, QStringLiteral("--quiet")},
                                     environment, during);
    }
};

// Holds a lock on the boxes' table, so that the print's statement that
// reads them waits on the server: the moment of a fault "during a
// statement". waitForPrint() returns the waiting backend's pid (0 when none
// came).
class BoxesLocked
{
public:
    BoxesLocked(PGconn *admin, std::string login)
        : m_admin(admin)
        , m_login(std::move(login))
    {
        EXPECT_EQ(run(m_admin, "BEGIN; LOCK TABLE kevra_pcp.lote_entrada IN ACCESS EXCLUSIVE MODE"), "");
    }
    ~BoxesLocked() { run(m_admin, "ROLLBACK"); }
    BoxesLocked(const BoxesLocked &) = delete;
    BoxesLocked &operator=(const BoxesLocked &) = delete;

    int waitForPrint(PGconn *observer) const
    {
        for (int i = 0; i < 400; ++i) {
            std::string pid;
            run(observer, "SELECT pid FROM pg_stat_activity WHERE usename = $1 AND wait_event_type = 'Lock'", {m_login}, &pid);
            if (!pid.empty())
                return std::stoi(pid);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "the print never waited for the boxes";
        return 0;
    }

private:
    PGconn *m_admin;
    std::string m_login;
};

void expectFailedPrint(const Plant &plant, const HostRun &printed, const char *words, const char *technical = nullptr)
{
    EXPECT_EQ(printed.status, 1) << printed.err.toStdString();
    EXPECT_TRUE(printed.err.contains(QString::fromUtf8(words))) << printed.err.toStdString();
    if (technical) {
        EXPECT_TRUE(printed.err.contains(QString::fromUtf8(technical))) << printed.err.toStdString();
    }
    EXPECT_FALSE(printed.err.contains(QStringLiteral("ORA-00600"))) << printed.err.toStdString();
    EXPECT_EQ(plant.currentPdf(), kOldPdf);
}

const char *const kLost = "A conexão com o banco de dados foi perdida";

class PgConnectionFaults : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!testenv::PgScratchDatabase::available())
            GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
        m_server = std::make_unique<testenv::PgScratchDatabase>();
        ASSERT_TRUE(m_plant.create(m_server->uri()));
        m_admin = m_server->connectAsAdmin();
        m_observer = m_server->connectAsAdmin();
        ASSERT_NE(m_admin, nullptr);
        ASSERT_NE(m_observer, nullptr);
        m_plant.writeOldPdf();
    }

    void TearDown() override
    {
        if (m_observer) {
            // The plant's login belongs to the whole server.
            run(m_observer, "DROP OWNED BY " + m_plant.login);
            run(m_observer, "DROP ROLE " + m_plant.login);
        }
        PQfinish(m_admin);
        PQfinish(m_observer);
    }

    // The plant's database through the network line.
    QString throughLine(const NetworkLine &line, const QString &options = QString()) const
    {
        return QStringLiteral("postgresql://127.0.0.1:%1/%2%3").arg(line.port()).arg(m_server->name(), options);
    }

    std::unique_ptr<testenv::PgScratchDatabase> m_server;
    Plant m_plant;
    PGconn *m_admin = nullptr;
    PGconn *m_observer = nullptr;
};

// The backend ended, or the network cut, while the report's statement runs.
TEST_F(PgConnectionFaults, LostConnectionDuringTheReportIsSaidAsSuch)
{
    NetworkLine line(serverSocketPath());
    struct Fault
    {
        const char *name;
        std::function<void(int pid)> inflict;
    };
    const Fault faults[] = {
        {"backend ended", [&](int pid) { EXPECT_EQ(run(m_observer, "SELECT pg_terminate_backend($1)", {std::to_string(pid)}), ""); }},
        {"network cut", [&](int) { line.cut(); }},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        BoxesLocked locked(m_admin, m_plant.login);
        const HostRun printed = m_plant.print(throughLine(line), {}, [&] {
            if (const int pid = locked.waitForPrint(m_observer))
                fault.inflict(pid);
        });
        expectFailedPrint(m_plant, printed, kLost);
    }
}

// A statement that passes the session's time limit says so.
TEST_F(PgConnectionFaults, StatementTimeoutSaysATimeLimitWasReached)
{
    ASSERT_EQ(run(m_observer, "ALTER ROLE " + m_plant.login + " SET statement_timeout = '700ms'"), "");
    BoxesLocked locked(m_admin, m_plant.login);
    const HostRun printed = m_plant.print(m_server->uri());
    expectFailedPrint(m_plant, printed, "passou do tempo limite");
}

// Faults met when logging in, each with its own sentence and the Oracle
// number of its kind.
TEST_F(PgConnectionFaults, LoginFaultsAreSaidEachInItsOwnWords)
{
    NetworkLine line(serverSocketPath());
    QTemporaryDir empty; // a socket folder without a server
    struct Fault
    {
        const char *name;
        QString location;
        std::string before; // SQL of the administrator, undone after
        std::string after;
        const char *words;
        const char *technical;
        QStringList environment;
    };
    const std::string role = m_plant.login;
    const Fault faults[] = {
        {"server down", QStringLiteral("postgresql:///%1?host=%2").arg(m_server->name(), empty.path()), "", "", "O servidor do banco de dados não está disponível", "ORA-12541", {}},
        {"wrong password", m_server->uri(), "", "", "Usuário ou senha inválidos", "ORA-01017", {QStringLiteral("KEVRA_PASSWORD=errada")}},
        {"out of connections", m_server->uri(), "ALTER ROLE " + role + " CONNECTION LIMIT 0", "ALTER ROLE " + role + " CONNECTION LIMIT -1", "Limite de sessões do banco de dados atingido", "ORA-00018", {}},
        {"TLS required, refused", throughLine(line, QStringLiteral("?sslmode=require")), "", "", "recusou a conexão segura (TLS)", "ORA-28862", {}},
    };
    for (const Fault &fault : faults) {
        SCOPED_TRACE(fault.name);
        if (!fault.before.empty()) {
            ASSERT_EQ(run(m_observer, fault.before), "");
        }
        HostRun printed;
        if (fault.environment.isEmpty()) {
            printed = m_plant.print(fault.location);
        } else {
            // The login given on the command line, its password from the environment.
            printed = testenv::runHost({QStringLiteral("print"), fault.location, QStringLiteral("--settings"), m_plant.settings,
                                        QStringLiteral("--user"), QString::fromStdString(m_plant.login), QStringLiteral("--inventario"),
                                        QStringLiteral("1"), QStringLiteral("--pdf"), m_plant.pdf, QStringLiteral("--quiet")},
                                       fault.environment);
        }
        if (!fault.after.empty()) {
            EXPECT_EQ(run(m_observer, fault.after), "");
        }
        expectFailedPrint(m_plant, printed, fault.words, fault.technical);
    }
}

// The gateway itself: the statement that meets the loss says ORA-03113,
// and so does every later one, the error text's lookup included, without
// trying the connection again; none is an internal error.
TEST_F(PgConnectionFaults, GatewayTellsALostConnectionFromALaterUse)
{
    db::Session session(QStringLiteral("Lost"));
    // The administrator's handle serves: the fault is the connection's.
    db::Handle handle = session.openHandle(m_server->uri(), {});
    std::string pid;
    run(m_observer, "SELECT pid FROM pg_stat_activity WHERE datname = $1 AND application_name = 'kevra' ORDER BY backend_start DESC LIMIT 1",
        {m_server->name().toStdString()}, &pid);
    ASSERT_FALSE(pid.empty());
    ASSERT_EQ(run(m_observer, "SELECT pg_terminate_backend($1)", {pid}), "");
    const auto codeOf = [&](const QString &statement) {
        try {
            db::execute(handle, statement);
        } catch (const db::DatabaseError &e) {
            return e.oraCode();
        }
        return 0;
    };
    EXPECT_EQ(codeOf(QStringLiteral("select count(*) from kevra_pcp.inventario")), 3113);
    EXPECT_EQ(codeOf(QStringLiteral("select count(*) from kevra_pcp.inventario_produto")), 3113);
    EXPECT_EQ(codeOf(QStringLiteral("select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual")), 3113);
    session.closeHandle(handle);
}

// A cluster of the test's own, on a loopback port with TLS and a
// certificate authority made for it (scripts/pg-cluster start --tls).
class OwnCluster
{
public:
    OwnCluster()
    {
        // The server's user passes through the folders above its own.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0711);
        m_port = freePort();
        QProcess start;
        start.start(script(), {QStringLiteral("start"), folder(), QStringLiteral("--tcp"), QString::number(m_port), QStringLiteral("--tls")});
        if (!start.waitForFinished(120000) || start.exitCode() != 0) {
            ADD_FAILURE() << "the cluster did not start: " << start.readAllStandardError().toStdString();
            return;
        }
        m_adminUri = QString::fromUtf8(start.readAllStandardOutput()).trimmed();
    }
    ~OwnCluster() { action(QStringLiteral("stop")); }
    OwnCluster(const OwnCluster &) = delete;
    OwnCluster &operator=(const OwnCluster &) = delete;

    bool started() const { return !m_adminUri.isEmpty(); }
    int port() const { return m_port; }
    QString caFile() const { return folder() + QStringLiteral("/ca.crt"); }
    QString passFileSetting() const { return QStringLiteral("PGPASSFILE=") + folder() + QStringLiteral("/pgpass"); }
    // The administrator's URI of a database of this cluster.
    QString adminUri(const QString &database) const
    {
        QString uri = m_adminUri;
        return uri.replace(QStringLiteral("postgresql:///postgres?"), QStringLiteral("postgresql:///%1?").arg(database));
    }
    PGconn *connectAsAdmin(const QString &database) const
    {
        const QByteArray passFile = (folder() + QStringLiteral("/pgpass")).toLocal8Bit();
        const QByteArray uri = adminUri(database).toUtf8();
        const char *keys[] = {"dbname", "passfile", nullptr};
        const char *values[] = {uri.constData(), passFile.constData(), nullptr};
        return PQconnectdbParams(keys, values, 1);
    }
    // Stops the server at once, as a power cut would.
    void crash() const { action(QStringLiteral("crash")); }

private:
    static QString script() { return testenv::sourceDir() + QStringLiteral("/scripts/pg-cluster"); }
    QString folder() const { return m_dir.path() + QStringLiteral("/pg"); }
    void action(const QString &what) const
    {
        QProcess process;
        process.start(script(), {what, folder()});
        process.waitForFinished(60000);
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    QString m_adminUri;
};

// TLS as libpq does it, from the URI: verify-full against the test's
// authority prints; a server name the certificate does not carry, or an
// authority file that is missing, is refused with its own words. Then the
// server stops at once in the middle of the report.
TEST(PgOwnCluster, VerifiedTlsPrintsAndServerStoppedMidPrintIsALostConnection)
{
    if (!testenv::PgScratchDatabase::available())
        GTEST_SKIP() << "no PostgreSQL server (scripts/with-pg-cluster sets KEVRA_TEST_PG_URI)";
    OwnCluster cluster;
    ASSERT_TRUE(cluster.started());
    {
        PGconn *admin = cluster.connectAsAdmin(QStringLiteral("postgres"));
        ASSERT_EQ(run(admin, "CREATE DATABASE planta"), "");
        PQfinish(admin);
    }
    Plant plant;
    ASSERT_TRUE(plant.create(cluster.adminUri(QStringLiteral("planta")), {cluster.passFileSetting()}));
    const QString tls = QStringLiteral("postgresql://%1:%2/planta?sslmode=verify-full&sslrootcert=%3");

    const HostRun verified = plant.print(tls.arg(QStringLiteral("localhost")).arg(cluster.port()).arg(cluster.caFile()));
    ASSERT_EQ(verified.status, 0) << verified.err.toStdString();
    EXPECT_TRUE(plant.currentPdf().startsWith("%PDF-"));

    plant.writeOldPdf();
    const struct
    {
        const char *name;
        QString location;
    } refused[] = {
        {"name not in the certificate",
         tls.arg(QStringLiteral("servidor-errado")).arg(cluster.port()).arg(cluster.caFile()) + QStringLiteral("&hostaddr=127.0.0.1")},
        {"no authority file", tls.arg(QStringLiteral("localhost")).arg(cluster.port()).arg(cluster.caFile() + QStringLiteral(".nada"))},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        expectFailedPrint(plant, plant.print(c.location), "O certificado do servidor do banco de dados não foi aceito", "ORA-29024");
    }

    PGconn *admin = cluster.connectAsAdmin(QStringLiteral("planta"));
    PGconn *observer = cluster.connectAsAdmin(QStringLiteral("planta"));
    {
        BoxesLocked locked(admin, plant.login);
        const HostRun printed = plant.print(tls.arg(QStringLiteral("localhost")).arg(cluster.port()).arg(cluster.caFile()), {}, [&] {
            if (locked.waitForPrint(observer))
                cluster.crash();
        });
        expectFailedPrint(plant, printed, kLost);
    }
    PQfinish(admin);
    PQfinish(observer);
}

} // namespace

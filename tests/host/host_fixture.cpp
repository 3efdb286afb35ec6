#include "host_fixture.h"

#include "host/hostdata.h"
#include "host/hostdatabase.h"
#include "host/pgconnection.h"
#include "host/sqlitefile.h"

#include "db/catalog.h"

#include <QRandomGenerator>

#include <unistd.h>

#include <atomic>

namespace hosttest {

using core::encodeDate;
using core::encodeDateTime;
using host::Caixa;
using host::Inventario;
using host::Leitura;

core::DateTime fixtureServerClock()
{
    return encodeDateTime(2026, 5, 1, 12, 0, 0);
}

namespace {

// The fixture plant. Boxes are numbered 5000 + n ("b<n>" below).
//
// Inventory 10: warehouse 1, finished, base date 10/03/2026 14:00:00, so
// the cut-off of 'M' reads and of the balance is 10/03/2026 23:59:58.
//   ip 101 PICANHA (prod 1), ip 102 ALCATRA (prod 2), ip 103 FÍGADO (prod 4,
//   boxes without weight), ip 104 MAMINHA (prod 5, no boxes).
// Inventory 11: warehouse 2, started, no base date, count ends 21/04/2026
//   15:00: cut-off 20/04/2026 23:59:59. ip 111 COSTELA (prod 3).
// Inventory 12: warehouse 3, situation 3, no boxes. ip 121 ALCATRA.
// Inventory 13: warehouse 99, which does not exist. ip 131 PICANHA.
// Inventory 14: warehouse 2, pending, neither base date nor count dates:
//   the balance is taken at the server clock. ip 141 PICANHA.
void loadRows(host::HostDataWriter &w)
{
    w.add(host::Empresa {1, QStringLiteral("Frigorífico Teste São João Ltda."), QString(), QString(), QString(), QString()});
    w.add(host::Empresa {2, QStringLiteral("açougue central"), QString(), QString(), QString(), QString()});
    w.addAlmoxarifado(1, QStringLiteral("CÂMARA 01"));
    w.addAlmoxarifado(2, QStringLiteral("CÂMARA 02"));
    w.addAlmoxarifado(3, QStringLiteral("EXPEDIÇÃO"));
    w.add(host::Produto {1, QStringLiteral("101"), QStringLiteral("PICANHA BOVINA RESFRIADA"), 20.0});
    w.add(host::Produto {2, QStringLiteral("102"), QStringLiteral("ALCATRA BOVINA RESFRIADA"), 25.0});
    w.add(host::Produto {3, QStringLiteral("103"), QStringLiteral("COSTELA SUINA CONGELADA"), 30.0});
    w.add(host::Produto {4, QStringLiteral("104"), QStringLiteral("FÍGADO BOVINO CONGELADO"), std::nullopt});
    w.add(host::Produto {5, QStringLiteral("105"), QStringLiteral("MAMINHA BOVINA RESFRIADA"), 16.0});

    auto inventory = [&](int id, core::DateTime data, host::OptionalDate base, host::OptionalDate start,
                         host::OptionalDate end, std::optional<int> situacao, int almoxarifado) {
        Inventario i;
        i.id = id;
        i.data = data;
        i.baseEstoque = base;
        i.inicioContagem = start;
        i.fimContagem = end;
        i.situacao = situacao;
        i.almoxarifado = almoxarifado;
        w.add(i);
    };
    inventory(10, encodeDate(2026, 3, 10), encodeDateTime(2026, 3, 10, 14, 0, 0), encodeDateTime(2026, 3, 11, 7, 0, 0),
              encodeDateTime(2026, 3, 11, 16, 0, 0), 2, 1);
    inventory(11, encodeDateTime(2026, 4, 20, 8, 30, 0), std::nullopt, encodeDateTime(2026, 4, 20, 6, 0, 0),
              encodeDateTime(2026, 4, 21, 15, 0, 0), 1, 2);
    inventory(12, encodeDate(2026, 2, 1), encodeDateTime(2026, 2, 1, 10, 0, 0), encodeDateTime(2026, 2, 2, 7, 0, 0),
              encodeDateTime(2026, 2, 2, 9, 0, 0), 3, 3);
    inventory(13, encodeDate(2026, 1, 31), encodeDate(2026, 1, 31), encodeDateTime(2026, 2, 1, 7, 0, 0),
              encodeDateTime(2026, 2, 1, 9, 0, 0), 2, 99);
    inventory(14, encodeDate(2026, 5, 1), std::nullopt, std::nullopt, std::nullopt, 0, 2);

    w.addInventarioProduto(101, 10, 1);
    w.addInventarioProduto(102, 10, 2);
    w.addInventarioProduto(103, 10, 4);
    w.addInventarioProduto(104, 10, 5);
    w.addInventarioProduto(111, 11, 3);
    w.addInventarioProduto(121, 12, 2);
    w.addInventarioProduto(131, 13, 1);
    w.addInventarioProduto(141, 14, 1);

    auto box = [&](int n, int product, int almoxarifado, std::optional<double> peso, host::OptionalDate label,
                   host::OptionalDate exit) {
        w.add(Caixa {n, product, almoxarifado, 5000 + n, peso, label, exit});
    };
    qint64 readId = 0;
    auto read = [&](qint64 ip, int n, const char *code) {
        w.add(Leitura {++readId, ip, n, QString::fromLatin1(code), encodeDateTime(2026, 3, 11, 9, 0, 0), QStringLiteral("COLETOR01")});
    };

    // Inventory 10, PICANHA.
    box(1, 1, 1, 20.5, encodeDateTime(2026, 3, 1, 8, 0, 0), std::nullopt);
    read(101, 1, "M");
    read(101, 1, "M"); // read twice: counts twice
    box(2, 1, 1, 19.25, encodeDateTime(2026, 3, 10, 23, 59, 58), std::nullopt);
    read(101, 2, "M"); // at the cut-off: counts
    box(3, 1, 1, 18.0, encodeDateTime(2026, 3, 10, 23, 59, 59), std::nullopt);
    read(101, 3, "M"); // one second after the cut-off: does not count
    box(4, 1, 1, 21.0, encodeDateTime(2026, 3, 5, 10, 0, 0), encodeDateTime(2026, 3, 10, 14, 0, 0));
    read(101, 4, "A"); // left exactly at the base date: does not count
    box(5, 1, 1, 22.75, encodeDateTime(2026, 3, 5, 11, 0, 0), encodeDateTime(2026, 3, 10, 14, 0, 1));
    read(101, 5, "A");                                                                            // left one second later: counts
    box(6, 1, 1, 17.5, encodeDateTime(2026, 3, 2, 9, 0, 0), std::nullopt);                        // never found
    box(7, 1, 1, 23.0, encodeDateTime(2026, 3, 3, 9, 0, 0), encodeDateTime(2026, 3, 8, 9, 0, 0)); // left before
    box(8, 1, 2, 16.0, encodeDateTime(2026, 3, 4, 9, 0, 0), std::nullopt);                        // other warehouse
    box(9, 1, 1, 15.0, encodeDateTime(2026, 3, 6, 9, 0, 0), std::nullopt);
    read(101, 9, "X"); // unknown reading code: never counts

    // Inventory 10, ALCATRA; b11 read under PICANHA; b12 of a product
    // missing from the product master read under ALCATRA.
    box(10, 2, 1, 25.0, encodeDateTime(2026, 3, 9, 12, 0, 0), std::nullopt);
    read(102, 10, "M");
    box(11, 2, 1, 24.5, encodeDateTime(2026, 3, 9, 13, 0, 0), std::nullopt);
    read(101, 11, "M");
    box(12, 999, 1, 30.0, encodeDateTime(2026, 3, 8, 9, 0, 0), std::nullopt);
    read(102, 12, "M");

    // Inventory 10, FÍGADO: two boxes without weight, not read.
    box(13, 4, 1, std::nullopt, encodeDateTime(2026, 3, 7, 9, 0, 0), std::nullopt);
    box(14, 4, 1, std::nullopt, encodeDateTime(2026, 3, 7, 9, 30, 0), std::nullopt);

    // Inventory 11, COSTELA, no base date.
    box(20, 3, 2, 30.0, encodeDateTime(2026, 4, 20, 23, 59, 59), std::nullopt);
    read(111, 20, "M"); // the day before the count's end at 23:59:59: counts
    box(21, 3, 2, 31.0, encodeDate(2026, 4, 21), std::nullopt);
    read(111, 21, "M"); // on the end day: does not count
    box(22, 3, 2, 29.0, encodeDate(2026, 4, 15), encodeDate(2026, 4, 25));
    read(111, 22, "A");                                                    // no base date: 'A' never counts
    box(23, 3, 2, 28.5, encodeDate(2026, 4, 10), encodeDate(2026, 4, 18)); // left before the cut-off

    // Inventory 13 (unknown warehouse).
    box(30, 1, 99, 26.0, encodeDate(2026, 1, 20), std::nullopt);
    read(131, 30, "M");

    // Inventory 14 (no dates): b8 is in stock in warehouse 2 at the server
    // clock, and its 'M' read cannot count.
    read(141, 8, "M");
}

template<typename Target>
void loadRowsInto(Target &target)
{
    target.begin();
    host::HostDataWriter writer(target);
    loadRows(writer);
    writer.finish();
    target.commit();
}

} // namespace

std::string targetName(const ::testing::TestParamInfo<Target> &info)
{
    return info.param == Target::Sqlite ? "SQLite" : "PostgreSQL";
}

bool targetAvailable(Target target)
{
    return target == Target::Sqlite || testenv::PgScratchDatabase::available();
}

QString fixtureLoginName(Target target)
{
    static std::atomic<int> counter {0};
    if (target == Target::Sqlite)
        return QStringLiteral("ESTOQUE");
    return QStringLiteral("ESTOQUE_%1_%2").arg(::getpid()).arg(++counter);
}

std::unique_ptr<FixtureDatabase> createFixtureDatabase(bool withRows, Target target)
{
    auto fixture = std::make_unique<FixtureDatabase>();
    if (target == Target::PostgreSql) {
        fixture->server = std::make_unique<testenv::PgScratchDatabase>();
        fixture->path = fixture->server->uri();
    } else {
        fixture->path = fixture->dir.filePath(QStringLiteral("host.db"));
    }
    fixture->login = host::Login {fixtureLoginName(target), randomPassword(16)};
    fixture->rolePassword = randomPassword();
    host::createHostDatabase(fixture->path, host::HostDatabaseSetup {fixture->login, fixture->rolePassword, db::HashCost::Minimal});
    if (withRows && target == Target::PostgreSql) {
        host::PgConnection server(fixture->path);
        loadRowsInto(server);
    } else if (withRows) {
        host::SqliteFile file(fixture->path);
        loadRowsInto(file);
    }
    db::Session session(QStringLiteral("FixtureClock"));
    // On the server as its administrator (the URI's own user), who owns the
    // gateway's settings.
    db::Handle handle = session.openHandle(fixture->path, target == Target::PostgreSql ? QStringList() : host::loginParams(fixture->login));
    db::setServerClockOffset(handle, fixtureServerClock() - core::now());
    session.closeHandle(handle);
    return fixture;
}

Connection::Connection(const FixtureDatabase &database)
    : m_session(QStringLiteral("HostTest"))
    , m_database(nullptr, m_session)
{
    m_database.setDatabaseName(QStringLiteral("Data_Base"));
    m_handle = host::openHostSession(m_session, database.path, database.login, database.rolePassword, 1);
    m_database.setHandle(m_handle);
}

Connection::~Connection()
{
    m_database.setHandle(nullptr);
    m_session.closeHandle(m_handle);
}

std::unique_ptr<db::TQuery> Connection::query(const QStringList &lines)
{
    auto query = std::make_unique<db::TQuery>(nullptr, m_session);
    query->setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString &line : lines)
        query->sql().add(line);
    return query;
}

std::unique_ptr<db::TQuery> Connection::open(const QStringList &lines, const QString &param, double value)
{
    auto q = query(lines);
    q->paramByName(param).setAsFloat(value);
    q->open();
    return q;
}

} // namespace hosttest

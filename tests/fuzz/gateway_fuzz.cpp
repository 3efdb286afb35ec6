// Statement text through the gateway: tokenizer, translator and executor on
// a small database in a temporary folder. Every input runs inside a
// transaction that is rolled back, so each one meets the same schema. A
// DatabaseError is a fine answer; a crash, a sanitizer report or a hang is not.

#include "core/errors.h"
#include "db/catalog.h"
#include "db/errors.h"
#include "db/gateway.h"
#include "db/session.h"

#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Database
{
    QTemporaryDir dir;
    db::Handle handle = nullptr;

    Database()
    {
        const QString path = dir.filePath(QStringLiteral("fuzz.db"));
        db::createDatabaseFile(path, QStringLiteral("FUZZ"), QStringLiteral("senha"), db::HashCost::Minimal);
        handle = db::Session::defaultSession().openHandle(
            path, {QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=fuzz"), QStringLiteral("PASSWORD=senha")});
        db::executeNative(handle, QStringLiteral(R"(
            PRAGMA synchronous = OFF;
            PRAGMA journal_mode = MEMORY;
            CREATE TABLE KEVRA_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO NUMBER PRIMARY KEY, NOME VARCHAR2(40));
            CREATE TABLE KEVRA_PCP__INVENTARIO (ID_INVENTARIO NUMBER PRIMARY KEY, DATA DATE, DATA_BASE_ESTOQUE DATE,
                SITUACAO NUMBER, CODIGO_ALMOXARIFADO NUMBER);
            CREATE TABLE KEVRA__KEVRA_SESSION (NAME VARCHAR2(60), C_VALUE VARCHAR2(200), N_VALUE NUMBER);
            INSERT INTO KEVRA_MAT__ALMOXARIFADO VALUES (1, 'Câmara Fria'), (2, NULL), (3, '7');
            INSERT INTO KEVRA_PCP__INVENTARIO VALUES (10, 45000, 44999.75, 0, 1), (11, 45010.25, NULL, 3, 2), (12, 45020, NULL, NULL, 1);
            INSERT INTO KEVRA__KEVRA_SESSION VALUES ('*BDE*USER NAME', 'fuzz', 3), ('*BDE*LANGUAGE', '2', 1);
        )"));
        db::createRoutine(handle, QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), QStringLiteral("FUNCTION"), {},
                          QStringLiteral("SELECT gw_session_get('EMPRESA')"));
        db::createRoutine(handle, QStringLiteral("KEVRA.PKG_KEVRA.SET_EMPRESA"), QStringLiteral("PROCEDURE"), {QStringLiteral("empresa")},
                          QStringLiteral("SELECT gw_session_set('EMPRESA', :empresa)"));
        db::createRoutine(handle, QStringLiteral("KEVRA_PCP.PKG_INVENTARIO.SALDO"), QStringLiteral("TABLE"),
                          {QStringLiteral("id"), QStringLiteral("modo")},
                          QStringLiteral("SELECT ID_INVENTARIO AS id_inventario, DATA AS data_saldo, :modo + 2.5 AS peso "
                                         "FROM KEVRA_PCP__INVENTARIO WHERE ID_INVENTARIO >= :id"));
    }
};

Database &database()
{
    static Database *d = new Database; // lives as long as the process
    return *d;
}

void quietly(db::Handle handle, const char *sql)
{
    try {
        db::executeNative(handle, QString::fromLatin1(sql));
    } catch (const core::Exception &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Database &d = database();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    // each parameter gets one of a few kinds of value, by its position
    std::vector<db::BindValue> binds;
    const QStringList names = db::parameterNames(text);
    for (qsizetype i = 0; i < names.size(); ++i) {
        switch (i % 4) {
        case 0:
            binds.emplace_back(names[i], QVariant(1.5));
            break;
        case 1:
            binds.emplace_back(names[i], QVariant(QStringLiteral("5")));
            break;
        case 2:
            binds.emplace_back(names[i], QVariant(QStringLiteral("abc")));
            break;
        default:
            binds.emplace_back(names[i], QVariant());
            break;
        }
    }

    quietly(d.handle, "BEGIN");
    try {
        db::translate(d.handle, text);
    } catch (const core::Exception &) {
    }
    try {
        const db::ResultSet result = db::execute(d.handle, text, binds);
        for (const auto &row : result.rows)
            if (row.size() != result.columns.size())
                std::abort();
    } catch (const core::Exception &) {
    }
    quietly(d.handle, "ROLLBACK");
    try {
        db::execute(d.handle, QStringLiteral("SET ROLE NONE"));
    } catch (const core::Exception &) {
    }
    return 0;
}

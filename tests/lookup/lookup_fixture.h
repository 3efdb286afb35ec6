#pragma once

// A small host-like database for the lookup tests: an inventory table and a
// client table with names that need quoting, accents and an active flag.

#include "core/datetime.h"
#include "db/catalog.h"
#include "db/database.h"
#include "db/query.h"
#include "scratchdatabase.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace lookup_test {

inline QString inventarioSql()
{
    return QStringLiteral("Select /*PRG #8266*/ DATA \"Data\",ID_INVENTARIO \"Código Inventário\", "
                          "CODIGO_ALMOXARIFADO \"Código Almoxarifado\"   from Kevra_Pcp.Inventario I  "
                          "order by DATA desc");
}

inline QString clienteSql()
{
    return QStringLiteral("select ID, NOME, CIDADE, ATIVO from KEVRA.CLIENTE");
}

class LookupDatabase : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        s_database = testenv::openScratchDatabase(*s_dir);
        db::executeNative(s_database->handle(), QStringLiteral(R"(
            CREATE TABLE KEVRA_PCP__INVENTARIO (ID_INVENTARIO NUMBER, DATA DATE, CODIGO_ALMOXARIFADO NUMBER);
            CREATE TABLE KEVRA__CLIENTE (ID NUMBER, NOME VARCHAR2(60), CIDADE VARCHAR2(40), ATIVO NUMBER);
            INSERT INTO KEVRA__CLIENTE VALUES (1, 'Ana Souza', 'Chapecó', 1);
            INSERT INTO KEVRA__CLIENTE VALUES (2, 'João D''Ávila', 'Concórdia', 1);
            INSERT INTO KEVRA__CLIENTE VALUES (3, 'Mariana Lopes', 'Chapecó', 0);
            INSERT INTO KEVRA__CLIENTE VALUES (4, 'Pedro Anaya', NULL, 1);
            INSERT INTO KEVRA__CLIENTE VALUES (5, 'ÁLVARO Luz', 'Seara', 0);
            INSERT INTO KEVRA__CLIENTE VALUES (6, 'x'' OR ''1''=''1', 'Xaxim', 1);
        )"));
        const double dias[] = {core::encodeDate(2024, 3, 10), core::encodeDate(2024, 6, 2),
                               core::encodeDate(2024, 9, 15) + 0.5, core::encodeDate(2025, 1, 20)};
        for (int i = 0; i < 4; ++i) {
            db::executeNative(s_database->handle(),
                              QStringLiteral("INSERT INTO KEVRA_PCP__INVENTARIO VALUES (%1, %2, %3)")
                                  .arg(101 + i)
                                  .arg(dias[i], 0, 'f', 6)
                                  .arg(i % 2 ? 7 : 3));
        }
    }

    static void TearDownTestSuite()
    {
        s_database.reset();
        s_dir.reset();
    }

    // Values of one column over the open query, in row order.
    static QStringList coluna(db::TQuery &query, const QString &campo)
    {
        QStringList values;
        query.first();
        while (!query.eof()) {
            values << query.fieldByName(campo).asString();
            query.next();
        }
        query.first();
        return values;
    }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<db::TDatabase> s_database;
};

} // namespace lookup_test

#pragma once

#include "db/catalog.h"
#include "db/database.h"

#include <QTemporaryDir>

#include <memory>

namespace testenv {

// A new, empty host database file in dir, open as the connection
// "Data_Base" (user KEVRA), for tests that make a few tables of their own.
inline std::unique_ptr<db::TDatabase> openScratchDatabase(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("host.db"));
    db::createDatabaseFile(path, QStringLiteral("KEVRA"), QStringLiteral("senha"), db::HashCost::Minimal);
    auto database = std::make_unique<db::TDatabase>();
    database->setDatabaseName(QStringLiteral("Data_Base"));
    database->setParams({QStringLiteral("SERVER NAME=") + path, QStringLiteral("USER NAME=KEVRA"),
                         QStringLiteral("PASSWORD=senha")});
    database->open();
    return database;
}

} // namespace testenv

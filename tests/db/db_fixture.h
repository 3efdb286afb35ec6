#pragma once

#include "db/catalog.h"
#include "db/gateway.h"
#include "db/session.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

// A throw-away database file with the gateway's catalog, the login
// TESTE/senha, and a few small tables and routines in the host's conventions.
class DbFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static QStringList loginParams(const QString &path, const QString &password = QStringLiteral("senha"));
    // First row of a statement, each column as text (NULL as "<null>", dates as yyyy-MM-dd hh:mm:ss).
    QStringList firstRow(const QString &sql, const std::vector<db::BindValue> &binds = {});
    static QString cellText(const db::ResultSet &result, size_t row, size_t column);

    QTemporaryDir m_dir;
    QString m_path;
    db::Handle m_handle = nullptr;
};

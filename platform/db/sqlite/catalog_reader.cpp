// The catalog of an SQLite database: PRAGMA table_info, prepared statements
// and the routines of GW_ROUTINE.

#include "db/sql/catalog_reader.h"
#include "db/sql/tokenizer.h"
#include "db/sqlite/sqlite_p.h"

#include <QStringList>

namespace db::sql {

// Maps a declared column type by the words it contains, and the first match wins: "TIMESTAMP" is a
// Date and "VARCHAR2(20)" is Text through CHAR. A non-empty type that matches nothing, such as
// "INTEGER" or "NUMBER(10,2)", is a Number.
VType typeOfDeclared(const QString &declType)
{
    const QString t = declType.toUpper();
    if (t.isEmpty())
        return VType::Unknown;
    if (t.contains(QLatin1String("DATE")) || t.contains(QLatin1String("TIME")))
        return VType::Date;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return VType::Text;
    // Binary types are left Unknown, so runStatement settles the field type from the values it
    // fetches.
    if (t.contains(QLatin1String("BLOB")) || t.contains(QLatin1String("RAW")) || t.contains(QLatin1String("BYTEA")))
        return VType::Unknown;
    return VType::Number;
}

namespace {

// Answers the catalog questions from the open connection at each call. It keeps a reference to the
// handle, which must therefore outlive the object.
class SqliteCatalog : public CatalogReader
{
public:
    explicit SqliteCatalog(kevra_db_handle &h)
        : m_h(h)
    {
    }

    std::vector<Col> tableColumns(const std::vector<QString> &parts) override
    {
        const QString sqliteName = QStringList(parts.begin(), parts.end()).join(QStringLiteral("__"));
        std::vector<Col> cols;
        // SQLite's own tables are no Oracle object.
        if (sqliteName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
            return cols;
        Prepared st(prepare(m_h, QStringLiteral("PRAGMA table_info(") + quoteIdent(sqliteName) + QLatin1Char(')')));
        while (sqlite3_step(st.stmt) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2)));
            cols.push_back(Col {name.toUpper(), typeOfDeclared(type), {}});
        }
        return cols;
    }

    // Finds the column sets that identify a row and can't hold NULL. They come from the primary
    // key and from the unique indexes, and a set may be listed twice when SQLite backs the primary
    // key with an index of its own.
    TableKeys tableKeys(const std::vector<QString> &parts) override
    {
        const QString sqliteName = QStringList(parts.begin(), parts.end()).join(QStringLiteral("__"));
        TableKeys keys;
        QStringList notNull;
        QStringList primary;
        QString primaryType;
        {
            Prepared st(prepare(m_h, QStringLiteral("PRAGMA table_info(") + quoteIdent(sqliteName) + QLatin1Char(')')));
            while (sqlite3_step(st.stmt) == SQLITE_ROW) {
                const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1))).toUpper();
                if (sqlite3_column_int(st.stmt, 3))
                    notNull << name;
                // Column 5 is the column's place in the primary key counted from 1, and 0 for a
                // column outside it.
                if (sqlite3_column_int(st.stmt, 5)) {
                    primary << name;
                    // With a key of several columns this keeps the type of the last one, which
                    // does no harm as it is read just for a key of one column.
                    primaryType = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 2))).toUpper();
                }
            }
        }
        bool withoutRowid = false;
        {
            // table_info does not tell whether the table has a rowid, so the stored CREATE text is
            // searched for it.
            Prepared st(prepare(m_h, QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1")));
            const QByteArray n = sqliteName.toUtf8();
            sqlite3_bind_text(st.stmt, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st.stmt) == SQLITE_ROW) {
                const QString ddl = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 0))).toUpper();
                withoutRowid = ddl.contains(QLatin1String("WITHOUT ROWID"));
            }
        }
        // The empty list is refused, so a table without a primary key doesn't yield a key of no
        // columns.
        auto allNotNull = [&](const QStringList &cols) {
            for (const QString &c : cols)
                if (!notNull.contains(c))
                    return false;
            return !cols.isEmpty();
        };
        // An INTEGER PRIMARY KEY is the row's number: never null.
        if (primary.size() == 1 && primaryType == QLatin1String("INTEGER") && !withoutRowid) {
            // The type must be exactly INTEGER: SQLite does not treat "INT PRIMARY KEY" as the row
            // number and lets it hold NULL, so such a key has to pass the NOT NULL test of the
            // next branch.
            keys.rowNumber = primary.first();
            keys.unique.push_back(primary);
        } else if (allNotNull(primary)) {
            keys.unique.push_back(primary);
        }
        std::vector<QString> indexes;
        {
            Prepared st(prepare(m_h, QStringLiteral("PRAGMA index_list(") + quoteIdent(sqliteName) + QLatin1Char(')')));
            while (sqlite3_step(st.stmt) == SQLITE_ROW) {
                // A partial index vouches just for the rows it covers, so it can't prove a key of
                // the whole table.
                if (sqlite3_column_int(st.stmt, 2) && !sqlite3_column_int(st.stmt, 4)) // unique, not partial
                    indexes.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st.stmt, 1))));
            }
        }
        for (const QString &index : indexes) {
            QStringList cols;
            bool plain = true;
            Prepared st(prepare(m_h, QStringLiteral("PRAGMA index_info(") + quoteIdent(index) + QLatin1Char(')')));
            while (sqlite3_step(st.stmt) == SQLITE_ROW) {
                const unsigned char *name = sqlite3_column_text(st.stmt, 2);
                // One expression rules out the whole index. If it were merely skipped, a unique
                // index on A and lower(B) would look like a key on A alone.
                if (!name)
                    plain = false; // an expression
                else
                    cols << QString::fromUtf8(reinterpret_cast<const char *>(name)).toUpper();
            }
            // SQLite allows many NULLs in a unique index, so nullable columns would not identify a
            // row.
            if (plain && allNotNull(cols))
                keys.unique.push_back(cols);
        }
        return keys;
    }

    std::shared_ptr<const Routine> routine(const QString &name) override { return findRoutine(m_h, name); }

    // The body is prepared as one statement, so a body with several makes prepare() throw.
    std::vector<Col> routineColumns(const Routine &routine) override { return statementColumns(routine.body); }

    // The statement is prepared but not stepped, so asking for its columns runs nothing. One that
    // returns no rows has zero columns and gives an empty list.
    std::vector<Col> statementColumns(const QString &text) override
    {
        std::vector<Col> cols;
        Prepared st(prepare(m_h, text));
        const int n = sqlite3_column_count(st.stmt);
        for (int i = 0; i < n; ++i) {
            // SQLite reports a declared type just for a result that comes straight from a table
            // column; for an expression it is null and the type stays Unknown.
            const char *decl = sqlite3_column_decltype(st.stmt, i);
            cols.push_back(Col {QString::fromUtf8(sqlite3_column_name(st.stmt, i)).toUpper(),
                                decl ? typeOfDeclared(QString::fromUtf8(decl)) : VType::Unknown,
                                {}});
        }
        return cols;
    }

private:
    kevra_db_handle &m_h;
};

} // namespace

std::unique_ptr<CatalogReader> makeSqliteCatalog(kevra_db_handle &h)
{
    return std::make_unique<SqliteCatalog>(h);
}

} // namespace db::sql

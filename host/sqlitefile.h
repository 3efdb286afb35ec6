#pragma once

#include <QString>
#include <QVariant>

#include <initializer_list>

struct sqlite3;
struct sqlite3_stmt;

namespace host {

// Direct access to a host database file, for building the schema and
// loading data in bulk. Programs that run the module's statements go through
// the data-access layer instead.
class SqliteFile
{
public:
    // Opens an existing file for reading and writing.
    explicit SqliteFile(const QString &path);
    ~SqliteFile();
    SqliteFile(const SqliteFile &) = delete;
    SqliteFile &operator=(const SqliteFile &) = delete;

    sqlite3 *connection() const { return m_db; }

    // Runs one or more statements without results.
    void exec(const QString &sql);

    void begin();
    void commit();
    void rollback();

    class Statement;

private:
    sqlite3 *m_db = nullptr;
};

// A prepared statement. bind() takes invalid QVariant as NULL, numbers as
// numbers, the rest as text.
class SqliteFile::Statement
{
public:
    Statement(SqliteFile &file, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, const QVariant &value);
    // Binds all values from position 1 on, runs the statement, resets it.
    void run(std::initializer_list<QVariant> values);
    // Steps once; true while a row is available.
    bool step();
    void reset();

    int columnCount() const;
    QVariant column(int index) const;
    double columnDouble(int index) const;
    qint64 columnInt(int index) const;

private:
    SqliteFile &m_file;
    sqlite3_stmt *m_stmt = nullptr;
};

// While it lives, files the process creates are closed to group and others
// (umask 077), or with groupToo to others only (umask 007, a database shared
// by a group): a host database holds the login and role password hashes,
// and SQLite gives its journal and WAL files the database's own mode.
class OwnerOnlyFiles
{
public:
    explicit OwnerOnlyFiles(bool groupToo = false);
    ~OwnerOnlyFiles();
    OwnerOnlyFiles(const OwnerOnlyFiles &) = delete;
    OwnerOnlyFiles &operator=(const OwnerOnlyFiles &) = delete;

private:
    unsigned m_previous = 0;
};

// The connection's last error message.
QString sqliteErrorText(sqlite3 *db);

// Up to `size` first bytes of the file, read through SQLite's own file layer.
// A plain open and close of a database file would drop the locks every
// connection of this process holds on it (POSIX locks belong to the process
// and go with the close of any descriptor of the file), and a writer of
// another process could then write under a reader's feet; SQLite keeps such
// a descriptor open until this process holds no lock on the file.
QByteArray sqliteFileHeader(const QString &path, int size);

} // namespace host

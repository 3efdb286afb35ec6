/*
 * Wraps SQLite's C interface for direct work on a database file, turning its error codes into
 * Portuguese messages thrown as core::Exception. A SqliteFile owns the connection; a Statement
 * borrows it to prepare, bind, step and read columns, and must not outlive it. Apart from these,
 * one helper reads a file's first bytes through SQLite and another narrows the process's umask
 * while it lives.
 */
#include "sqlitefile.h"

#include "core/errors.h"

#include <sqlite3.h>

#include <sys/stat.h>

#include <algorithm>

namespace host {

QString sqliteErrorText(sqlite3 *db)
{
    // sqlite3_open_v2() leaves a null handle when it cannot allocate the connection, hence this
    // text.
    if (!db)
        return QStringLiteral("memória insuficiente");
    const int code = sqlite3_errcode(db);
    QString text;
    // The low byte is the primary code, so extended codes find their group: 266 & 0xff is 10,
    // SQLITE_IOERR. The message still shows the full code.
    switch (code & 0xff) {
    case SQLITE_CANTOPEN:
        text = QStringLiteral("não foi possível abrir o arquivo do banco");
        break;
    case SQLITE_NOTADB:
        text = QStringLiteral("o arquivo não é um banco de dados");
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("o arquivo do banco está danificado");
        break;
    case SQLITE_READONLY:
        text = QStringLiteral("o banco só pode ser lido (falta permissão de escrita no arquivo ou na pasta)");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        text = QStringLiteral("permissão negada");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("o banco está em uso por outro processo");
        break;
    case SQLITE_FULL:
        text = QStringLiteral("não há espaço livre no disco");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("erro de entrada e saída no disco");
        break;
    case SQLITE_NOMEM:
        text = QStringLiteral("memória insuficiente");
        break;
    default:
        // The statement's own fault: SQLite's words are the technical detail.
        return QStringLiteral("erro do SQLite: %1").arg(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    return QStringLiteral("%1 (SQLite %2)").arg(text).arg(code);
}

namespace {

[[noreturn]] void fail(sqlite3 *db, const QString &what)
{
    throw core::Exception(QStringLiteral("%1: %2").arg(what, sqliteErrorText(db)));
}

} // namespace

QByteArray sqliteFileHeader(const QString &path, int size)
{
    sqlite3 *db = nullptr;
    const QByteArray name = path.toUtf8();
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // The text is read before the close, because the error belongs to the handle. A failed
        // open can still leave a handle that must be closed.
        const QString text = sqliteErrorText(db);
        sqlite3_close(db);
        throw core::Exception(QStringLiteral("Não foi possível ler o banco %1: %2").arg(path, text));
    }
    sqlite3_file *file = nullptr;
    sqlite3_int64 length = 0;
    QByteArray header;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods && file->pMethods->xFileSize(file, &length) == SQLITE_OK) {
        // Asking for more than the file holds would make xRead report a short read, so the size is
        // cut to the length: 100 bytes asked of a 40-byte file give 40. An empty file or a failed
        // read gives an empty array.
        header.resize(int(std::min<sqlite3_int64>(size, length)));
        if (!header.isEmpty() && file->pMethods->xRead(file, header.data(), int(header.size()), 0) != SQLITE_OK)
            header.clear();
    }
    sqlite3_close(db);
    return header;
}

// umask() returns the mask it replaces, which the destructor puts back. The mask belongs to the
// whole process, so files created by other threads meanwhile are affected too, and nested objects
// must end in reverse order.
OwnerOnlyFiles::OwnerOnlyFiles(bool groupToo)
    : m_previous(::umask(groupToo ? S_IRWXO : S_IRWXG | S_IRWXO))
{
}

OwnerOnlyFiles::~OwnerOnlyFiles()
{
    ::umask(mode_t(m_previous));
}

SqliteFile::SqliteFile(const QString &path)
{
    const QByteArray name = path.toUtf8();
    // Without the create flag a missing file is an error, not a new empty database.
    if (sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        const QString text = sqliteErrorText(m_db);
        // Closed here because the destructor does not run when the constructor throws.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw core::Exception(QStringLiteral("Não foi possível abrir o banco %1: %2").arg(path, text));
    }
    // Waits up to 5 seconds for another connection's lock before reporting the database as busy.
    sqlite3_busy_timeout(m_db, 5000);
}

SqliteFile::~SqliteFile()
{
    // sqlite3_close() refuses while a statement is not finalized and leaves the connection open,
    // so each Statement must be destroyed first.
    sqlite3_close(m_db);
}

// Stops at the first statement that fails. Outside a transaction, the ones before it have already
// taken effect.
void SqliteFile::exec(const QString &sql)
{
    char *error = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_exec(m_db, text.constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        const QString message = error ? QString::fromUtf8(error) : sqliteErrorText(m_db);
        sqlite3_free(error);
        throw core::Exception(QStringLiteral("SQL: %1").arg(message));
    }
}

void SqliteFile::begin()
{
    // IMMEDIATE takes the write lock at once, so a conflict with another writer shows here and not
    // halfway through the load.
    exec(QStringLiteral("BEGIN IMMEDIATE"));
}

void SqliteFile::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void SqliteFile::rollback()
{
    // Autocommit is off only inside a transaction. SQLite ends one by itself after some errors,
    // such as a full disk, and a ROLLBACK would then fail.
    if (!sqlite3_get_autocommit(m_db))
        exec(QStringLiteral("ROLLBACK"));
}

SqliteFile::Statement::Statement(SqliteFile &file, const QString &sql)
    : m_file(file)
{
    const QByteArray text = sql.toUtf8();
    // Compiles only the first statement of the text; scripts with several go through exec().
    if (sqlite3_prepare_v2(file.m_db, text.constData(), int(text.size()), &m_stmt, nullptr) != SQLITE_OK)
        fail(file.m_db, QStringLiteral("SQL"));
}

SqliteFile::Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

SqliteFile::Statement &SqliteFile::Statement::bind(int index, const QVariant &value)
{
    int rc = SQLITE_OK;
    if (!value.isValid() || value.isNull()) {
        rc = sqlite3_bind_null(m_stmt, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            rc = sqlite3_bind_int64(m_stmt, index, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, index, value.toDouble());
            break;
        default: {
            const QByteArray text = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, since text is gone before the
            // statement runs.
            rc = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        fail(m_file.m_db, QStringLiteral("SQL bind"));
    return *this;
}

void SqliteFile::Statement::run(std::initializer_list<QVariant> values)
{
    int index = 1;
    for (const QVariant &value : values)
        bind(index++, value);
    // Rows are dropped, but stepping to the end lets the statement finish.
    while (step()) {
    }
    reset();
}

bool SqliteFile::Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = sqliteErrorText(m_file.m_db);
    // Makes the statement usable again after the error; its bindings stay.
    sqlite3_reset(m_stmt);
    throw core::Exception(QStringLiteral("SQL: %1").arg(message));
}

void SqliteFile::Statement::reset()
{
    sqlite3_reset(m_stmt);
    // sqlite3_reset() keeps the bindings. Without this, a parameter left unbound in the next run
    // would reuse the old value instead of NULL.
    sqlite3_clear_bindings(m_stmt);
}

int SqliteFile::Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QVariant SqliteFile::Statement::column(int index) const
{
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_NULL:
        return QVariant();
    // Text and blobs both come back as strings read as UTF-8.
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, index)),
                                          sqlite3_column_bytes(m_stmt, index)));
    }
}

// SQLite converts the value: the text '12.5' reads as 12.5 and NULL as 0. Use column() where NULL
// must be told apart.
double SqliteFile::Statement::columnDouble(int index) const
{
    return sqlite3_column_double(m_stmt, index);
}

// Converts likewise: 12.9 reads as 12, NULL as 0.
qint64 SqliteFile::Statement::columnInt(int index) const
{
    return sqlite3_column_int64(m_stmt, index);
}

} // namespace host

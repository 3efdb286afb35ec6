#include "pgconnection.h"

#include "serverlocation.h"

#include "core/errors.h"

#include <libpq-fe.h>

#include <QList>

#include <utility>
#include <vector>

namespace host {

namespace {

struct ResultGuard
{
    PGresult *result;
    ~ResultGuard() { PQclear(result); }
};

QString serverMessage(PGconn *conn, const PGresult *result)
{
    const char *primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString text = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
    return text.isEmpty() ? QStringLiteral("falha sem mensagem do servidor") : text;
}

void check(PGconn *conn, const PGresult *result)
{
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw core::Exception(QStringLiteral("PostgreSQL: %1").arg(serverMessage(conn, result)));
}

} // namespace

QByteArray copyText(const QString &value)
{
    QByteArray text = value.toUtf8();
    text.replace('\\', "\\\\");
    text.replace('\t', "\\t");
    text.replace('\n', "\\n");
    text.replace('\r', "\\r");
    return text;
}

PgConnection::PgConnection(const QString &uri)
{
    checkServerUri(uri);
    const QByteArray text = uri.toUtf8();
    m_conn = PQconnectdb(text.constData());
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        PQfinish(m_conn);
        m_conn = nullptr;
        throw core::Exception(QStringLiteral("Não foi possível entrar no servidor PostgreSQL: %1").arg(message));
    }
    // Messages of the server in a fixed form; no notices on the terminal.
    PQsetNoticeProcessor(
        m_conn, [](void *, const char *) {}, nullptr);
    exec(QStringLiteral("SET client_min_messages = warning"));
}

PgConnection::~PgConnection()
{
    PQfinish(m_conn);
}

void PgConnection::exec(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    const ResultGuard r {PQexec(m_conn, text.constData())};
    check(m_conn, r.result);
}

struct PgConnection::Result
{
    PGresult *result = nullptr;
    explicit Result(PGresult *r)
        : result(r)
    {
    }
    ~Result() { PQclear(result); }
    Result(Result &&other) noexcept
        : result(std::exchange(other.result, nullptr))
    {
    }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;
    Result &operator=(Result &&) = delete;
};

PgConnection::Result PgConnection::run(const QString &sql, const QStringList &params, const QString &prepared)
{
    const QByteArray text = sql.toUtf8();
    QList<QByteArray> values;
    std::vector<const char *> pointers;
    for (const QString &param : params)
        values << param.toUtf8();
    for (const QByteArray &value : values)
        pointers.push_back(value.constData());
    if (prepared.isEmpty()) {
        Result r(PQexecParams(m_conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr, nullptr, 0));
        check(m_conn, r.result);
        return r;
    }
    const QByteArray name = prepared.toUtf8();
    if (!m_prepared.contains(prepared)) {
        const Result made(PQprepare(m_conn, name.constData(), text.constData(), int(pointers.size()), nullptr));
        check(m_conn, made.result);
        m_prepared << prepared;
    }
    Result r(PQexecPrepared(m_conn, name.constData(), int(pointers.size()), pointers.data(), nullptr, nullptr, 0));
    check(m_conn, r.result);
    return r;
}

int PgConnection::readAll(const Result &r)
{
    const int rows = PQntuples(r.result);
    const int columns = PQnfields(r.result);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            if (!PQgetisnull(r.result, row, column))
                (void)QString::fromUtf8(PQgetvalue(r.result, row, column), PQgetlength(r.result, row, column));
        }
    }
    return rows;
}

QString PgConnection::value(const QString &sql, const QStringList &params)
{
    const Result r = run(sql, params);
    if (PQntuples(r.result) < 1 || PQnfields(r.result) < 1 || PQgetisnull(r.result, 0, 0))
        return QString();
    return QString::fromUtf8(PQgetvalue(r.result, 0, 0));
}

int PgConnection::fetchAll(const QString &sql, const QStringList &params)
{
    return readAll(run(sql, params));
}

int PgConnection::fetchAllPrepared(const QString &name, const QString &sql, const QStringList &params)
{
    return readAll(run(sql, params, name));
}

void PgConnection::begin()
{
    exec(QStringLiteral("BEGIN"));
}

void PgConnection::commit()
{
    exec(QStringLiteral("COMMIT"));
}

void PgConnection::rollback() noexcept
{
    if (PQtransactionStatus(m_conn) == PQTRANS_IDLE)
        return;
    PQclear(PQexec(m_conn, "ROLLBACK"));
}

void PgConnection::copy(const QString &table, const QStringList &columns, const QByteArray &rows)
{
    // Table and column names are the program's own, never a user's.
    const QByteArray command = QStringLiteral("COPY %1 (%2) FROM STDIN").arg(table, columns.join(QLatin1String(", "))).toUtf8();
    {
        const ResultGuard start {PQexec(m_conn, command.constData())};
        if (PQresultStatus(start.result) != PGRES_COPY_IN)
            check(m_conn, start.result);
    }
    // Sent in pieces of at most 1 MB.
    constexpr qsizetype kPiece = 1 << 20;
    bool sent = true;
    for (qsizetype at = 0; at < rows.size() && sent; at += kPiece)
        sent = PQputCopyData(m_conn, rows.constData() + at, int(qMin(kPiece, rows.size() - at))) == 1;
    if (PQputCopyEnd(m_conn, sent ? nullptr : "envio interrompido") != 1)
        throw core::Exception(QStringLiteral("PostgreSQL: %1").arg(serverMessage(m_conn, nullptr)));
    QString failure;
    while (PGresult *result = PQgetResult(m_conn)) {
        if (failure.isEmpty() && PQresultStatus(result) != PGRES_COMMAND_OK)
            failure = serverMessage(m_conn, result);
        PQclear(result);
    }
    if (!failure.isEmpty())
        throw core::Exception(QStringLiteral("PostgreSQL: %1").arg(failure));
}

} // namespace host

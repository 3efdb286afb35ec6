/*
 * Writes typed rows into the host tables of either an SQLite file or a PostgreSQL database. The
 * HostDataWriter methods turn a struct into a list of values in the column order of kTables and
 * pass it to the HostRowSink chosen by the constructor. SqliteSink runs an INSERT for each row at
 * once, while CopySink gathers text per table and sends it in blocks. finish must therefore follow
 * the last row: the destructors send nothing, and rows still gathered would be lost. No
 * transaction is opened here.
 */
#include "hostdata.h"

#include "pgconnection.h"
#include "sqlitefile.h"

#include <QList>

#include <array>
#include <cmath>
#include <initializer_list>

namespace host {

namespace {

// Only CopySink reads the kind, to write a value as COPY text; SqliteSink passes the values on as
// they are.
enum class Kind { Number,
                  Text,
                  Date };

struct Column
{
    const char *name;
    Kind kind;
};

// The tables the writer fills, each column with the kind of value it takes.
// On a file the table is SCHEMA__TABLE, on a server schema.table.
struct Table
{
    const char *schema;
    const char *name;
    std::initializer_list<Column> columns;
};

// The values index kTables, the prepared statements and the row buffers, so their order must be
// that of kTables. TableCount stays last, as it sizes the arrays.
enum TableId { Empresas,
               Almoxarifados,
               Produtos,
               Inventarios,
               InventarioProdutos,
               Caixas,
               Leituras,
               SessionRows,
               TableCount };

constexpr Kind N = Kind::Number;
constexpr Kind T = Kind::Text;
constexpr Kind D = Kind::Date;

// Values are matched to columns by position alone, so a column added, removed or moved here needs
// the same change in the HostDataWriter method that fills the table.
const std::array<Table, TableCount> kTables = {{
    {"KEVRA_FIS", "EMPRESA", {{"CODIGO_EMPRESA", N}, {"RAZAO_SOCIAL", T}, {"NOME_FANTASIA", T}, {"CNPJ", T}, {"CIDADE", T}, {"UF", T}}},
    {"KEVRA_MAT", "ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", N}, {"NOME", T}, {"CODIGO_EMPRESA", N}}},
    {"KEVRA_VEN", "PRODUTO", {{"SEQUENCIAL_PRODUTO", N}, {"CODIGO_PRODUTO", T}, {"DESCRICAO", T}, {"PESO_MEDIO_CAIXA", N}}},
    {"KEVRA_PCP", "INVENTARIO", {{"ID_INVENTARIO", N}, {"DATA", D}, {"DATA_INICIO_CONTAGEM", D}, {"DATA_FIM_CONTAGEM", D}, {"SITUACAO", N}, {"CODIGO_ALMOXARIFADO", N}, {"DATA_BASE_ESTOQUE", D}, {"CODIGO_EMPRESA", N}, {"OBSERVACAO", T}}},
    {"KEVRA_PCP", "INVENTARIO_PRODUTO", {{"ID_INVENTARIO_PRODUTO", N}, {"ID_INVENTARIO", N}, {"SEQUENCIAL_PRODUTO", N}}},
    {"KEVRA_PCP", "LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", N}, {"SEQUENCIAL_PRODUTO", N}, {"CODIGO_ALMOXARIFADO", N}, {"NUMERO_CAIXA", N}, {"PESO", N}, {"DATA_ETIQUETA", D}, {"DATA_MOVIMENTACAO_SAIDA", D}}},
    {"KEVRA_PCP", "INVENTARIO_CONTAGEM", {{"ID_INVENTARIO_CONTAGEM", N}, {"ID_INVENTARIO_PRODUTO", N}, {"ID_LOTE_ENTRADA", N}, {"LEITURA", T}, {"DATA_LEITURA", D}, {"USUARIO", T}}},
    {"KEVRA", "KEVRA_SESSION", {{"NAME", T}, {"C_VALUE", T}, {"N_VALUE", N}}},
}};

// Upper case for the file; lower case for the server, where PostgreSQL folds unquoted names to
// lower case.
QStringList columnNames(const Table &table, bool lower)
{
    QStringList names;
    for (const Column &c : table.columns)
        names << (lower ? QString::fromLatin1(c.name).toLower() : QString::fromLatin1(c.name));
    return names;
}

// An unset date becomes an invalid QVariant, which stands for NULL. 0.0 is a value of its own, the
// day 1899-12-30.
QVariant orNull(const OptionalDate &value)
{
    return value ? QVariant(*value) : QVariant();
}

// An empty string becomes NULL just as a null one does, so the two cannot be told apart
// afterwards.
QVariant orNull(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

} // namespace

class HostRowSink
{
public:
    virtual ~HostRowSink() = default;
    // values holds one entry for each column of the table, in the order of kTables, with an
    // invalid QVariant for NULL.
    virtual void insert(TableId table, std::initializer_list<QVariant> values) = 0;
    // Does nothing for a sink that writes its rows at once.
    virtual void finish() { }
};

namespace {

// Prepared INSERTs into a host database file; dates as the file keeps
// them, days since 1899-12-30.
class SqliteSink : public HostRowSink
{
public:
    explicit SqliteSink(SqliteFile &file)
    {
        for (const Table &table : kTables) {
            QStringList marks;
            for (qsizetype i = 0; i < qsizetype(table.columns.size()); ++i)
                marks << QStringLiteral("?");
            // Almoxarifados, for example, gives INSERT INTO KEVRA_MAT__ALMOXARIFADO
            // (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (?, ?, ?). The statements are
            // stored in the order of kTables, so that insert can pick one by TableId.
            m_statements.push_back(std::make_unique<SqliteFile::Statement>(
                file, QStringLiteral("INSERT INTO %1__%2 (%3) VALUES (%4)")
                          .arg(QLatin1String(table.schema), QLatin1String(table.name),
                               columnNames(table, false).join(QLatin1String(", ")), marks.join(QLatin1String(", ")))));
        }
    }

    void insert(TableId table, std::initializer_list<QVariant> values) override { m_statements[table]->run(values); }

private:
    std::vector<std::unique_ptr<SqliteFile::Statement>> m_statements;
};

// Rows gathered per table in COPY's text format and sent with COPY when a
// table's rows reach a few megabytes, and at the end. The tables have no
// foreign keys, so the order of the tables does not matter.
class CopySink : public HostRowSink
{
public:
    explicit CopySink(PgConnection &server)
        : m_server(server)
    {
    }

    void insert(TableId table, std::initializer_list<QVariant> values) override
    {
        QByteArray &rows = m_rows[table];
        // Walks the columns in step with the values to find each one's kind. Nothing checks the
        // count, so more values than columns would run past the end of the list.
        auto column = kTables[table].columns.begin();
        bool first = true;
        for (const QVariant &value : values) {
            if (!first)
                rows += '\t';
            first = false;
            rows += format(value, (column++)->kind);
        }
        rows += '\n';
        if (rows.size() >= kFlushSize)
            send(table);
    }

    void finish() override
    {
        // Tables with nothing gathered are skipped, and sent ones are cleared, so calling finish
        // again sends no row twice.
        for (int table = 0; table < TableCount; ++table)
            send(TableId(table));
    }

private:
    // 8 MiB for each table, not in all. The size is tested after a row is added, so a block can
    // exceed it by part of a row.
    static constexpr qsizetype kFlushSize = 8 << 20;

    static QByteArray format(const QVariant &value, Kind kind)
    {
        // \N is how COPY's text format writes NULL; an empty field would be an empty string.
        if (!value.isValid() || value.isNull())
            return QByteArrayLiteral("\\N");
        switch (kind) {
        case Kind::Date:
            // Whole seconds, as the file keeps them (timestamp(0)).
            {
                // Rounding comes before the split into day and time, so that a carry reaches the
                // date: 1.999999 is 172799.91 seconds, rounds to 172800 and becomes 2.0, written
                // 1900-01-01 00:00:00. Rounding the time alone would leave the day before.
                const double seconds = std::round(value.toDouble() * 86400.0) / 86400.0;
                return (core::datePart(seconds).toString(QStringLiteral("yyyy-MM-dd ")) + core::timePart(seconds).toString(QStringLiteral("HH:mm:ss")))
                    .toLatin1();
            }
        case Kind::Number:
            // Doubles get the fewest digits that read back as the same value. Integers take the
            // other path, so large ids never pass through a double and lose digits.
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
                return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toLatin1();
            return QByteArray::number(value.toLongLong());
        case Kind::Text:
            break;
        }
        return copyText(value.toString());
    }

    void send(TableId table)
    {
        QByteArray &rows = m_rows[table];
        if (rows.isEmpty())
            return;
        const Table &t = kTables[table];
        // The schema and table are joined with a dot and lowered, as in kevra_mat.almoxarifado.
        // The buffer is cleared only once copy has returned, so an exception leaves the rows in
        // it.
        m_server.copy(QStringLiteral("%1.%2").arg(QLatin1String(t.schema), QLatin1String(t.name)).toLower(),
                      columnNames(t, true), rows);
        rows.clear();
    }

    // Held by reference and used up to finish, so the connection must outlive the writer.
    PgConnection &m_server;
    std::array<QByteArray, TableCount> m_rows;
};

} // namespace

HostDataWriter::HostDataWriter(SqliteFile &file)
    : m_sink(std::make_unique<SqliteSink>(file))
{
}

HostDataWriter::HostDataWriter(PgConnection &server)
    : m_sink(std::make_unique<CopySink>(server))
{
}

// Defined here, where HostRowSink is a complete type and can be deleted.
HostDataWriter::~HostDataWriter() = default;

void HostDataWriter::finish()
{
    m_sink->finish();
}

void HostDataWriter::add(const Empresa &e)
{
    m_sink->insert(Empresas, {e.codigo, e.razaoSocial, orNull(e.nomeFantasia), orNull(e.cnpj), orNull(e.cidade), orNull(e.uf)});
}

void HostDataWriter::addAlmoxarifado(int codigo, const QString &nome, int empresa)
{
    m_sink->insert(Almoxarifados, {codigo, nome, empresa});
}

void HostDataWriter::add(const Produto &p)
{
    m_sink->insert(Produtos, {p.sequencial, p.codigo, p.descricao, orNull(p.pesoMedioCaixa)});
}

void HostDataWriter::add(const Inventario &i)
{
    // An unset situacao is written as NULL, distinct from a situation numbered 0.
    m_sink->insert(Inventarios, {i.id, i.data, orNull(i.inicioContagem), orNull(i.fimContagem),
                                 i.situacao ? QVariant(*i.situacao) : QVariant(), i.almoxarifado,
                                 orNull(i.baseEstoque), i.empresa, orNull(i.observacao)});
}

void HostDataWriter::addInventarioProduto(qint64 id, int inventario, int produto)
{
    m_sink->insert(InventarioProdutos, {id, inventario, produto});
}

// Boxes go to LOTE_ENTRADA, and the label reads of the next method to INVENTARIO_CONTAGEM.
void HostDataWriter::add(const Caixa &c)
{
    m_sink->insert(Caixas, {c.id, c.produto, c.almoxarifado, c.numero, orNull(c.peso), orNull(c.etiqueta), orNull(c.saida)});
}

void HostDataWriter::add(const Leitura &l)
{
    // inventarioProduto is the id given to addInventarioProduto, not a product number, and caixa
    // is the id of a box. Neither is checked here.
    m_sink->insert(Leituras, {l.id, l.inventarioProduto, l.caixa, l.leitura, orNull(l.data), orNull(l.usuario)});
}

void HostDataWriter::addSessionRow(const QString &name, const QString &value, double order)
{
    // Unlike orNull, this keeps an empty string as a value; only a null one becomes NULL. order
    // goes into N_VALUE.
    m_sink->insert(SessionRows, {name, value.isNull() ? QVariant() : QVariant(value), order});
}

} // namespace host

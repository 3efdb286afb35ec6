#pragma once

#include "core/datetime.h"

#include <QString>

#include <memory>
#include <optional>

namespace host {

class PgConnection;
class SqliteFile;

using OptionalDate = std::optional<core::DateTime>;

struct Empresa
{
    int codigo = 0;
    QString razaoSocial;
    QString nomeFantasia;
    QString cnpj;
    QString cidade;
    QString uf;
};

struct Produto
{
    int sequencial = 0;
    QString codigo;
    QString descricao;
    std::optional<double> pesoMedioCaixa;
};

struct Inventario
{
    int id = 0;
    core::DateTime data = 0;
    OptionalDate inicioContagem;
    OptionalDate fimContagem;
    std::optional<int> situacao;
    int almoxarifado = 0;
    OptionalDate baseEstoque;
    int empresa = 1;
    QString observacao;
};

// One labelled box (KEVRA_PCP.LOTE_ENTRADA).
struct Caixa
{
    qint64 id = 0;
    int produto = 0; // SEQUENCIAL_PRODUTO
    int almoxarifado = 0;
    qint64 numero = 0;
    std::optional<double> peso;
    OptionalDate etiqueta;
    OptionalDate saida;
};

// One label read (KEVRA_PCP.INVENTARIO_CONTAGEM).
struct Leitura
{
    qint64 id = 0;
    qint64 inventarioProduto = 0;
    qint64 caixa = 0;
    QString leitura; // 'M' or 'A'
    OptionalDate data;
    QString usuario;
};

// Where the rows of HostDataWriter go: prepared INSERTs into a host
// database file, or COPY into a host database on a PostgreSQL server.
class HostRowSink;

// Inserts rows into the host tables, into an open file (statements prepared
// once) or a server connection (rows gathered per table and sent with COPY).
// The caller runs it inside a transaction for bulk loads, and calls finish()
// before committing: rows may wait in the writer until then.
class HostDataWriter
{
public:
    explicit HostDataWriter(SqliteFile &file);
    explicit HostDataWriter(PgConnection &server);
    ~HostDataWriter();
    HostDataWriter(const HostDataWriter &) = delete;
    HostDataWriter &operator=(const HostDataWriter &) = delete;

    void add(const Empresa &empresa);
    void addAlmoxarifado(int codigo, const QString &nome, int empresa = 1);
    void add(const Produto &produto);
    void add(const Inventario &inventario);
    void addInventarioProduto(qint64 id, int inventario, int produto);
    void add(const Caixa &caixa);
    void add(const Leitura &leitura);
    void addSessionRow(const QString &name, const QString &value, double order);

    // Writes the rows still waiting in the writer.
    void finish();

private:
    std::unique_ptr<HostRowSink> m_sink;
};

} // namespace host

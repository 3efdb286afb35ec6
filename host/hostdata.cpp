#include "hostdata.h"

#include "sqlitefile.h"

namespace host {

namespace {

QVariant orNull(const OptionalDate &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariant orNull(const QString &value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

} // namespace

struct HostDataWriter::Statements
{
    explicit Statements(SqliteFile &f)
        : empresa(f, QStringLiteral("INSERT INTO KEVRA_FIS__EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, CIDADE, UF) VALUES (?, ?, ?, ?, ?, ?)"))
        , almoxarifado(f, QStringLiteral("INSERT INTO KEVRA_MAT__ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (?, ?, ?)"))
        , produto(f, QStringLiteral("INSERT INTO KEVRA_VEN__PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, PESO_MEDIO_CAIXA) VALUES (?, ?, ?, ?)"))
        , inventario(f, QStringLiteral("INSERT INTO KEVRA_PCP__INVENTARIO (ID_INVENTARIO, DATA, DATA_INICIO_CONTAGEM, DATA_FIM_CONTAGEM, SITUACAO, CODIGO_ALMOXARIFADO, DATA_BASE_ESTOQUE, CODIGO_EMPRESA, OBSERVACAO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"))
        , inventarioProduto(f, QStringLiteral("INSERT INTO KEVRA_PCP__INVENTARIO_PRODUTO (ID_INVENTARIO_PRODUTO, ID_INVENTARIO, SEQUENCIAL_PRODUTO) VALUES (?, ?, ?)"))
        , caixa(f, QStringLiteral("INSERT INTO KEVRA_PCP__LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, NUMERO_CAIXA, PESO, DATA_ETIQUETA, DATA_MOVIMENTACAO_SAIDA) VALUES (?, ?, ?, ?, ?, ?, ?)"))
        , leitura(f, QStringLiteral("INSERT INTO KEVRA_PCP__INVENTARIO_CONTAGEM (ID_INVENTARIO_CONTAGEM, ID_INVENTARIO_PRODUTO, ID_LOTE_ENTRADA, LEITURA, DATA_LEITURA, USUARIO) VALUES (?, ?, ?, ?, ?, ?)"))
        , session(f, QStringLiteral("INSERT INTO KEVRA__KEVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)"))
    {
    }

    SqliteFile::Statement empresa;
    SqliteFile::Statement almoxarifado;
    SqliteFile::Statement produto;
    SqliteFile::Statement inventario;
    SqliteFile::Statement inventarioProduto;
    SqliteFile::Statement caixa;
    SqliteFile::Statement leitura;
    SqliteFile::Statement session;
};

HostDataWriter::HostDataWriter(SqliteFile &file)
    : m(std::make_unique<Statements>(file))
{
}

HostDataWriter::~HostDataWriter() = default;

void HostDataWriter::add(const Empresa &e)
{
    m->empresa.run({e.codigo, e.razaoSocial, orNull(e.nomeFantasia), orNull(e.cnpj), orNull(e.cidade), orNull(e.uf)});
}

void HostDataWriter::addAlmoxarifado(int codigo, const QString &nome, int empresa)
{
    m->almoxarifado.run({codigo, nome, empresa});
}

void HostDataWriter::add(const Produto &p)
{
    m->produto.run({p.sequencial, p.codigo, p.descricao, orNull(p.pesoMedioCaixa)});
}

void HostDataWriter::add(const Inventario &i)
{
    m->inventario.run({i.id, i.data, orNull(i.inicioContagem), orNull(i.fimContagem),
                       i.situacao ? QVariant(*i.situacao) : QVariant(), i.almoxarifado,
                       orNull(i.baseEstoque), i.empresa, orNull(i.observacao)});
}

void HostDataWriter::addInventarioProduto(qint64 id, int inventario, int produto)
{
    m->inventarioProduto.run({id, inventario, produto});
}

void HostDataWriter::add(const Caixa &c)
{
    m->caixa.run({c.id, c.produto, c.almoxarifado, c.numero, orNull(c.peso), orNull(c.etiqueta), orNull(c.saida)});
}

void HostDataWriter::add(const Leitura &l)
{
    m->leitura.run({l.id, l.inventarioProduto, l.caixa, l.leitura, orNull(l.data), orNull(l.usuario)});
}

void HostDataWriter::addSessionRow(const QString &name, const QString &value, double order)
{
    m->session.run({name, value.isNull() ? QVariant() : QVariant(value), order});
}

} // namespace host

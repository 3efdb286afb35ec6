#pragma once

// The box lists of one run of the summary, read with a few statements for
// the whole inventory instead of one statement per product group.

#include "db/gateway.h"

#include <QVariant>

#include <cstdint>
#include <vector>

namespace db {
class TQuery;
}

namespace sumario {

// A value read from a result as a number, as a query's field gives it with
// asFloat (NULL is 0, text is converted).
double comoNumero(const QVariant &valor);

// The boxes of the inventory products of one summary, read with a few
// statements for the whole inventory instead of one statement per product
// group: the products are split into runs of ids, and a run is read the
// first time a product of it is asked for, so the first page of a preview
// reads only the runs it shows. The boxes are kept compactly (two numbers a
// box) in the order each product's own box statement gives them: by
// inventory product, then by the box read (the order of the reads' index).
// Every run is read inside the run's read snapshot, so every list agrees
// with the summary however others write meanwhile.
class CaixasDoInventario
{
public:
    // How many statements at most read the boxes of one inventory: the
    // inventory products are split into this many runs of ids, so that no
    // one result holds all boxes while it is read. On a server every
    // statement scans the boxes table again, so there the runs are fewer
    // and longer.
    static constexpr int kConsultas = 32;
    static constexpr int kConsultasServidor = 8;

    // Forgets the boxes of the last run.
    void limpa();
    bool preparada() const { return m_preparada; }

    // Splits the inventory products (ids, in any order, repeats allowed)
    // into at most kConsultas runs of ids; nothing is read yet.
    void prepara(std::vector<double> produtos);
    // The same for a server: the products, in the summary's order, are
    // split into at most kConsultasServidor runs in that order, each read by
    // its list of ids
    // (sqlCaixasDaLista), and when a run is read the next one is sent to
    // the server at once (TQuery::prefetch), so the server reads it while
    // the pages of this one are laid out.
    void preparaNaOrdem(const std::vector<double> &produtos);
    // Runs in the summary's order: sends the first run not read yet to the
    // server with consulta (TQuery::prefetch), inside a read snapshot only.
    void adianta(db::TQuery &consulta);

    // Opens caixas, closed, on the boxes of one inventory product: the rows
    // and columns its own statement (sqlCaixas()) gives for that product.
    // The product's run is read first with consulta, whose statement is
    // sqlCaixasProdutos(), when no product of it was asked for before.
    // Without a read snapshot on consulta's connection, every run is read at
    // once, so the lists at least come from one moment; a run needed after
    // the snapshot the first one was read in has ended is an error, since it
    // could no longer agree with the others.
    void abre(db::TQuery &consulta, db::TQuery &caixas, double idInventarioProduto);

    // How many runs were read so far (for tests and benchmarks).
    int consultasLidas() const;

private:
    // A value of a box: a number (most of them), NULL, or anything else,
    // kept aside.
    enum class Tipo : uint8_t { Numero,
                                Nulo,
                                Outro };
    struct Produto
    {
        double id;
        uint32_t inicio;
        uint32_t fim;
    };
    // One run of ids and, once read, its boxes, each array of its exact
    // size.
    struct Bloco
    {
        double primeiro = 0;
        double ultimo = 0;
        std::vector<double> ids; // runs in the summary's order: its products, ordered
        bool lido = false;
        std::vector<Produto> produtos; // ordered by id
        std::vector<double> numero;
        std::vector<double> peso;
        std::vector<Tipo> tipoNumero;
        std::vector<Tipo> tipoPeso;
    };
    void le(db::TQuery &consulta, Bloco &bloco);
    void poeParametros(db::TQuery &consulta, const Bloco &bloco);
    std::vector<Bloco>::iterator blocoDe(double idInventarioProduto, bool *doBloco);
    void guarda(const QVariant &valor, std::vector<double> &numeros, std::vector<Tipo> &tipos);
    QVariant valor(double numero, Tipo tipo) const;

    bool m_preparada = false;
    bool m_lidaEmFoto = false; // the first run was read in a read snapshot
    std::vector<db::ResultColumn> m_colunas;
    std::vector<Bloco> m_blocos; // ordered by id, or in the summary's order
    // Runs in the summary's order: each product's run, by id, and the
    // length of the longest list.
    struct Indice
    {
        double id;
        uint32_t bloco;
    };
    std::vector<Indice> m_indice;
    size_t m_porConsulta = 0;
    std::vector<QVariant> m_outros;
};

} // namespace sumario

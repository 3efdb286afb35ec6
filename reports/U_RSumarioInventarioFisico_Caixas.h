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
// group: the products are split, in the summary's order, into runs of
// consecutive lines, and a run is read the first time a product of it is
// asked for, so the first page of a preview waits only for the first run.
// The boxes are kept compactly (two numbers a box) in the order each
// product's own box statement gives them: by inventory product, then by the
// box read (the order of the reads' index). Every run is read inside the
// run's read snapshot, so every list agrees with the summary however others
// write meanwhile.
class CaixasDoInventario
{
public:
    // How many statements at most read the boxes of one inventory: the
    // inventory products are split into this many runs, so that no one
    // result holds all boxes while it is read.
    static constexpr int kConsultas = 32;
    // The first run holds this share of the products (1/kPrimeiraParte,
    // at least one), enough for the groups of a preview's first page, which
    // then waits for that run alone; the others share the rest equally.
    static constexpr int kPrimeiraParte = 16;

    // Forgets the boxes of the last run.
    void limpa();
    bool preparada() const { return m_preparada; }

    // Splits the inventory products (ids in the summary's order, repeats
    // allowed: a product belongs to the run of its first line) into runs of
    // consecutive products, the first of a sixteenth of them; nothing is
    // read yet.
    void prepara(std::vector<double> produtos);

    // Opens caixas, closed, on the boxes of one inventory product: the rows
    // and columns its own statement (sqlCaixas()) gives for that product.
    // The product's run is read first with consulta, whose statement is
    // sqlCaixasProdutos() for as many products as the longest run has (a
    // shorter run repeats its last id), when no product of it was asked for
    // before.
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
    // One run of products and, once read, its boxes, each array of its
    // exact size.
    struct Bloco
    {
        std::vector<double> ids; // ordered
        bool lido = false;
        std::vector<Produto> produtos; // ordered by id
        std::vector<double> numero;
        std::vector<double> peso;
        std::vector<Tipo> tipoNumero;
        std::vector<Tipo> tipoPeso;
    };
    void le(db::TQuery &consulta, Bloco &bloco);
    void guarda(const QVariant &valor, std::vector<double> &numeros, std::vector<Tipo> &tipos);
    QVariant valor(double numero, Tipo tipo) const;

    bool m_preparada = false;
    bool m_lidaEmFoto = false; // the first run was read in a read snapshot
    std::vector<db::ResultColumn> m_colunas;
    std::vector<Bloco> m_blocos; // in the summary's order
    struct Indice
    {
        double id;
        uint32_t bloco;
    };
    std::vector<Indice> m_indice; // every product's run, ordered by id
    size_t m_porConsulta = 0;     // products in the longest run
    std::vector<QVariant> m_outros;
};

} // namespace sumario

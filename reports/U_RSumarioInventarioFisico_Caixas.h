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

// The boxes read for every inventory product of one summary, kept compactly
// (two numbers a box) in the order each product's own box statement gives
// them: by inventory product, then by the box read (the order of the reads'
// index). Read once per run, inside the run's read snapshot, so every list
// agrees with the summary however others write meanwhile.
class CaixasDoInventario
{
public:
    // How many statements at most read the boxes of one inventory: the
    // inventory products are split into this many runs of ids, so that no
    // one result holds all boxes while it is read.
    static constexpr int kConsultas = 32;

    // Forgets the boxes of the last run.
    void limpa();
    bool carregada() const { return m_carregada; }

    // Reads the boxes of the inventory products (ids, in any order, repeats
    // allowed) with consulta, whose statement is sqlCaixasProdutos(): each
    // of its statements reads a run of ids, from the first to the last.
    void carrega(db::TQuery &consulta, std::vector<double> produtos);

    // Opens caixas, closed, on the boxes of one inventory product: the rows
    // and columns its own statement (sqlCaixas()) gives for that product.
    void abre(db::TQuery &caixas, double idInventarioProduto) const;

private:
    // A value of a box: a number (most of them), NULL, or anything else,
    // kept aside.
    enum class Tipo : uint8_t { Numero,
                                Nulo,
                                Outro };
    // The boxes one statement read, each array of its exact size.
    struct Bloco
    {
        std::vector<double> numero;
        std::vector<double> peso;
        std::vector<Tipo> tipoNumero;
        std::vector<Tipo> tipoPeso;
    };
    struct Produto
    {
        double id;
        uint32_t bloco;
        uint32_t inicio;
        uint32_t fim;
    };
    void guarda(const QVariant &valor, std::vector<double> &numeros, std::vector<Tipo> &tipos);
    QVariant valor(double numero, Tipo tipo) const;

    bool m_carregada = false;
    std::vector<db::ResultColumn> m_colunas;
    std::vector<Produto> m_produtos; // ordered by id
    std::vector<Bloco> m_blocos;
    std::vector<QVariant> m_outros;
};

} // namespace sumario

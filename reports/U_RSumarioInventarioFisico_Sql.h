#pragma once

// The statements of the physical inventory summary screen, line by line as
// its queries hold them. The screen builds its queries from these, and the
// host database's tests and benchmark run the same ones.

#include <QString>
#include <QStringList>

namespace sumario {

// Q_Relatorio: the summary lines of one inventory (:id_inventario twice).
QStringList sqlRelatorio();
// Q_Inventario: the header of the inventory typed by the user.
QStringList sqlInventario();
// Q_Caixas: the boxes read for one inventory product.
QStringList sqlCaixas();
// The boxes of Q_Caixas for a run of inventory products (:PRIMEIRO to
// :ULTIMO), the product's id first, ordered by product and then as the
// index of the reads gives them to Q_Caixas for one product (by the box
// read): one statement serves the box lists of many product groups.
QStringList sqlCaixasProdutos();
// The same for a list of inventory products (:PRODUTO1 to :PRODUTOn, n =
// produtos, at least one) instead of a run of ids.
QStringList sqlCaixasDaLista(int produtos);
// The inventory lookup, as sent to the lookup dialog (one text).
QString sqlPesquisaInventario();

} // namespace sumario

#pragma once

// The marked statement of the lookup dialogs: the caller's statement wrapped
// as a derived table, with a condition block and an ordering block delimited
// by two marker comments. Everything here works on the items of a statement
// (one text per item) and needs no window and no database.

#include <QString>
#include <QStringList>

namespace lookup {

// Marker comments, each a statement item of its own.
QString marcaWhere();   // "/* Clausula WHERE */"
QString marcaOrderBy(); // "/* Clausula ORDER BY */"

// Case mode of the search panel (RadioMaiuscula, RadioMinuscula, RadioIdentico).
enum class ModoCaixa { Maiusculas,
                       Minusculas,
                       Identico };

// Removes leading and trailing blanks and control characters (code <= 32).
QString aparaTexto(const QString &text);
// Case conversion of the ASCII letters only; every other character stays.
QString maiusculasAscii(const QString &text);
QString minusculasAscii(const QString &text);

// 'text' with every single quote doubled.
QString literalTexto(const QString &text);
// "name" with every double quote doubled: a case-sensitive identifier.
QString identificador(const QString &name);

// The nine operators as the field dialogs list them.
QStringList operadoresPesquisaGlobal2(); // "Contendo", "Iniciado", "Finalizado", "=", ...
QStringList operadoresPesquisaGlobal5(); // "Iniciado", "Finalizado", "Contendo", "=", ...

// The predicate that follows a column expression: comparison, blank, literal,
// blank. The value is trimmed; "Contendo"/"Iniciado"/"Finalizado" become LIKE
// with the percent signs around it; the six comparison operators stand for
// themselves. Any other operator text is rejected (core::Exception), so the
// text of the statement never depends on more than the quoted value.
QString predicado(const QString &operador, const QString &valor);

// Column expression and value of a case mode: Upper("col") with the value in
// ASCII capitals, Lower("col") with it in ASCII small letters, or "col" as typed.
QString expressaoColuna(ModoCaixa modo, const QString &coluna);
QString valorDoModo(ModoCaixa modo, const QString &valor);

// The condition item: "WHERE " column expression, blank, predicate.
QString itemCondicao(ModoCaixa modo, const QString &coluna, const QString &operador,
                     const QString &valor);

// Position of the last item holding the marker anywhere in its text; 0 when none does.
int localizaMarca(const QStringList &items, const QString &marca);

// The five items of the field dialogs: "SELECT * FROM (", sql, ")", markers.
QStringList comandoMarcado(const QString &sql);
// The same with "ORDER BY "orderField"" as a sixth item when orderField is not blank.
QStringList comandoMarcado(const QString &sql, const QString &orderField);
// The five items of the multiple-selection dialog: "SELECT T.*  FROM (", sql, ") T ", markers.
QStringList comandoMarcadoRelatorio(const QString &sql);

// Replaces the condition block (WHERE marker up to the ORDER BY marker) by the
// WHERE marker and the given condition item; the ordering block stays.
void reconstroiCondicao(QStringList &items, const QString &condicao);

// Replaces the ordering block by the ORDER BY marker and "ORDER BY "field"".
void ordenaPorMarca(QStringList &items, const QString &campo);

// The statement text as the server receives it: every item followed by CR LF.
QString textoComando(const QStringList &items);

// The text rewrite of OrdenaPorTitulo: keeps what precedes the first "where",
// the condition up to the first "order by", and orders by the field, ascending,
// or descending when the text already holds this routine's ascending ordering
// of the same field.
QString ordenaPorTituloTexto(const QString &texto, const QString &campo);

} // namespace lookup

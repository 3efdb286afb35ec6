#pragma once

// The marked statement applied to a query component.

#include "lookup/ComandoMarcado.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class TQuery;
}

namespace lookup {

// Runs the condition rebuild on the query's items and reopens it. A failure
// to open goes to the caller; the query then stays closed holding the new items.
void buscaNaQuery(db::TQuery &query, const QString &condicao);
// Runs the marker ordering on the query's items and reopens it.
void ordenaQueryPorMarca(db::TQuery &query, const QString &campo);

// OrdenaPorTitulo on a query: rewrites its whole text as one item ordered by
// the field, keeps the parameter values, reopens it. When that fails,
// avisaFalha runs, and the previous statement and values are put back and
// reopened.
void ordenaQueryPorTitulo(db::TQuery &query, const QString &campo,
                          const std::function<void()> &avisaFalha);

} // namespace lookup

#include "lookup/ConsultaMarcada.h"

#include "db/query.h"

#include <QVariant>

#include <exception>
#include <utility>
#include <vector>

namespace lookup {

namespace {

using ValoresParametros = std::vector<std::pair<QString, QVariant>>;

ValoresParametros guardaParametros(const db::TQuery &query)
{
    ValoresParametros valores;
    for (const db::TParam &param : query.params())
        valores.emplace_back(param.name(), param.value());
    return valores;
}

void devolveParametros(db::TQuery &query, const ValoresParametros &valores)
{
    for (const auto &[nome, valor] : valores) {
        if (db::TParam *param = query.findParam(nome))
            param->setValue(valor);
    }
}

} // namespace

void buscaNaQuery(db::TQuery &query, const QString &condicao)
{
    QStringList items = query.sql().lines();
    reconstroiCondicao(items, condicao);
    query.sql().setLines(items);
    query.open();
}

void ordenaQueryPorMarca(db::TQuery &query, const QString &campo)
{
    QStringList items = query.sql().lines();
    ordenaPorMarca(items, campo);
    query.sql().setLines(items);
    query.open();
}

void ordenaQueryPorTitulo(db::TQuery &query, const QString &campo,
                          const std::function<void()> &avisaFalha)
{
    const QStringList anteriores = query.sql().lines();
    const ValoresParametros valores = guardaParametros(query);
    const QString novo = ordenaPorTituloTexto(textoComando(anteriores), campo);

    try {
        query.sql().setLines({novo});
        devolveParametros(query, valores);
        query.close();
        query.open();
    } catch (const std::exception &) {
        if (avisaFalha)
            avisaFalha();
        query.sql().setLines(anteriores);
        devolveParametros(query, valores);
        query.close();
        query.open();
    }
}

} // namespace lookup

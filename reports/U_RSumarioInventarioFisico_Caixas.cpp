#include "U_RSumarioInventarioFisico_Caixas.h"

#include "U_RSumarioInventarioFisico_Sql.h"

#include "core/convert.h"
#include "core/errors.h"
#include "db/database.h"
#include "db/query.h"
#include "db/session.h"

#include <algorithm>

namespace sumario {

double comoNumero(const QVariant &valor)
{
    if (!valor.isValid())
        return 0;
    if (valor.typeId() == QMetaType::QString)
        return core::strToFloat(valor.toString());
    return valor.toDouble();
}

void CaixasDoInventario::limpa()
{
    m_preparada = false;
    m_lidaEmFoto = false;
    m_colunas.clear();
    m_blocos = {};
    m_indice = {};
    m_porConsulta = 0;
    m_outros = {};
}

void CaixasDoInventario::guarda(const QVariant &valor, std::vector<double> &numeros, std::vector<Tipo> &tipos)
{
    if (!valor.isValid()) {
        numeros.push_back(0);
        tipos.push_back(Tipo::Nulo);
    } else if (valor.typeId() == QMetaType::Double) {
        numeros.push_back(valor.toDouble());
        tipos.push_back(Tipo::Numero);
    } else {
        numeros.push_back(double(m_outros.size()));
        tipos.push_back(Tipo::Outro);
        m_outros.push_back(valor);
    }
}

QVariant CaixasDoInventario::valor(double numero, Tipo tipo) const
{
    switch (tipo) {
    case Tipo::Numero:
        return QVariant(numero);
    case Tipo::Nulo:
        return QVariant();
    case Tipo::Outro:
        break;
    }
    return m_outros.at(size_t(numero));
}

void CaixasDoInventario::prepara(std::vector<double> produtos)
{
    limpa();
    std::sort(produtos.begin(), produtos.end());
    produtos.erase(std::unique(produtos.begin(), produtos.end()), produtos.end());
    // kConsultas runs of ids of about the same length (fewer when there are
    // fewer products), so a print sends the same statements however many.
    const size_t consultas = std::min(produtos.size(), size_t(kConsultas));
    m_blocos.resize(consultas);
    for (size_t k = 0; k < consultas; ++k) {
        m_blocos[k].primeiro = produtos[k * produtos.size() / consultas];
        m_blocos[k].ultimo = produtos[(k + 1) * produtos.size() / consultas - 1];
    }
    m_preparada = true;
}

void CaixasDoInventario::preparaNaOrdem(const std::vector<double> &produtos)
{
    limpa();
    // Each product once, where the summary first shows it.
    std::vector<double> vistos = produtos;
    std::sort(vistos.begin(), vistos.end());
    vistos.erase(std::unique(vistos.begin(), vistos.end()), vistos.end());
    std::vector<bool> jaVisto(vistos.size(), false);
    std::vector<double> ordem;
    ordem.reserve(vistos.size());
    for (const double id : produtos) {
        const size_t k = size_t(std::lower_bound(vistos.begin(), vistos.end(), id) - vistos.begin());
        if (!jaVisto[k]) {
            jaVisto[k] = true;
            ordem.push_back(id);
        }
    }
    const size_t n = ordem.size();
    const size_t consultas = std::min(n, size_t(kConsultasServidor));
    m_blocos.resize(consultas);
    m_indice.reserve(n);
    for (size_t k = 0; k < consultas; ++k) {
        std::vector<double> &ids = m_blocos[k].ids;
        ids.assign(ordem.begin() + ptrdiff_t(k * n / consultas), ordem.begin() + ptrdiff_t((k + 1) * n / consultas));
        std::sort(ids.begin(), ids.end());
        m_blocos[k].primeiro = ids.front();
        m_blocos[k].ultimo = ids.back();
        m_porConsulta = std::max(m_porConsulta, ids.size());
        for (const double id : ids)
            m_indice.push_back({id, uint32_t(k)});
    }
    std::sort(m_indice.begin(), m_indice.end(), [](const Indice &a, const Indice &b) { return a.id < b.id; });
    m_preparada = true;
}

int CaixasDoInventario::consultasLidas() const
{
    return int(std::count_if(m_blocos.begin(), m_blocos.end(), [](const Bloco &b) { return b.lido; }));
}

void CaixasDoInventario::poeParametros(db::TQuery &consulta, const Bloco &bloco)
{
    consulta.close();
    if (bloco.ids.empty()) {
        if (!consulta.findParam(QStringLiteral("PRIMEIRO")))
            consulta.sql().setLines(sqlCaixasProdutos());
        consulta.paramByName(QStringLiteral("PRIMEIRO")).setAsFloat(bloco.primeiro);
        consulta.paramByName(QStringLiteral("ULTIMO")).setAsFloat(bloco.ultimo);
        return;
    }
    // One text for every run: the shorter lists repeat their last id.
    if (size_t(consulta.paramCount()) != m_porConsulta || !consulta.findParam(QStringLiteral("PRODUTO1")))
        consulta.sql().setLines(sqlCaixasDaLista(int(m_porConsulta)));
    for (size_t k = 0; k < m_porConsulta; ++k)
        consulta.param(int(k)).setAsFloat(bloco.ids[std::min(k, bloco.ids.size() - 1)]);
}

void CaixasDoInventario::le(db::TQuery &consulta, Bloco &bloco)
{
    poeParametros(consulta, bloco);
    consulta.open();
    if (m_colunas.empty()) {
        for (int c = 1; c < consulta.fieldCount(); ++c)
            m_colunas.push_back({consulta.field(c).fieldName(), consulta.field(c).dataType()});
    }
    const int linhas = consulta.recordCount();
    for (auto *numeros : {&bloco.numero, &bloco.peso})
        numeros->reserve(size_t(linhas));
    for (auto *tipos : {&bloco.tipoNumero, &bloco.tipoPeso})
        tipos->reserve(size_t(linhas));
    for (int r = 0; r < linhas; ++r) {
        const db::Rows::Row linha = consulta.row(r);
        const double id = comoNumero(linha[0]);
        const auto aqui = uint32_t(bloco.numero.size());
        if (bloco.produtos.empty() || bloco.produtos.back().id != id)
            bloco.produtos.push_back({id, aqui, aqui});
        guarda(linha[1], bloco.numero, bloco.tipoNumero);
        guarda(linha[2], bloco.peso, bloco.tipoPeso);
        bloco.produtos.back().fim = aqui + 1;
    }
    bloco.produtos.shrink_to_fit();
    consulta.close();
    bloco.lido = true;
}

void CaixasDoInventario::adianta(db::TQuery &consulta)
{
    const db::TDatabase *banco = consulta.database();
    if (m_indice.empty() || !banco || !db::inReadSnapshot(banco->handle()))
        return;
    const auto proximo = std::find_if(m_blocos.begin(), m_blocos.end(), [](const Bloco &b) { return !b.lido; });
    if (proximo == m_blocos.end())
        return;
    poeParametros(consulta, *proximo);
    consulta.prefetch();
}

std::vector<CaixasDoInventario::Bloco>::iterator CaixasDoInventario::blocoDe(double idInventarioProduto, bool *doBloco)
{
    if (!m_indice.empty()) {
        const auto indice = std::lower_bound(m_indice.begin(), m_indice.end(), idInventarioProduto,
                                             [](const Indice &i, double id) { return i.id < id; });
        *doBloco = indice != m_indice.end() && indice->id == idInventarioProduto;
        return *doBloco ? m_blocos.begin() + indice->bloco : m_blocos.begin();
    }
    auto bloco = std::upper_bound(m_blocos.begin(), m_blocos.end(), idInventarioProduto,
                                  [](double id, const Bloco &b) { return id < b.primeiro; });
    if (bloco != m_blocos.begin())
        --bloco;
    *doBloco = bloco != m_blocos.end() && idInventarioProduto >= bloco->primeiro && idInventarioProduto <= bloco->ultimo;
    return bloco;
}

void CaixasDoInventario::abre(db::TQuery &consulta, db::TQuery &caixas, double idInventarioProduto)
{
    // The product's run; the first one when it has none (it still gives
    // the statement's columns).
    bool doBloco = false;
    const auto bloco = blocoDe(idInventarioProduto, &doBloco);
    if (bloco != m_blocos.end() && !bloco->lido && (doBloco || m_colunas.empty())) {
        const db::TDatabase *banco = consulta.database();
        const bool emFoto = banco && db::inReadSnapshot(banco->handle());
        if (consultasLidas() == 0) {
            m_lidaEmFoto = emFoto;
            if (!emFoto) {
                // No picture to read the runs in one by one: all of them now.
                for (Bloco &b : m_blocos)
                    le(consulta, b);
            }
        } else if (m_lidaEmFoto && !emFoto) {
            throw core::Exception(QStringLiteral("As etiquetas lidas não podem mais ser consultadas: a leitura "
                                                 "do relatório já terminou. Gere o relatório novamente."));
        }
        if (!bloco->lido) {
            le(consulta, *bloco);
            // The next one goes to the server now, to be read there while
            // this one's pages are laid out.
            adianta(consulta);
        }
    }

    db::Rows linhas(m_colunas.size());
    if (doBloco) {
        const auto produto = std::lower_bound(bloco->produtos.begin(), bloco->produtos.end(), idInventarioProduto,
                                              [](const Produto &p, double id) { return p.id < id; });
        if (produto != bloco->produtos.end() && produto->id == idInventarioProduto) {
            std::vector<QVariant> &valores = linhas.values();
            valores.reserve(size_t(produto->fim - produto->inicio) * 2);
            for (uint32_t i = produto->inicio; i < produto->fim; ++i) {
                valores.push_back(valor(bloco->numero[i], bloco->tipoNumero[i]));
                valores.push_back(valor(bloco->peso[i], bloco->tipoPeso[i]));
            }
        }
    }
    caixas.openWith(m_colunas, std::move(linhas));
}

} // namespace sumario

#include "U_RSumarioInventarioFisico_Caixas.h"

#include "core/convert.h"
#include "db/query.h"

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
    m_carregada = false;
    m_colunas.clear();
    m_produtos = {};
    m_blocos = {};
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

void CaixasDoInventario::carrega(db::TQuery &consulta, std::vector<double> produtos)
{
    limpa();
    std::sort(produtos.begin(), produtos.end());
    produtos.erase(std::unique(produtos.begin(), produtos.end()), produtos.end());
    // kConsultas runs of ids of about the same length (fewer when there are
    // fewer products), so a print sends the same statements however many.
    const size_t consultas = std::min(produtos.size(), size_t(kConsultas));
    for (size_t k = 0; k < consultas; ++k) {
        const size_t primeiro = k * produtos.size() / consultas;
        const size_t ultimo = (k + 1) * produtos.size() / consultas - 1;
        consulta.close();
        consulta.paramByName(QStringLiteral("PRIMEIRO")).setAsFloat(produtos[primeiro]);
        consulta.paramByName(QStringLiteral("ULTIMO")).setAsFloat(produtos[ultimo]);
        consulta.open();
        if (m_colunas.empty()) {
            for (int c = 1; c < consulta.fieldCount(); ++c)
                m_colunas.push_back({consulta.field(c).fieldName(), consulta.field(c).dataType()});
        }
        const int linhas = consulta.recordCount();
        Bloco &bloco = m_blocos.emplace_back();
        const uint32_t indice = uint32_t(m_blocos.size() - 1);
        for (auto *numeros : {&bloco.numero, &bloco.peso})
            numeros->reserve(size_t(linhas));
        for (auto *tipos : {&bloco.tipoNumero, &bloco.tipoPeso})
            tipos->reserve(size_t(linhas));
        for (int r = 0; r < linhas; ++r) {
            const db::Rows::Row linha = consulta.row(r);
            const double id = comoNumero(linha[0]);
            const auto aqui = uint32_t(bloco.numero.size());
            if (m_produtos.empty() || m_produtos.back().id != id || m_produtos.back().bloco != indice)
                m_produtos.push_back({id, indice, aqui, aqui});
            guarda(linha[1], bloco.numero, bloco.tipoNumero);
            guarda(linha[2], bloco.peso, bloco.tipoPeso);
            m_produtos.back().fim = aqui + 1;
        }
        consulta.close();
    }
    m_carregada = true;
}

void CaixasDoInventario::abre(db::TQuery &caixas, double idInventarioProduto) const
{
    db::Rows linhas(m_colunas.size());
    const auto produto = std::lower_bound(m_produtos.begin(), m_produtos.end(), idInventarioProduto,
                                          [](const Produto &p, double id) { return p.id < id; });
    if (produto != m_produtos.end() && produto->id == idInventarioProduto) {
        std::vector<QVariant> &valores = linhas.values();
        valores.reserve(size_t(produto->fim - produto->inicio) * 2);
        const Bloco &bloco = m_blocos[produto->bloco];
        for (uint32_t i = produto->inicio; i < produto->fim; ++i) {
            valores.push_back(valor(bloco.numero[i], bloco.tipoNumero[i]));
            valores.push_back(valor(bloco.peso[i], bloco.tipoPeso[i]));
        }
    }
    caixas.openWith(m_colunas, std::move(linhas));
}

} // namespace sumario

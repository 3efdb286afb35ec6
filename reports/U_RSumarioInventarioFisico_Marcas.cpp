// The controller's options on the printed summary: lines whose difference
// is beyond the thresholds get a red difference and a printed mark, with
// the sentence explaining it under the totals; labels read more than once
// say so in the box list ("lida 2 vezes") and the summary's footer counts
// them. The elements exist only while an option asks for them, so the
// paper report without options is the same to the byte.

#include "U_RSumarioInventarioFisico.h"

#include "db/query.h"
#include "report/band.h"
#include "report/querypipeline.h"
#include "report/report.h"

#include <memory>

namespace {

const QColor kCorMarca(0xc0, 0x00, 0x00);

// The three heights without a mark are the ones desenhaRelatorio gives the same bands, so setting
// the options back to none restores the plain layout. The two taller ones make room for the extra
// texts: the box mark starts at 3.440 and needs more than the plain 3.704, and the footer sentence
// starts at 6.350 in a summary that is otherwise 7.144 high.
constexpr double kAlturaDetalhe = 4.498;
constexpr double kAlturaResumo = 7.144;
constexpr double kAlturaCaixa = 3.704;
constexpr double kAlturaCaixaMarcada = 6.350;
constexpr double kAlturaResumoComRodape = 10.054;

// Key shared by carregaLeiturasRepetidas, which fills m_leituras, and marcaCaixa, which looks it
// up; both must go through here or the same box would miss its count. A double is written without
// decimals or exponent, so 12345678 gives "12345678" whichever query it came from; other types are
// compared as trimmed text.
QString chaveCaixa(const QVariant &valor)
{
    if (valor.typeId() == QMetaType::Double)
        return QString::number(valor.toDouble(), 'f', 0);
    return valor.toString().trimmed();
}

} // namespace

// Can be called again with other options: elements are created the first time an option asks for
// them, then found by name and only shown or hidden. It needs the report already drawn, since it
// uses ppReport and subRelatorioCaixas straight away. Q_Relatorio is left closed with its new
// statement.
void TF_RSumarioInventarioFisico::setOpcoes(const sumario::Opcoes &opcoes)
{
    m_opcoes = opcoes;
    Q_Relatorio->close();
    Q_Relatorio->sql().clear();
    for (const QString &linha : sumario::sqlRelatorio(opcoes))
        Q_Relatorio->sql().add(linha);

    report::Band *detalhe = ppReport->detail();
    report::Band *resumo = ppReport->summary();
    report::ChildReport &caixas = subRelatorioCaixas->report();
    auto *marca = dynamic_cast<report::Label *>(ppReport->findElement(QStringLiteral("ppMarcaLimite")));
    auto *legenda = dynamic_cast<report::Label *>(ppReport->findElement(QStringLiteral("ppLegendaLimite")));
    auto *rodape = dynamic_cast<report::Label *>(ppReport->findElement(QStringLiteral("ppRodapeLeituras")));
    auto *leituras = dynamic_cast<report::Label *>(caixas.findElement(QStringLiteral("ppMarcaLeituras")));
    // Mark and legend are created together, so finding the mark is enough to know that both exist.
    // The same holds for the footer sentence and the box mark below.
    if (opcoes.temLimite() && !marca) {
        marca = detalhe->addLabel(QStringLiteral("ppMarcaLimite"), sumario::marcaLimite(), 281.252, 0.794, 2.646,
                                  report::Font(QStringLiteral("Arial"), 7, report::Bold, kCorMarca));
        legenda = resumo->addLabel(QStringLiteral("ppLegendaLimite"), QString(), 0.000, 1.323, 130.000,
                                   report::Font(QStringLiteral("Arial"), 7, report::Regular, kCorMarca));
    }
    if (opcoes.duplicadas && !rodape) {
        rodape = resumo->addLabel(QStringLiteral("ppRodapeLeituras"), QString(), 0.000, 6.350, 200.000,
                                  report::Font(QStringLiteral("Arial"), 8, report::Italic));
        leituras = caixas.detail()->addLabel(QStringLiteral("ppMarcaLeituras"), QString(), 0.529, 3.440, 31.221,
                                             report::Font(QStringLiteral("Arial"), 6, report::Italic, kCorMarca));
    }
    if (marca) {
        // A line marked in an earlier run leaves no colour behind.
        for (const char *nome : {"ppDBText18", "ppDBText19"}) {
            auto *campo = ppReport->element<report::DataField>(QString::fromLatin1(nome));
            report::Font fonte = campo->font();
            if (fonte.color != QColor(Qt::black)) {
                fonte.color = Qt::black;
                campo->setFont(fonte);
            }
        }
        // Starts hidden; marcaLinha decides again for each line. The legend depends on the options
        // alone, so it can be settled here.
        marca->setVisible(false);
        legenda->setVisible(opcoes.temLimite());
        legenda->setText(opcoes.temLimite() ? sumario::legendaLimite(opcoes) : QString());
    }
    if (rodape) {
        rodape->setVisible(opcoes.duplicadas);
        leituras->setVisible(false);
    }
    // The vertical rule between box columns has to be as tall as its band, or taller boxes would
    // leave gaps in it. Both take alturaCaixa: 6.350 with repeated reads marked, 3.704 without.
    auto *linhaCaixa = caixas.element<report::Line>(QStringLiteral("ppLine4"));
    const double alturaCaixa = opcoes.duplicadas ? kAlturaCaixaMarcada : kAlturaCaixa;
    caixas.detail()->setHeight(alturaCaixa);
    linhaCaixa->setBounds(linhaCaixa->left(), linhaCaixa->top(), linhaCaixa->width(), alturaCaixa);
    resumo->setHeight(opcoes.duplicadas ? kAlturaResumoComRodape : kAlturaResumo);
    detalhe->setHeight(kAlturaDetalhe);

    // Either option needs the detail event: thresholds to mark the line, repeated reads to load
    // the counts on the first one. Clearing the handlers otherwise keeps an earlier choice from
    // acting on this run.
    if (opcoes.temLimite() || opcoes.duplicadas)
        detalhe->beforePrint = [this](report::Band &sender) { marcaLinha(sender); };
    else
        detalhe->beforePrint = nullptr;
    caixas.detail()->beforePrint = opcoes.duplicadas ? std::function<void(report::Band &)>([this](report::Band &sender) {
        marcaCaixa(sender);
    })
                                                     : nullptr;
    resumo->beforePrint = opcoes.duplicadas ? std::function<void(report::Band &)>([this](report::Band &sender) {
        rodapeResumo(sender);
    })
                                            : nullptr;
}

void TF_RSumarioInventarioFisico::marcaLinha(report::Band &)
{
    // The first line of a run: the repeated reads of this inventory, as
    // the database has them now.
    if (m_opcoes.duplicadas && PipelineRelatorio->recNo() == 1)
        carregaLeiturasRepetidas();
    if (!m_opcoes.temLimite())
        return;
    const bool acima = sumario::acimaDoLimite(m_opcoes, PipelineRelatorio->value(QStringLiteral("SALDO_ANTERIOR_KG")).toDouble(),
                                              PipelineRelatorio->value(QStringLiteral("DIVERGENCIA_KG")).toDouble());
    // Mark and colour are set both ways on every line, because the same elements print all lines
    // and would otherwise keep the state of the line before.
    ppReport->element<report::Label>(QStringLiteral("ppMarcaLimite"))->setVisible(acima);
    for (const char *nome : {"ppDBText18", "ppDBText19"}) {
        auto *campo = ppReport->element<report::DataField>(QString::fromLatin1(nome));
        report::Font fonte = campo->font();
        const QColor cor = acima ? kCorMarca : QColor(Qt::black);
        if (fonte.color != cor) {
            fonte.color = cor;
            campo->setFont(fonte);
        }
    }
}

void TF_RSumarioInventarioFisico::marcaCaixa(report::Band &)
{
    auto *marca = subRelatorioCaixas->report().element<report::Label>(QStringLiteral("ppMarcaLeituras"));
    // The query returns only boxes read at least twice, so one that is absent from m_leituras
    // counts as read once and gets no mark.
    const int leituras = m_leituras.value(chaveCaixa(PipelineCaixas->value(QStringLiteral("NUMERO_CAIXA"))), 1);
    marca->setVisible(leituras > 1);
    marca->setText(leituras > 1 ? sumario::marcaLeituras(leituras) : QString());
}

void TF_RSumarioInventarioFisico::rodapeResumo(report::Band &)
{
    ppReport->element<report::Label>(QStringLiteral("ppRodapeLeituras"))
        ->setText(sumario::rodapeLeituras(int(m_leituras.size()), m_leiturasRepetidas));
}

void TF_RSumarioInventarioFisico::carregaLeiturasRepetidas()
{
    m_leituras.clear();
    m_leiturasRepetidas = 0;
    auto consulta = std::make_unique<db::TQuery>(nullptr);
    consulta->setDatabaseName(QStringLiteral("Data_Base"));
    for (const QString &linha : sumario::sqlLeiturasRepetidas())
        consulta->sql().add(linha);
    consulta->paramByName(QStringLiteral("ID_INVENTARIO"))
        .setAsFloat(PipelineRelatorio->value(QStringLiteral("ID_INVENTARIO")).toDouble());
    consulta->open();
    for (consulta->first(); !consulta->eof(); consulta->next()) {
        const int leituras = consulta->fieldByName(QStringLiteral("LEITURAS")).asInteger();
        m_leituras.insert(chaveCaixa(consulta->fieldByName(QStringLiteral("NUMERO_CAIXA")).value()), leituras);
        // Only the reads beyond the first are extra: a box read 3 times adds 2, one read twice
        // adds 1, and the footer then speaks of 3 reads too many in the totals.
        m_leiturasRepetidas += leituras - 1;
    }
}

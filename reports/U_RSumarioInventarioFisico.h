#pragma once

#include "C_Print_Form5.h"
#include "U_RSumarioInventarioFisico_Opcoes.h"

#include "ui/events.h"

#include <QHash>

#include <memory>
#include <vector>

namespace db {
class TQuery;
}

namespace report {
class Band;
class DataField;
class Label;
class QueryPipeline;
class Report;
class SubReport;
} // namespace report

namespace sumario {
class CaixasDoInventario;
}

namespace ui {
class CheckBox;
class Edit;
class Label;
class SpeedButton;
} // namespace ui

// "Relatório - Sumário de Inventário": the user types or looks up an
// inventory and previews or prints the summary of the previous balance
// against the labels read, per product, in kg and units.
class TF_RSumarioInventarioFisico : public TF_Print_Form5
{
    Q_OBJECT
public:
    explicit TF_RSumarioInventarioFisico(QWidget *owner = nullptr);
    ~TF_RSumarioInventarioFisico() override;

    ui::Label *Label1;
    ui::Edit *edtInventario;
    ui::SpeedButton *bPsqInventario;
    ui::Label *lbl1;
    ui::Label *lbl2;
    ui::Label *lblAlmoxarifado;
    ui::Label *lblData;
    ui::CheckBox *cbCaixas;

    db::TQuery *Q_Relatorio;
    db::TQuery *Q_Inventario;
    db::TQuery *Q_Caixas;
    report::QueryPipeline *PipelineRelatorio;
    report::QueryPipeline *PipelineCaixas;
    report::Report *ppReport;
    // The report's components its band events change.
    report::Label *ppLabel7 = nullptr;
    report::DataField *ppDBText23 = nullptr;
    report::SubReport *subRelatorioCaixas = nullptr;

    void VisualizaImprime(QObject *Sender);
    void edtInventarioExit(QObject *Sender);
    void edtInventarioKeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void edtInventarioKeyPress(QObject *Sender, QChar &Key);
    void bPsqInventarioClick(QObject *Sender);
    void ppHeaderBand2BeforePrint(report::Band &Sender);
    void RodapeProdutoBeforePrint(report::Band &Sender);
    void ppReportBeforePrint(report::Report &Sender);

    // Text at the left of the page footer naming the software's maker.
    static QString nomeFabricantePadrao();
    void setNomeFabricante(const QString &nome);

    // The inventory lookup statement, as sent to the lookup dialog.
    static QString sqlPesquisaInventario();

    // The controller's options (all off unless set): thresholds that mark
    // the lines beyond them, only the lines with a difference, labels read
    // more than once marked. Off, the report is the paper report as ever.
    void setOpcoes(const sumario::Opcoes &opcoes);
    const sumario::Opcoes &opcoes() const { return m_opcoes; }

private:
    void criaControles();
    // U_RSumarioInventarioFisico_Marcas: the options' marks on the report.
    void marcaLinha(report::Band &Sender);
    void marcaCaixa(report::Band &Sender);
    void rodapeResumo(report::Band &Sender);
    void carregaLeiturasRepetidas();
    sumario::Opcoes m_opcoes;
    QHash<QString, int> m_leituras; // label -> reads, of those read more than once
    int m_leiturasRepetidas = 0;    // reads beyond the first

    void criaConsultas();
    void desenhaRelatorio();
    std::vector<double> produtosDoRelatorio() const;
    // Splits the summary's products into the runs of box lists: on a server
    // in the summary's order, each sent ahead of its need; in a file runs of
    // ids, read where they lie.
    void preparaCaixas();

    std::unique_ptr<report::QueryPipeline> m_pipelineRelatorio;
    std::unique_ptr<report::QueryPipeline> m_pipelineCaixas;
    // The box lists of the run: read for all product groups at the first
    // footer that shows one, then given to Q_Caixas footer by footer.
    db::TQuery *Q_CaixasProdutos = nullptr;
    std::unique_ptr<sumario::CaixasDoInventario> m_caixas;
};

extern TF_RSumarioInventarioFisico *F_RSumarioInventarioFisico;

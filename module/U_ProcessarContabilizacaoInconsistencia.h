#pragma once

#include "C_Form5.h"

#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

namespace db {
class TQuery;
}

namespace report {
class Label;
class QueryPipeline;
class Report;
} // namespace report

namespace ui {
class DataGrid;
class ToolDivider;
} // namespace ui

class RodapeGrade;

// The inconsistencies of a failed online accounting, as the server recorded
// them: a grid with their count and a printed list. Created, shown and
// released by the error dialog for each such failure.
class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5
{
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget *owner = nullptr);
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    // Report header lines, computed at creation.
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Imprime;
    db::TQuery *Q_Inconsistencia;
    ui::DataGrid *cxGrid1;
    RodapeGrade *cxGrid1Rodape;

    // The report and the pipeline it walks (over Q_Inconsistencia).
    std::unique_ptr<report::QueryPipeline> Q_Relatorio;
    std::unique_ptr<report::Report> Relatorio;
    report::Label *pplbEmpresa = nullptr;
    report::Label *pplbPeriodo = nullptr;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void B_ImprimeClick(QObject *Sender);
    void RelatorioBeforePrint(QObject *Sender);

    // Text of the grid's footer under the "Empresa" column.
    static QString textoTotal(int registros);

private:
    void montaGrade();
    void montaRelatorio();
};

extern TF_ProcessarContabilizacaoInconsistencia *F_ProcessarContabilizacaoInconsistencia;

// Creates the list, owned by the module's application object, into
// F_ProcessarContabilizacaoInconsistencia; its creation opens the list.
TF_ProcessarContabilizacaoInconsistencia *CriaListaInconsistencias();

// Footer strip under a data grid: one cell per visible column, following the
// columns' widths and the horizontal scrolling; a text in chosen cells.
class RodapeGrade : public QWidget
{
    Q_OBJECT
public:
    RodapeGrade(ui::DataGrid *grade, QWidget *parent);

    void setTexto(int coluna, const QString &texto);
    QString texto(int coluna) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ui::DataGrid *m_grade;
    QMap<int, QString> m_textos;
};

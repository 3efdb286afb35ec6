#pragma once

// Lookup dialog for report filters: the rows of a caller's statement with the
// one-condition search, an active/inactive filter on an active-flag column,
// and, in multiple-selection mode, ticks kept in the query's local copy only.
// Open returns the texts of one column for the accepted rows.

#include "lookup/C_PesquisaBase.h"
#include "lookup/pgStyle.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace lookup {
class SelectionGrid;
}

struct TParametrosPesquisa
{
    QString Sql;
    // 1-based, counted after SEL in multiple-selection mode.
    QVariant ResultField = 1;
    // 1-based position in the column list as shown.
    QVariant DefaultField = 2;
    // 1-based position in the operator list ("Contendo").
    QVariant DefaultOperator = 3;
    // Name of the active-flag column in capitals; empty: "ATIVO" when the statement mentions it.
    QString nomeCampoAtivo;
    pgStyle Style = pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Shows the rows of parametrosPesquisa.Sql. Returns the texts of the
    // column ResultField for the accepted rows (owned by the caller), or
    // nullptr when the user cancelled, accepted an empty grid of a single
    // selection or the statement could not be shown.
    // parametrosPesquisa returns to its defaults.
    std::unique_ptr<QStringList> Open();

    void LimpaParametros();
    void AbreConsulta();

    // Components (the shared ones in TF_PesquisaBase).
    ui::ToolBar *ToolBar2;
    ui::Panel *Panel3;
    ui::RadioButton *RadioMaiuscula;
    ui::RadioButton *RadioMinuscula;
    ui::RadioButton *RadioIdentico;
    ui::Panel *Panel4;
    ui::Panel *Panel5;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::Panel *pnlAtivo;
    ui::CheckBox *chkAtivos;
    ui::CheckBox *chkInativos;
    ui::Panel *pnlMultiplasSelecao;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;
    // The grid (one table view): columns grdColunSelecionado, Column2..Column10, grdAtivo.
    lookup::SelectionGrid *cxGrid1;

    // Grid column positions.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

    // Handlers.
    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void chkAtivosClick(QObject *Sender);
    void chkInativosClick(QObject *Sender);
    void B_LocalizaClick(QObject *Sender);
    void b_SelecionarTodosClick(QObject *Sender);
    void b_DesmarcarTodosClick(QObject *Sender);
    void b_InverterSelecaoClick(QObject *Sender);
    void cxGrid1DBTableView1DblClick(QObject *Sender);

private:
    enum class Marcacao { Todos,
                          Nenhum,
                          Inverte };
    void marcaLinhas(Marcacao marcacao);
    void preencheResultado(QStringList &lista);
    void montaComando(bool abre);

    bool m_semBusca = false;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;

#pragma once

// Lookup dialog for report filters: the rows of a caller's statement with the
// one-condition search, an active/inactive filter on an active-flag column,
// and, in multiple-selection mode, ticks kept in the query's local copy only.
// Open returns the texts of one column for the accepted rows.

#include "lookup/LookupParts.h"
#include "lookup/pgStyle.h"
#include "ui/form.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace db {
class TQuery;
}

namespace ui {
class CheckBox;
class ComboBox;
class Edit;
class MenuItem;
class Panel;
class PopupMenu;
class SpeedButton;
class ToolBar;
class ToolDivider;
} // namespace ui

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

class TF_PesquisaGlobal5Report : public ui::Form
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

    QString Predicado(const QString &operador, const QString &valor);
    void LimpaParametros();
    void AbreConsulta();

    // Components.
    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar2;
    ui::Bevel *Bevel_Panel;
    ui::SpeedButton *B_OK;
    ui::SpeedButton *B_Cancela;
    ui::ToolDivider *ToolButton1;
    ui::SpeedButton *B_Localiza;
    ui::SpeedButton *B_Tabela;
    ui::Panel *Panel1;
    ui::Panel *Panel3;
    ui::RadioButton *RadioMaiuscula;
    ui::RadioButton *RadioMinuscula;
    ui::RadioButton *RadioIdentico;
    ui::Panel *Panel4;
    ui::Panel *Panel5;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::Edit *Word_Search;
    ui::Panel *pnlAtivo;
    ui::CheckBox *chkAtivos;
    ui::CheckBox *chkInativos;
    ui::Panel *pnlMultiplasSelecao;
    ui::SpeedButton *b_SelecionarTodos;
    ui::SpeedButton *b_DesmarcarTodos;
    ui::SpeedButton *b_InverterSelecao;
    // The grid (one table view): columns grdColunSelecionado, Column2..Column10, grdAtivo.
    lookup::SelectionGrid *cxGrid1;
    db::TQuery *Query;
    ui::PopupMenu *PopupMenu1;
    ui::MenuItem *Pesquisar1;
    ui::MenuItem *N1;
    ui::MenuItem *OK1;
    ui::MenuItem *Cancela1;
    ui::PopupMenu *PopupMenu2;
    ui::MenuItem *Localizar1;

    // Grid column positions.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

    // Handlers.
    void FormCreate(QObject *Sender);
    void FormShow(QObject *Sender);
    void FormCloseQuery(QObject *Sender, bool &CanClose);
    void chkAtivosClick(QObject *Sender);
    void chkInativosClick(QObject *Sender);
    void Word_SearchChange(QObject *Sender);
    void Word_SearchKeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void Localizar1Click(QObject *Sender);
    void Pesquisar1Click(QObject *Sender);
    void OK1Click(QObject *Sender);
    void Cancela1Click(QObject *Sender);
    void B_OKClick(QObject *Sender);
    void B_CancelaClick(QObject *Sender);
    void B_LocalizaClick(QObject *Sender);
    void b_SelecionarTodosClick(QObject *Sender);
    void b_DesmarcarTodosClick(QObject *Sender);
    void b_InverterSelecaoClick(QObject *Sender);
    void cxGrid1DBTableView1DblClick(QObject *Sender);

private:
    enum class Marcacao { Todos, Nenhum, Inverte };
    void marcaLinhas(Marcacao marcacao);
    void preencheResultado(QStringList &lista);
    void montaComando(bool abre);

    bool m_semBusca = false;
};

extern TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report;

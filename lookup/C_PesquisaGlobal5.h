#pragma once

// Pick-list dialog over a caller's statement: a search by column, operator,
// value and case mode, ordering by a click on a title, and the value of one
// column of the accepted row. A search that finds one row accepts it at once.

#include "lookup/C_PesquisaBase.h"
#include "lookup/PartesPesquisa.h"
#include "lookup/pgStyle.h"

#include <QString>
#include <QVariant>

class TF_PesquisaGlobal5 : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal5() override;

    // Shows the rows of SQL and returns the value of column ResultField
    // (1-based) of the accepted row, or null when the user cancelled.
    // DefaultField and DefaultOperator (1-based) preselect the search column
    // and operator with pgWordSearch; OrderField orders the first display.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField);

    // Components (the shared ones in TF_PesquisaBase).
    ui::ToolBar *ToolBar2;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::RadioButton *RadioMaiuscula;
    ui::RadioButton *RadioMinuscula;
    ui::RadioButton *RadioIdentico;
    ui::DataGrid *DBGrid1;

    // Handlers.
    void FormShow(QObject *Sender);
    void B_LocalizaClick(QObject *Sender);
    void DBGrid1TitleClick(ui::GridColumn *Column);
    void QueryAfterOpen();

private:
    lookup::BotoesCaixa botoesCaixa() const;
};

extern TF_PesquisaGlobal5 *F_PesquisaGlobal5;

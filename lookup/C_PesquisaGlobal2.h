#pragma once

// Pick-list dialog over a caller's statement, the variant whose search button
// sits in the search panel: it lists a ROWID column like any other, never
// accepts a single hit by itself and takes no ordering field.

#include "lookup/C_PesquisaBase.h"
#include "lookup/pgStyle.h"

#include <QString>
#include <QVariant>

class TF_PesquisaGlobal2 : public TF_PesquisaBase
{
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *owner = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Shows the rows of SQL and returns the value of column ResultField
    // (1-based) of the accepted row, or null when the user cancelled.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style);

    // Components (the shared ones in TF_PesquisaBase).
    ui::ToolBar *ToolBar1;
    ui::ComboBox *ComboBox1;
    ui::ComboBox *ComboBox2;
    ui::SpeedButton *B_Pesquisa;
    ui::RadioButton *RadioMaiuscula;
    ui::RadioButton *RadioMinuscula;
    ui::RadioButton *RadioIdentico;
    ui::DataGrid *DBGrid1;

    // Handlers.
    void FormShow(QObject *Sender);
    void DBGrid1KeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void B_PesquisaClick(QObject *Sender);
    void DBGrid1TitleClick(ui::GridColumn *Column);
};

extern TF_PesquisaGlobal2 *F_PesquisaGlobal2;

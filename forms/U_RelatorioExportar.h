#pragma once

#include "C_Consult_Form5.h"

#include "ui/combobox.h"
#include "ui/dialogs.h"
#include "ui/edit.h"
#include "ui/label.h"

namespace db {
class TQuery;
}
namespace report {
class Report;
}

// The export dialog: the user picks the format ("Excel" or "PDF") and the
// path, and "&Salvar" runs the export on a hidden report form of its own
// (F_Print_Form5), which lives as long as the dialog.
class TF_RelatorioExportar : public TF_Consult_Form5
{
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget *owner = nullptr);

    ui::Label *Label1;
    ui::ComboBox *cxComboFormaExportar;
    ui::Label *Label11;
    ui::Edit *caminho;
    ui::SpeedButton *b_arquivo;
    ui::SaveDialog *SaveDialog1;

    // Set by the opener before the dialog shows.
    db::TQuery *Q_Registro = nullptr;
    report::Report *ppRelatorio = nullptr;
    // Kept, not applied: the spreadsheet export writes every field.
    int NumeroTotalColunas = 0;

    void FormCreate(QObject *Sender) override;
    void FormShow(QObject *Sender) override;
    void FormDestroy(QObject *Sender) override;
    void B_LocalizaClick(QObject *Sender) override;
    virtual void b_arquivoClick(QObject *Sender);

    // The format item the box shows: the item whose text it holds (no regard
    // to case), -1 for a text of the user's own.
    int formatoSelecionado() const;
};

extern TF_RelatorioExportar *F_RelatorioExportar;

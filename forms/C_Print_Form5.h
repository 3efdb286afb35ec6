#pragma once

#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include "xlsx/launcher.h"

#include <functional>
#include <memory>

namespace i18n {
class FormTranslator;
class LanguageDispatcher;
} // namespace i18n

namespace db {
class TQuery;
}
namespace report {
class Report;
}
namespace xlsx {
class Workbook;
}

// Base of the report forms: toolbar with "&Visualiza", "&Imprime" and
// "&Sair", the Enter rule, and a guard around the preview and print buttons
// (BotaoClicado): while a guarded handler runs, a further click on either
// button ends silently.
//
// A derived report form assigns its click handler to B_Visualiza and
// B_Imprime in its constructor; FormCreate keeps them and puts the guard in
// their place. The handler receives the clicked button as Sender.
class TF_Print_Form5 : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget *owner = nullptr);
    ~TF_Print_Form5() override;

    ui::PrintDialog *PrintDialog1;
    ui::Panel *Panel_ToolBar;
    ui::Panel *Panel_TopToolBar;
    ui::ToolBar *ToolBar1;
    ui::SpeedButton *B_Sair;
    ui::SpeedButton *B_Imprime;
    ui::SpeedButton *B_Visualiza;
    ui::Bevel *Bevel_Panel;
    ui::SpeedButton *B_Envia;
    i18n::FormTranslator *siLang_F_Print_Form5;
    ui::SpeedButton *B_Exportar;
    ui::ToolDivider *ToolButton1;

    virtual void FormCreate(QObject *Sender);
    virtual void FormShow(QObject *Sender);
    virtual void FormKeyPress(QObject *Sender, QChar &Key);
    virtual void B_VisualizaClick(QObject *Sender);
    virtual void B_ImprimeClick(QObject *Sender);
    virtual void B_SairClick(QObject *Sender);
    virtual void ToolButton6Click(QObject *Sender);
    // Runs the printer dialog (page numbers enabled); its result is ignored.
    virtual void B_ConfiguraClick(QObject *Sender);
    // Shows Report in a preview window (U_Preview) created into F_Preview,
    // owned by this form, and releases the window afterwards, also on
    // failure. The one way a report form previews.
    void Preview(QObject *Sender, report::Report *Report);

    // The dispatcher whose language the report forms follow
    // (DataModule_Library's siLangDispatcher_Main), for forms created later.
    static void setDispatcherIdiomas(i18n::LanguageDispatcher *dispatcher);
    static i18n::LanguageDispatcher *dispatcherIdiomas();

    bool botaoClicado() const { return BotaoClicado; }

private:
    void ExecutaVisualiza(QObject *Sender);
    void ExecutaImprime(QObject *Sender);
    void executaGuardado(const ui::NotifyEvent &evento, QObject *Sender);
    void criaTraducoes();
    void aplicaTextosDialogos();

    bool BotaoClicado = false;
    ui::NotifyEvent EventoVisualizaFilho;
    ui::NotifyEvent EventoImprimeFilho;

    // --- Export routines (C_Print_Form5_Export.cpp) ---
public:
    // The dataset to a spreadsheet through XLS; asks whether to open it and
    // reports its own errors.
    void exportar_excel2(db::TQuery *Q_Registro, const QString &caminho);
    // The dataset to a spreadsheet built call by call (cells typed by their
    // text, widths grown by it); failures go to the caller.
    void exportar_excel(db::TQuery *Q_Registro, const QString &caminho, int NumeroTotalColunas);
    // The report to a PDF file; failures go to the caller.
    void exportar_pdf(report::Report *ppRelatorio, const QString &caminho);
    // Opens the export dialog modally.
    void exportar_relatorio(db::TQuery *Q_Registro, report::Report *ppRelatorio, int NumeroTotalColunas);
    // Starts the programs that open a written spreadsheet; nullptr puts the
    // desktop's launcher back.
    void setLauncher(std::unique_ptr<xlsx::ProgramLauncher> launcher);

    // Workbook component; its worksheets carry over from one export to the next.
    xlsx::Workbook *XLS = createWorkbookComponent(this);

private:
    static xlsx::Workbook *createWorkbookComponent(QObject *owner);
    void AbrePlanilha(const QString &fileName);
    void AbreExcel(const QString &fileName);
    void AbreOpenOffice(const QString &fileName);
    std::unique_ptr<xlsx::ProgramLauncher> m_launcher = std::make_unique<xlsx::SystemLauncher>();
};

// The hidden report form of the export dialog, while the dialog exists.
extern TF_Print_Form5 *F_Print_Form5;

#include "U_RelatorioExportar.h"

#include "C_Print_Form5.h"

#include "core/errors.h"
#include "ui/application.h"
#include "ui/glyphs.h"
#include "ui/services.h"

TF_RelatorioExportar *F_RelatorioExportar = nullptr;

TF_RelatorioExportar::TF_RelatorioExportar(QWidget *owner)
    : TF_Consult_Form5(owner)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setCaption(QStringLiteral("Exportar"));
    setClientSize(489, 168);

    B_Localiza->setCaption(QStringLiteral("&Salvar"));
    // Alt+S belongs to "&Salvar", the action the user came for; the dialog
    // closes with Esc or the button.
    B_Sair->setCaption(QStringLiteral("Sair"));
    B_Localiza->setHint(QStringLiteral("Salvar"));
    B_Localiza->setGlyph(ui::glyph(ui::Glyph::Save));
    b_detalhe->setVisible(false);
    b_imprime->setVisible(false);

    Label1 = new ui::Label(QStringLiteral("Formato"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextAlignment(Qt::AlignRight);
    Label1->move(24, 78);

    cxComboFormaExportar = new ui::ComboBox(this, ui::ComboBox::Style::DropDown);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    cxComboFormaExportar->setItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(75, 74, 219, 21);

    Label11 = new ui::Label(QStringLiteral("Caminho"), this);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setTextAlignment(Qt::AlignRight);
    Label11->move(23, 108);

    caminho = new ui::Edit(this);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104, 331, 21);

    b_arquivo = new ui::SpeedButton(this);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setFlat(true);
    b_arquivo->setGlyph(ui::glyph(ui::Glyph::Folder));
    b_arquivo->setHint(QStringLiteral("Escolher o arquivo"));
    b_arquivo->setGeometry(412, 103, 20, 22);

    SaveDialog1 = new ui::SaveDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setDefaultExt(QStringLiteral("xlsx"));
    SaveDialog1->setOverwritePrompt(false);

    setTabOrder(cxComboFormaExportar, caminho);

    b_arquivo->OnClick = [this](QObject *sender) { b_arquivoClick(sender); };
}

void TF_RelatorioExportar::FormCreate(QObject *Sender)
{
    TF_Consult_Form5::FormCreate(Sender);
    ui::Application *application = ui::Application::instance();
    if (!application)
        throw core::Exception(QStringLiteral("O objeto de aplicação não existe."));
    application->createForm(F_Print_Form5);
}

void TF_RelatorioExportar::FormShow(QObject *Sender)
{
    TF_Consult_Form5::FormShow(Sender);
    cxComboFormaExportar->setItemIndex(0);
}

void TF_RelatorioExportar::FormDestroy(QObject *Sender)
{
    TF_Consult_Form5::FormDestroy(Sender);
    if (F_Print_Form5) {
        F_Print_Form5->release();
        F_Print_Form5 = nullptr;
    }
    if (F_RelatorioExportar == this)
        F_RelatorioExportar = nullptr;
}

int TF_RelatorioExportar::formatoSelecionado() const
{
    return cxComboFormaExportar->findText(cxComboFormaExportar->text(), Qt::MatchFixedString);
}

void TF_RelatorioExportar::b_arquivoClick(QObject *)
{
    // The same for both formats: the name as the dialog gives it, with the
    // spreadsheet extension when the user typed none.
    if (SaveDialog1->execute())
        caminho->setText(SaveDialog1->fileName());
}

void TF_RelatorioExportar::B_LocalizaClick(QObject *Sender)
{
    TF_Consult_Form5::B_LocalizaClick(Sender);

    if (caminho->text().isEmpty()) {
        ui::messageDlg(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                       ui::MessageIcon::Information, ui::mbOK);
        setActiveControl(caminho);
        return;
    }

    if (!F_Print_Form5)
        throw core::Exception(QStringLiteral("O formulário de exportação não foi criado."));
    if (formatoSelecionado() == 0)
        F_Print_Form5->exportar_excel2(Q_Registro, caminho->text());
    else
        F_Print_Form5->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
}

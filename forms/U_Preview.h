#pragma once

#include "ui/events.h"
#include "ui/form.h"

class TNumEdit;

namespace report {
class Report;
class Viewer;
} // namespace report

namespace ui {
class ComboBox;
class Label;
class MenuItem;
class Panel;
class PopupMenu;
class SpeedButton;
class ToolBar;
class ToolDivider;
} // namespace ui

// Preview window: shows a generated report page by page, with page
// navigation, the page box, the zoom list, printing and a status line. The
// report is generated the first time the page box takes the focus.
class TF_Preview : public ui::Form
{
    Q_OBJECT
public:
    explicit TF_Preview(QWidget *owner = nullptr);
    ~TF_Preview() override;

    // Hands the report to the viewer and shows the window modally; returns
    // when the window is closed.
    void Execute(report::Report *Report);

    ui::ToolBar *ToolBar1;
    ui::SpeedButton *B_Sair;
    ui::SpeedButton *B_Imprime;
    ui::ToolDivider *ToolButton7;
    ui::Panel *Panel4;
    ui::Panel *Panel2;
    ui::Label *Label2;
    ui::SpeedButton *SpeedButton3;
    ui::SpeedButton *SpeedButton4;
    TNumEdit *NumEdit1;
    ui::SpeedButton *SpeedButton5;
    ui::SpeedButton *SpeedButton6;
    ui::Panel *Panel3;
    ui::Label *Label3;
    ui::ComboBox *AdrockComboBox1;
    report::Viewer *ppViewer1;
    ui::Panel *Panel1;
    ui::Label *L_Status;
    ui::PopupMenu *PopupMenu1;
    ui::MenuItem *Imprime1;
    ui::MenuItem *N1;
    ui::MenuItem *Irparapgina1;
    ui::MenuItem *Zoom1;
    ui::MenuItem *N3;
    ui::MenuItem *Sair1;

    void FormShow(QObject *Sender);
    void NumEdit1Enter(QObject *Sender);
    void NumEdit1Exit(QObject *Sender);
    void NumEdit1KeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift);
    void SpeedButton3Click(QObject *Sender);
    void SpeedButton4Click(QObject *Sender);
    void SpeedButton5Click(QObject *Sender);
    void SpeedButton6Click(QObject *Sender);
    void B_ImprimeClick(QObject *Sender);
    void B_SairClick(QObject *Sender);
    void Imprime1Click(QObject *Sender);
    void Sair1Click(QObject *Sender);
    void Irparapgina1Click(QObject *Sender);
    void Zoom1Click(QObject *Sender);
    void AdrockComboBox1Change(QObject *Sender);
    void ppViewer1PageChange(QObject *Sender);
    void ppViewer1StatusChange(QObject *Sender);

    // The report has been generated into the viewer during this showing.
    bool executed() const { return Executed; }

    // Shown over the page area in place of a report without lines.
    static QString textoSemLinhas();
    QWidget *avisoSemLinhas() const { return m_avisoSemLinhas; }

private:
    void mostraAvisoSemLinhas();

    bool Executed = false;
    QWidget *m_avisoSemLinhas = nullptr;
};

extern TF_Preview *F_Preview;

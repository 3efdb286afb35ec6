#include "U_Preview.h"

#include "core/convert.h"
#include "numedit/NumEdit.h"
#include "report/pagesource.h"
#include "report/viewer.h"
#include "ui/buttons.h"
#include "ui/combobox.h"
#include "ui/containers.h"
#include "ui/glyphs.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/style.h"

#include <QLabel>
#include <QVBoxLayout>

TF_Preview *F_Preview = nullptr;

namespace {

ui::SpeedButton *pageButton(QWidget *parent, const QString &name, int left, ui::Glyph glyph, const QString &hint)
{
    auto *button = new ui::SpeedButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, 19, 25, 25);
    button->setFlat(true);
    button->setGlyph(ui::glyph(glyph));
    button->setHint(hint);
    button->setShowHint(true);
    return button;
}

ui::SpeedButton *toolButton(QWidget *parent, const QString &name, const QString &caption, const QString &hint,
                            ui::Glyph glyph)
{
    auto *button = new ui::SpeedButton(parent);
    button->setObjectName(name);
    button->resize(65, 50);
    button->setCaption(caption);
    button->setHint(hint);
    button->setShowHint(true);
    button->setFlat(true);
    button->setLayout(ui::SpeedButton::Layout::GlyphTop);
    button->setGlyph(ui::glyph(glyph));
    return button;
}

ui::Panel *groupPanel(QWidget *parent, const QString &name, int left, int width, ui::Label *&caption,
                      const QString &captionName, const QString &text)
{
    auto *panel = new ui::Panel(parent);
    panel->setObjectName(name);
    panel->setGeometry(left, 0, width, 49);
    panel->setBevelOuter(ui::BevelCut::None);
    panel->setBevelInner(ui::BevelCut::Lowered);
    caption = new ui::Label(text, panel);
    caption->setObjectName(captionName);
    ui::setFontColor(caption, ui::clNavy());
    caption->setAutoSize(false);
    caption->setTextAlignment(Qt::AlignHCenter);
    caption->setGeometry(2, 3, width - 4, 13);
    return panel;
}

} // namespace

TF_Preview::TF_Preview(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_Preview"));
    setCaption(QStringLiteral("Visualização"));
    setFont(ui::formFont());
    ui::setColor(this, ui::clBtnFace());
    setPosition(Position::ScreenCenter);
    setClientSize(979, 692);
    setMaximizedOnShow(true);

    ToolBar1 = new ui::ToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->resize(width(), 55);
    ToolBar1->setButtonHeight(50);
    ToolBar1->setButtonWidth(87);
    ui::setAlign(ToolBar1, ui::Align::Top);
    auto *toolBarLine = new ui::Bevel(this);
    toolBarLine->setObjectName(QStringLiteral("ToolBar1Border"));
    toolBarLine->setShape(ui::Bevel::Shape::BottomLine);
    toolBarLine->resize(width(), 2);
    ui::setAlign(toolBarLine, ui::Align::Top);

    B_Sair = toolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a janela"),
                        ui::Glyph::Exit);
    B_Sair->setFont(ui::sansFont(8, true));
    ui::setFontColor(B_Sair, ui::clNavy());
    ToolBar1->addControl(B_Sair);
    B_Imprime = toolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                           QStringLiteral("Imprimir o relatório"), ui::Glyph::Print);
    ToolBar1->addControl(B_Imprime);
    ToolButton7 = new ui::ToolDivider(ToolBar1, 8);
    ToolButton7->setObjectName(QStringLiteral("ToolButton7"));
    ToolBar1->addControl(ToolButton7);

    Panel4 = new ui::Panel(ToolBar1);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->resize(543, 50);
    Panel4->setBevelOuter(ui::BevelCut::None);
    ToolBar1->addControl(Panel4);

    Panel2 = groupPanel(Panel4, QStringLiteral("Panel2"), 0, 155, Label2, QStringLiteral("Label2"),
                        QStringLiteral("Paginação"));
    SpeedButton3 = pageButton(Panel2, QStringLiteral("SpeedButton3"), 7, ui::Glyph::First, QStringLiteral("Primeira página"));
    SpeedButton4 = pageButton(Panel2, QStringLiteral("SpeedButton4"), 34, ui::Glyph::Prior, QStringLiteral("Página anterior"));
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setGeometry(61, 19, 34, 24);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setTextAlignment(TNumEdit::TAlignment::Center);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setValue(1);
    NumEdit1->setFont(ui::sansFont(10, true));
    SpeedButton5 = pageButton(Panel2, QStringLiteral("SpeedButton5"), 98, ui::Glyph::Next, QStringLiteral("Próxima página"));
    SpeedButton6 = pageButton(Panel2, QStringLiteral("SpeedButton6"), 125, ui::Glyph::Last, QStringLiteral("Última página"));

    Panel3 = groupPanel(Panel4, QStringLiteral("Panel3"), 158, 138, Label3, QStringLiteral("Label3"),
                        QStringLiteral("Zoom"));
    AdrockComboBox1 = new ui::ComboBox(Panel3, ui::ComboBox::Style::DropDownList);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setGeometry(7, 20, 124, 22);
    AdrockComboBox1->setHint(QStringLiteral("Zoom"));
    AdrockComboBox1->setItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});

    Panel1 = new ui::Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->resize(width(), 15);
    Panel1->setBevelOuter(ui::BevelCut::None);
    ui::setAlign(Panel1, ui::Align::Bottom);
    L_Status = new ui::Label(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(ui::sansFont(8, true));
    L_Status->move(11, 2);

    ppViewer1 = new report::Viewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    {
        QPalette palette = ppViewer1->viewport()->palette();
        palette.setColor(QPalette::Dark, ui::clBtnShadow());
        ppViewer1->viewport()->setPalette(palette);
    }
    ppViewer1->setPageColor(ui::clWindow());
    ppViewer1->setPageGap(30);
    ppViewer1->setZoomSetting(report::Viewer::ZoomSetting::PageWidth);
    ui::setAlign(ppViewer1, ui::Align::Client);

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    N1 = PopupMenu1->addSeparatorItem(QStringLiteral("N1"));
    Irparapgina1 = PopupMenu1->addItem(QStringLiteral("Irparapgina1"), QStringLiteral("Ir para página ..."),
                                       QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    N3 = PopupMenu1->addSeparatorItem(QStringLiteral("N3"));
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    setPopupMenu(PopupMenu1);

    // The page box first, then the zoom list; nothing else takes the focus.
    QWidget::setTabOrder(NumEdit1, AdrockComboBox1);

    OnShow = [this](QObject *sender) { FormShow(sender); };
    NumEdit1->OnEnter = [this](QObject *sender) { NumEdit1Enter(sender); };
    NumEdit1->OnExit = [this](QObject *sender) { NumEdit1Exit(sender); };
    NumEdit1->OnKeyDown = [this](QObject *sender, quint16 &key, Qt::KeyboardModifiers shift) {
        NumEdit1KeyDown(sender, key, shift);
    };
    SpeedButton3->OnClick = [this](QObject *sender) { SpeedButton3Click(sender); };
    SpeedButton4->OnClick = [this](QObject *sender) { SpeedButton4Click(sender); };
    SpeedButton5->OnClick = [this](QObject *sender) { SpeedButton5Click(sender); };
    SpeedButton6->OnClick = [this](QObject *sender) { SpeedButton6Click(sender); };
    B_Imprime->OnClick = [this](QObject *sender) { B_ImprimeClick(sender); };
    B_Sair->OnClick = [this](QObject *sender) { B_SairClick(sender); };
    Imprime1->OnClick = [this](QObject *sender) { Imprime1Click(sender); };
    Sair1->OnClick = [this](QObject *sender) { Sair1Click(sender); };
    Irparapgina1->OnClick = [this](QObject *sender) { Irparapgina1Click(sender); };
    Zoom1->OnClick = [this](QObject *sender) { Zoom1Click(sender); };
    AdrockComboBox1->OnChange = [this](QObject *sender) { AdrockComboBox1Change(sender); };
    connect(ppViewer1, &report::Viewer::pageChanged, this, [this] { ppViewer1PageChange(ppViewer1); });
    connect(ppViewer1, &report::Viewer::statusChanged, this, [this] { ppViewer1StatusChange(ppViewer1); });
}

TF_Preview::~TF_Preview()
{
    if (F_Preview == this)
        F_Preview = nullptr;
}

void TF_Preview::Execute(report::Report *Report)
{
    ppViewer1->setReport(Report);
    showModal();
}

void TF_Preview::FormShow(QObject *)
{
    Executed = false;
    AdrockComboBox1->setItemIndex(0);
}

void TF_Preview::NumEdit1Enter(QObject *)
{
    if (Executed)
        return;
    ppViewer1->generate();
    Executed = true;
    mostraAvisoSemLinhas();
}

QString TF_Preview::textoSemLinhas()
{
    return QStringLiteral("O relatório não tem linhas: não há dados para o que foi pedido "
                          "(o inventário não existe ou não tem produtos).");
}

// A report without data is one page with nothing on it: the page area says
// so instead of showing a blank sheet.
void TF_Preview::mostraAvisoSemLinhas()
{
    const std::shared_ptr<report::PageSource> fonte = ppViewer1->pageSource();
    bool vazio = fonte && fonte->isComplete() && fonte->availablePageCount() == 1;
    if (vazio) {
        const report::Page *pagina = fonte->page(0);
        for (const report::DrawItem &item : pagina ? pagina->items : std::vector<report::DrawItem>()) {
            if (item.kind == report::DrawItem::Kind::Text && !item.text().isEmpty())
                vazio = false;
        }
    }
    if (!vazio) {
        if (m_avisoSemLinhas)
            m_avisoSemLinhas->hide();
        return;
    }
    if (!m_avisoSemLinhas) {
        // A plain Qt label: it wraps inside the page area instead of growing
        // with its text as the forms' labels do.
        auto *aviso = new QLabel(textoSemLinhas(), ppViewer1->viewport());
        aviso->setObjectName(QStringLiteral("lblSemLinhas"));
        aviso->setWordWrap(true);
        aviso->setMinimumWidth(360);
        aviso->setAlignment(Qt::AlignCenter);
        aviso->setFont(ui::sansFont(12, true));
        QPalette cores = aviso->palette();
        cores.setColor(QPalette::WindowText, ui::clNavy());
        cores.setColor(QPalette::Text, ui::clNavy());
        aviso->setPalette(cores);
        aviso->setForegroundRole(QPalette::WindowText);
        auto *disposicao = new QVBoxLayout(ppViewer1->viewport());
        disposicao->addWidget(aviso, 0, Qt::AlignCenter);
        m_avisoSemLinhas = aviso;
    }
    m_avisoSemLinhas->show();
    ppViewer1->viewport()->layout()->activate();
}

void TF_Preview::NumEdit1Exit(QObject *)
{
    const int page = core::strToInt(core::floatToStr(NumEdit1->value()));
    ppViewer1->gotoPage(page);
}

void TF_Preview::NumEdit1KeyDown(QObject *Sender, quint16 &Key, ui::ShiftState Shift)
{
    report::Viewer &viewer = *ppViewer1;
    const int step = viewer.lineIncrement();
    const int bottom = viewer.verticalRange() - viewer.visibleHeight();
    switch (Key) {
    case ui::VK_RETURN:
        NumEdit1Exit(Sender);
        break;
    case ui::VK_PRIOR:
        if (viewer.verticalPosition() == 0) {
            viewer.priorPage();
            viewer.setVerticalPosition(viewer.verticalRange() - viewer.visibleHeight());
        } else {
            viewer.setVerticalPosition(viewer.verticalPosition() - 10 * step);
        }
        break;
    case ui::VK_NEXT:
        if (viewer.verticalPosition() == bottom) {
            viewer.nextPage();
            viewer.setVerticalPosition(0);
        } else {
            viewer.setVerticalPosition(viewer.verticalPosition() + 10 * step);
        }
        break;
    case ui::VK_END:
        if (Shift == Qt::ControlModifier)
            viewer.lastPage();
        else
            viewer.setVerticalPosition(bottom);
        break;
    case ui::VK_HOME:
        if (Shift == Qt::ControlModifier)
            viewer.firstPage();
        else
            viewer.setVerticalPosition(0);
        break;
    case ui::VK_LEFT:
        viewer.setHorizontalPosition(viewer.horizontalPosition() - step);
        break;
    case ui::VK_UP:
        viewer.setVerticalPosition(viewer.verticalPosition() - step);
        break;
    case ui::VK_RIGHT:
        viewer.setHorizontalPosition(viewer.horizontalPosition() + step);
        break;
    case ui::VK_DOWN:
        viewer.setVerticalPosition(viewer.verticalPosition() + step);
        break;
    default:
        break;
    }
}

void TF_Preview::SpeedButton3Click(QObject *)
{
    ppViewer1->firstPage();
}

void TF_Preview::SpeedButton4Click(QObject *)
{
    ppViewer1->priorPage();
}

void TF_Preview::SpeedButton5Click(QObject *)
{
    ppViewer1->nextPage();
}

void TF_Preview::SpeedButton6Click(QObject *)
{
    ppViewer1->lastPage();
}

void TF_Preview::B_ImprimeClick(QObject *)
{
    ppViewer1->print();
}

void TF_Preview::B_SairClick(QObject *)
{
    closeForm();
}

void TF_Preview::Imprime1Click(QObject *)
{
    B_Imprime->click();
}

void TF_Preview::Sair1Click(QObject *)
{
    B_Sair->click();
}

void TF_Preview::Irparapgina1Click(QObject *)
{
    setActiveControl(NumEdit1);
}

void TF_Preview::Zoom1Click(QObject *)
{
    setActiveControl(AdrockComboBox1);
}

void TF_Preview::AdrockComboBox1Change(QObject *)
{
    using Zoom = report::Viewer::ZoomSetting;
    const QString text = AdrockComboBox1->text();
    static const struct
    {
        const char *item;
        Zoom setting;
        int percentage;
    } choices[] = {
        {"Largura da Página", Zoom::PageWidth, 0},
        {"Página Inteira", Zoom::WholePage, 0},
        {"Tamanho Normal", Zoom::Percentage, 100},
        {"10%", Zoom::Percentage, 10},
        {"25%", Zoom::Percentage, 25},
        {"50%", Zoom::Percentage, 50},
        {"75%", Zoom::Percentage, 75},
        {"100%", Zoom::Percentage, 100},
        {"150%", Zoom::Percentage, 150},
    };
    for (const auto &choice : choices) {
        if (text != QString::fromUtf8(choice.item))
            continue;
        if (choice.setting == Zoom::Percentage)
            ppViewer1->setZoomPercentage(choice.percentage);
        else
            ppViewer1->setZoomSetting(choice.setting);
        break;
    }
    setActiveControl(NumEdit1);
}

void TF_Preview::ppViewer1PageChange(QObject *)
{
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange(QObject *)
{
    L_Status->setCaption(ppViewer1->status());
}

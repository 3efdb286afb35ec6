#include "C_Print_Form5.h"

#include "C_Global_Form5.h"
#include "U_Preview.h"

#include "core/errors.h"
#include "db/session.h"
#include "i18n/formtranslator.h"
#include "i18n/languagedispatcher.h"
#include "ui/application.h"
#include "ui/style.h"
#include "ui/toolbarstrip.h"

#include <QPointer>

namespace {

QPointer<i18n::LanguageDispatcher> &dispatcher()
{
    static QPointer<i18n::LanguageDispatcher> instalado;
    return instalado;
}

// Names of the standard message-dialog texts, in DialogTexts order.
const char *const nomesDialogos[] = {"SMsgDlgWarning", "SMsgDlgError", "SMsgDlgInformation",
                                     "SMsgDlgConfirm", "SMsgDlgYes", "SMsgDlgNo",
                                     "SMsgDlgOK", "SMsgDlgCancel", "SMsgDlgAbort",
                                     "SMsgDlgRetry", "SMsgDlgIgnore", "SMsgDlgAll",
                                     "SMsgDlgNoToAll", "SMsgDlgYesToAll", "SMsgDlgHelp"};

} // namespace

TF_Print_Form5::TF_Print_Form5(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    setCaption(QStringLiteral("Relatorio"));
    setBorderStyle(BorderStyle::Single);
    setBorderIcons(BorderIcons(SystemMenu));
    setPosition(Position::ScreenCenter);
    setKeyPreview(true);
    setFont(ui::formFont());
    ui::setFontColor(this, ui::clBlack());
    setClientSize(481, 199);

    PrintDialog1 = new ui::PrintDialog(this);
    PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    PrintDialog1->setPageNumbers(true);

    const ui::ToolbarStrip strip = ui::createToolbarStrip(this);
    Panel_ToolBar = strip.panel;
    Panel_TopToolBar = strip.topStrip;
    ToolBar1 = strip.toolBar;
    Bevel_Panel = strip.bottomLine;

    B_Sair = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                     QStringLiteral("Fechar a janela"));
    B_Imprime = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                        QStringLiteral("Imprimir o relatório"));
    B_Visualiza = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                          QStringLiteral("Exibir o relatório em vídeo"));

    B_Envia = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Envia"), QStringLiteral("&Envia"),
                                      QStringLiteral("Enviar E-mail"));
    B_Envia->setVisible(false);
    B_Exportar = ui::createToolbarButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                         QStringLiteral("Exportar"));
    B_Exportar->setVisible(false);
    ToolButton1 = new ui::ToolDivider(ToolBar1, 8);
    ToolButton1->setObjectName(QStringLiteral("ToolButton1"));

    // Left to right as designed: 0, 65, 130, 195, 260, 325.
    for (QWidget *control : {static_cast<QWidget *>(B_Visualiza), static_cast<QWidget *>(B_Imprime),
                             static_cast<QWidget *>(B_Exportar), static_cast<QWidget *>(B_Envia),
                             static_cast<QWidget *>(B_Sair), static_cast<QWidget *>(ToolButton1)})
        ToolBar1->addControl(control);

    criaTraducoes();

    OnCreate = [this](QObject *sender) { FormCreate(sender); };
    OnShow = [this](QObject *sender) { FormShow(sender); };
    OnKeyPress = [this](QObject *sender, QChar &key) { FormKeyPress(sender, key); };
    B_Sair->OnClick = [this](QObject *sender) { B_SairClick(sender); };
    B_Imprime->OnClick = [this](QObject *sender) { B_ImprimeClick(sender); };
    B_Visualiza->OnClick = [this](QObject *sender) { B_VisualizaClick(sender); };
}

TF_Print_Form5::~TF_Print_Form5() = default;

void TF_Print_Form5::criaTraducoes()
{
    siLang_F_Print_Form5 = new i18n::FormTranslator(this, dispatcherIdiomas());
    siLang_F_Print_Form5->setObjectName(QStringLiteral("siLang_F_Print_Form5"));
    using P = i18n::FormTranslator::Property;
    auto *t = siLang_F_Print_Form5;
    t->addText(QString(), P::Caption, {QStringLiteral("Relatorio"), QStringLiteral("Reporte"), QStringLiteral("Report")});
    t->addText(QStringLiteral("B_Visualiza"), P::Caption, {QStringLiteral("&Visualiza"), QStringLiteral("&Ver"), QStringLiteral("&View")});
    t->addText(QStringLiteral("B_Imprime"), P::Caption, {QStringLiteral("&Imprime"), QStringLiteral("&Imprime"), QStringLiteral("&Print")});
    t->addText(QStringLiteral("B_Envia"), P::Caption, {QStringLiteral("&Envia"), QStringLiteral("&Envia"), QStringLiteral("&Send")});
    t->addText(QStringLiteral("B_Sair"), P::Caption, {QStringLiteral("&Sair"), QStringLiteral("&Salir"), QStringLiteral("E&xit")});
    t->addText(QStringLiteral("B_Visualiza"), P::Hint, {QStringLiteral("Exibir o relatório em vídeo"), QStringLiteral("Vea el informe en video"), QStringLiteral("View the report on video")});
    t->addText(QStringLiteral("B_Imprime"), P::Hint, {QStringLiteral("Imprimir o relatório"), QStringLiteral("Imprimir el informe"), QStringLiteral("Print the report")});
    t->addText(QStringLiteral("B_Envia"), P::Hint, {QStringLiteral("Enviar E-mail"), QStringLiteral("Enviar correo"), QStringLiteral("Send E-mail")});
    t->addText(QStringLiteral("B_Sair"), P::Hint, {QStringLiteral("Fechar a janela"), QStringLiteral("Cierre la ventana"), QStringLiteral("Close the window")});

    // Standard message-dialog titles and buttons in the three languages.
    const ui::DialogTexts padrao;
    const QStringList portugues {padrao.warning, padrao.error, padrao.information, padrao.confirm,
                                 padrao.yes, padrao.no, padrao.ok, padrao.cancel, padrao.abort,
                                 padrao.retry, padrao.ignore, padrao.all, padrao.noToAll,
                                 padrao.yesToAll, padrao.help};
    const QStringList ingles {QStringLiteral("Warning"), QStringLiteral("Error"),
                              QStringLiteral("Information"), QStringLiteral("Confirm"),
                              QStringLiteral("&Yes"), QStringLiteral("&No"), QStringLiteral("OK"),
                              QStringLiteral("Cancel"), QStringLiteral("&Abort"),
                              QStringLiteral("&Retry"), QStringLiteral("&Ignore"),
                              QStringLiteral("&All"), QStringLiteral("N&o to All"),
                              QStringLiteral("Yes to &All"), QStringLiteral("&Help")};
    const QStringList espanhol {QStringLiteral("Advertencia"), QStringLiteral("Error"),
                                QStringLiteral("Información"), QStringLiteral("Confirmar"),
                                QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("OK"),
                                QStringLiteral("Cancelar"), QStringLiteral("&Abortar"),
                                QStringLiteral("&Reintente"), QStringLiteral("&Pasar por alto"),
                                QStringLiteral("&Todo"), QStringLiteral("N&o a todo"),
                                QStringLiteral("Sí &a todo"), QStringLiteral("&Ayudar")};
    for (int i = 0; i < ingles.size(); ++i)
        t->addString(QLatin1String(nomesDialogos[i]), {portugues.at(i), espanhol.at(i), ingles.at(i)});
    connect(t, &i18n::FormTranslator::languageApplied, this, [this] { aplicaTextosDialogos(); });
}

void TF_Print_Form5::aplicaTextosDialogos()
{
    ui::Application *app = ui::Application::instance();
    if (!app)
        return;
    ui::DialogTexts &d = app->dialogTexts();
    QString *campos[] = {&d.warning, &d.error, &d.information, &d.confirm, &d.yes,
                         &d.no, &d.ok, &d.cancel, &d.abort, &d.retry,
                         &d.ignore, &d.all, &d.noToAll, &d.yesToAll, &d.help};
    for (size_t i = 0; i < std::size(campos); ++i) {
        const QString texto = siLang_F_Print_Form5->string(QLatin1String(nomesDialogos[i]));
        if (!texto.isEmpty())
            *campos[i] = texto;
    }
}

void TF_Print_Form5::FormCreate(QObject *)
{
    if (ui::Application *app = ui::Application::instance())
        app->processMessages();
    EventoVisualizaFilho = B_Visualiza->OnClick;
    EventoImprimeFilho = B_Imprime->OnClick;
    B_Visualiza->OnClick = [this](QObject *sender) { ExecutaVisualiza(sender); };
    B_Imprime->OnClick = [this](QObject *sender) { ExecutaImprime(sender); };
    BotaoClicado = false;
}

void TF_Print_Form5::FormShow(QObject *)
{
}

void TF_Print_Form5::FormKeyPress(QObject *, QChar &Key)
{
    TeclaEnterComoTab(*this, Key);
}

void TF_Print_Form5::B_VisualizaClick(QObject *)
{
}

void TF_Print_Form5::B_ImprimeClick(QObject *)
{
}

void TF_Print_Form5::B_SairClick(QObject *)
{
    closeForm();
}

void TF_Print_Form5::ToolButton6Click(QObject *)
{
    closeForm();
}

void TF_Print_Form5::B_ConfiguraClick(QObject *)
{
    PrintDialog1->execute();
}

void TF_Print_Form5::ExecutaVisualiza(QObject *Sender)
{
    executaGuardado(EventoVisualizaFilho, Sender);
}

void TF_Print_Form5::ExecutaImprime(QObject *Sender)
{
    executaGuardado(EventoImprimeFilho, Sender);
}

void TF_Print_Form5::executaGuardado(const ui::NotifyEvent &evento, QObject *Sender)
{
    setActiveControl(nullptr);
    if (BotaoClicado)
        core::abortSilently();
    BotaoClicado = true;
    // The flag goes back on every way out, an exception included.
    struct Libera
    {
        QPointer<TF_Print_Form5> form;
        ~Libera()
        {
            if (form)
                form->BotaoClicado = false;
        }
    } libera {this};
    if (!evento)
        return;
    // One report, one picture of the data: the header, the summary and
    // every box list read what the database held when the button was
    // clicked, while others go on writing; the picture is let go when the
    // handler ends, the preview window closed or the run failed.
    db::ReadSnapshot snapshot(db::Session::defaultSession());
    evento(Sender);
}

void TF_Print_Form5::Preview(QObject *, report::Report *Report)
{
    F_Preview = ui::create<TF_Preview>(this);
    QPointer<TF_Preview> janela(F_Preview);
    struct Libera
    {
        QPointer<TF_Preview> &janela;
        ~Libera()
        {
            if (janela)
                janela->release();
        }
    } libera {janela};
    janela->Execute(Report);
}

void TF_Print_Form5::setDispatcherIdiomas(i18n::LanguageDispatcher *dispatcher)
{
    ::dispatcher() = dispatcher;
}

i18n::LanguageDispatcher *TF_Print_Form5::dispatcherIdiomas()
{
    return ::dispatcher().data();
}

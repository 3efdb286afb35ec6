/*
 * Turns an exception into the message shown to the user, with the known secrets masked.
 * Translate() sends a message that holds the accounting marker to the inconsistency list and any
 * other to MostraMensagem(). That method keeps the masked technical text for the copy command,
 * takes the user's text from the database, or from a fixed phrase when the connection is lost, and
 * shows the form modally. The form's pictures are painted in code when it is constructed.
 */
#include "U_Erro.h"

#include "ModuleSettings.h"
#include "U_ProcessarContabilizacaoInconsistencia.h"

#include "db/database.h"
#include "db/query.h"
#include "ui/application.h"
#include "ui/buttons.h"
#include "ui/containers.h"
#include "ui/edit.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/style.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

TF_Erro *F_Erro = nullptr;

namespace {

const QString kBaseDados = QStringLiteral("Data_Base");
const QString kMarcaContabil = QStringLiteral("CTB_ONLINE");
const QString kSegredoOculto = QStringLiteral("********");
// In characters: a secret of 3 is dropped from the list, one of 4 is kept.
constexpr int kMenorSegredo = 4;

void executaBloco(const QString &bloco)
{
    db::TQuery query;
    query.setDatabaseName(kBaseDados);
    query.sql().add(bloco);
    query.execSQL();
}

// Returns the value of the first name=value line whose name matches, ignoring case and spaces
// around the name. Only the first equals sign splits, so "PASSWORD=a=b" gives "a=b"; a line that
// begins with the sign is skipped, and no match gives a null string.
QString valorDoParametro(const QStringList &params, const QString &nome)
{
    for (const QString &linha : params) {
        const int igual = linha.indexOf(QLatin1Char('='));
        if (igual > 0 && linha.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return linha.mid(igual + 1);
    }
    return QString();
}

// The user's text for an error that leaves no connection to ask the
// database for it (ORA-03113, ORA-03114, ORA-03135); empty for any other.
QString TextoSemConexao(const QString &mensagem)
{
    // The closing word boundary keeps a longer number such as ORA-031130 from matching.
    static const QRegularExpression perdida(QStringLiteral("\\bORA-03(113|135)\\b"));
    static const QRegularExpression ausente(QStringLiteral("\\bORA-03114\\b"));
    if (perdida.match(mensagem).hasMatch())
        return QStringLiteral("A conexão com o banco de dados foi perdida. Entre novamente no sistema.");
    if (ausente.match(mensagem).hasMatch())
        return QStringLiteral("Sem conexão com o banco de dados. Entre novamente no sistema.");
    return QString();
}

} // namespace

// Collects the connection's password, the settings' password and the role password. The first two
// can differ, since AdotaSessaoHost() replaces the connection's parameters. The length filter also
// removes empty values, which QString::replace would match between all characters.
QStringList SegredosConhecidos()
{
    QStringList segredos;
    const QString senha = QStringLiteral("PASSWORD");
    if (db::TDatabase *database = db::TDatabase::find(kBaseDados))
        segredos << database->paramValue(senha);

    const ModuleSettings configuracao = ModuleSettings::load();
    segredos << valorDoParametro(configuracao.connectionParams(), senha);
    try {
        segredos << configuracao.rolePassword();
    } catch (const std::exception &) {
        // No usable role password: nothing to hide.
    }

    // A secret shorter than this is not looked for: masking every "a" of a
    // one-letter password would garble the text and hide nothing.
    segredos.removeIf([](const QString &segredo) { return segredo.size() < kMenorSegredo; });
    segredos.removeDuplicates();
    // The longest first, so that a secret inside another one leaves nothing.
    std::sort(segredos.begin(), segredos.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return segredos;
}

// Relies on the longest-first order: with the secrets "abcd" and "abcdef", the text "abcdef"
// becomes "********", while the other order would leave "********ef".
QString OcultaSegredos(const QString &texto)
{
    QString resultado = texto;
    for (const QString &segredo : SegredosConhecidos())
        resultado.replace(segredo, kSegredoOculto, Qt::CaseSensitive);
    return resultado;
}

// Expects the technical message unmasked. With the secret "nota" and the technical text
// "ORA-20001: nota", the user's line "Informe a nota" stays as it is, while a line "ORA-20001:
// nota" becomes "ORA-20001: ********".
QString OcultaSegredosDaParteTecnica(const QString &textoUsuario, const QString &mensagemTecnica)
{
    const QStringList segredos = SegredosConhecidos();
    if (segredos.isEmpty())
        return textoUsuario;
    // Line by line: a line of the user's text that the technical text holds
    // came from it and is masked like it; the server's own lines stay.
    QStringList linhas = textoUsuario.split(QLatin1Char('\n'));
    for (QString &linha : linhas) {
        const QString nua = linha.trimmed();
        if (nua.isEmpty() || !mensagemTecnica.contains(nua))
            continue;
        for (const QString &segredo : segredos)
            linha.replace(segredo, kSegredoOculto, Qt::CaseSensitive);
    }
    return linhas.join(QLatin1Char('\n'));
}

TF_Erro::TF_Erro(QWidget *owner)
    : ui::Form(owner)
{
    setObjectName(QStringLiteral("F_Erro"));
    setCaption(QStringLiteral("Mensagem"));
    setBorderStyle(BorderStyle::None);
    setPosition(Position::ScreenCenter);
    setClientSize(479, 208);
    ui::setColor(this, ui::clWhite());
    setFont(ui::formFont());

    // Created first, so that the controls made after it are stacked above the background.
    Image1 = new ui::Image(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 479, 208);
    Image1->setStretch(true);
    Image1->setPicture(desenhaFundo());

    Image2 = new ui::Image(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(164, 14, 53, 57);
    Image2->setPicture(desenhaIcone());

    Memo1 = new ui::Memo(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The same rectangle is painted white in desenhaFundo(); move both together.
    Memo1->setGeometry(159, 71, 305, 90);
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setFont(ui::sansFont(8));
    ui::setFontColor(Memo1, ui::clNavy());
    ui::setColor(Memo1, ui::clWhite());
    Memo1->setFocusPolicy(Qt::StrongFocus);

    SpeedButton1 = new ui::SpeedButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setGeometry(270, 169, 100, 25);
    SpeedButton1->setCaption(QStringLiteral("&OK"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setCursor(Qt::PointingHandCursor);
    SpeedButton1->setFont(ui::sansFont(8, true));
    ui::setFontColor(SpeedButton1, ui::clNavy());

    PopupMenu1 = new ui::PopupMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Copiarinformaestcnicas1 = PopupMenu1->addItem(QStringLiteral("Copiarinformaestcnicas1"),
                                                  QStringLiteral("Copiar informações técnicas"));
    // Enter: the menu shows the key by that name; the main key (Return) and
    // the keypad's both match it.
    Fechar1 = PopupMenu1->addItem(QStringLiteral("Fechar1"), QStringLiteral("Fechar"),
                                  QKeySequence(Qt::Key_Enter));
    ui::setPopupMenu(Memo1, PopupMenu1);

    // Memo1 is the only control that takes the focus.
    Image1->setFocusPolicy(Qt::NoFocus);
    Image2->setFocusPolicy(Qt::NoFocus);
    setActiveControl(Memo1);

    SpeedButton1->OnClick = [this](QObject *sender) { SpeedButton1Click(sender); };
    Fechar1->OnClick = [this](QObject *sender) { SpeedButton1Click(sender); };
    Copiarinformaestcnicas1->OnClick = [this](QObject *sender) { Copiarinformaestcnicas1Click(sender); };
}

TF_Erro::~TF_Erro() = default;

// Installed as the application's exception handler by modulo::sincroniza(). The accounting branch
// shows the list, if it has rows, and never the message box.
void TF_Erro::Translate(QObject *Sender, const std::exception &E)
{
    Q_UNUSED(Sender);
    const QString mensagem = ui::exceptionMessage(E);
    if (mensagem.contains(kMarcaContabil, Qt::CaseSensitive))
        ProcessaInconsistenciaContabil();
    else
        MostraMensagem(mensagem);
}

// If the query for the user's text fails, its exception goes to the caller and the form is not
// shown.
void TF_Erro::MostraMensagem(const QString &mensagem)
{
    sMensagemTecnica = OcultaSegredos(mensagem);
    if (const QString semConexao = TextoSemConexao(mensagem); !semConexao.isEmpty()) {
        // The connection is gone: asking it for the text would only fail again.
        Memo1->setText(semConexao);
    } else {
        // The server gets the text as it came; it returns the user's text.
        db::TQuery query;
        query.setDatabaseName(kBaseDados);
        query.sql().add(QStringLiteral("select kevra.pkg_erro.mensagem_erro(:1) mensagem from dual"));
        // Bound as a parameter, so quotes in the message cannot break the statement.
        query.paramByName(QStringLiteral("1")).setAsString(mensagem);
        query.open();
        const db::TField &texto = query.fieldByName(QStringLiteral("mensagem"));
        // The raw message is passed, not sMensagemTecnica: a line holding a secret would not be
        // found in the masked text and would stay readable. A null answer shows an empty memo.
        Memo1->setText(texto.isNull() ? QString() : OcultaSegredosDaParteTecnica(texto.asString(), mensagem));
    }
    Memo1->moveCursor(QTextCursor::Start);
    setActiveControl(Memo1);
    showModal();
}

void TF_Erro::ProcessaInconsistenciaContabil()
{
    // Runs before the try block: if recording fails, the cleanup below is not run.
    executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.grava_inconsistencia;") + QStringLiteral("END;"));

    // Used on both the normal and the failing path. The global variable is emptied before the list
    // is released, and a list that was never created is skipped. If the cleanup itself throws,
    // that exception replaces the one being handled.
    const auto limpa = [] {
        if (auto *lista = std::exchange(F_ProcessarContabilizacaoInconsistencia, nullptr))
            lista->release();
        // The leading spaces matter: without them BEGIN and the first call would join into one
        // word.
        executaBloco(QStringLiteral("BEGIN") + QStringLiteral("  KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;") + QStringLiteral("  DELETE KEVRA_FIS.INCONSISTENCIA_CONTABILIZACAO;") + QStringLiteral("END;"));
    };

    try {
        auto *lista = CriaListaInconsistencias();
        // Closed first so that the open runs the query again and reads the rows just recorded.
        lista->Q_Inconsistencia->close();
        lista->Q_Inconsistencia->open();
        if (!lista->Q_Inconsistencia->isEmpty())
            lista->showModal();
    } catch (...) {
        limpa();
        throw;
    }
    limpa();
}

void TF_Erro::SpeedButton1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    setModalResult(ui::mrOk);
}

// Both texts were masked when the message was shown. Each item ends with a line break, so the
// empty one leaves a blank line between the two parts.
void TF_Erro::Copiarinformaestcnicas1Click(QObject *Sender)
{
    Q_UNUSED(Sender);
    const QString quebra = QStringLiteral("\r\n");
    const QStringList itens = {
        QStringLiteral("****** Mensagem Exibida ******"),
        Memo1->text(),
        QString(),
        QStringLiteral("****** Mensagem Técnica ******"),
        sMensagemTecnica,
    };
    QString texto;
    for (const QString &item : itens)
        texto += item + quebra;
    ui::setClipboardText(texto);
}

// Painted from back to front at the form's exact size, so the order of the steps decides what
// covers what.
QPixmap TF_Erro::desenhaFundo()
{
    QPixmap fundo(479, 208);
    fundo.fill(Qt::white);
    QPainter p(&fundo);
    p.setRenderHint(QPainter::Antialiasing);

    // A soft band on the left, fading into the white of the text area.
    QLinearGradient faixa(0, 0, 150, 0);
    faixa.setColorAt(0.0, QColor(0x1f, 0x3a, 0x6e));
    faixa.setColorAt(0.75, QColor(0x8f, 0xaa, 0xd6));
    faixa.setColorAt(1.0, QColor(0xff, 0xff, 0xff));
    p.fillRect(QRect(0, 0, 150, 208), faixa);

    // Circles of light over the band.
    const struct
    {
        QPointF centro;
        qreal raio;
        int alfa;
    } circulos[] = {{{40, 52}, 58, 60}, {{110, 150}, 46, 45}, {{18, 178}, 30, 35}};
    // The gradient reaches zero opacity at the circle's own radius, so no rim shows.
    for (const auto &c : circulos) {
        QRadialGradient brilho(c.centro, c.raio);
        brilho.setColorAt(0, QColor(255, 255, 255, c.alfa));
        brilho.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(brilho);
        p.drawEllipse(c.centro, c.raio, c.raio);
    }

    // A light panel behind the text and the button.
    QPainterPath painel;
    // The half-pixel offsets put the one-pixel antialiased outline on whole pixels: a line centred
    // on 150.5 covers 150 to 151.
    painel.addRoundedRect(QRectF(150.5, 8.5, 321, 192), 8, 8);
    QLinearGradient fundoPainel(0, 8, 0, 200);
    fundoPainel.setColorAt(0, QColor(0xf7, 0xfa, 0xff));
    fundoPainel.setColorAt(1, QColor(0xe6, 0xee, 0xfa));
    p.setBrush(fundoPainel);
    p.setPen(QPen(QColor(0xc5, 0xd3, 0xea), 1));
    p.drawPath(painel);
    p.fillRect(QRect(159, 71, 305, 90), Qt::white);

    // The title beside the icon.
    QFont titulo = ui::sansFont(12, true);
    p.setFont(titulo);
    p.setPen(QColor(0x1f, 0x3a, 0x6e));
    p.drawText(QRect(226, 22, 230, 40), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Atenção"));

    // A thin frame: the form has no border of its own.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x1f, 0x3a, 0x6e), 1));
    // A one-pixel pen adds one to each dimension, so 478 by 207 fills the 479 by 208 picture to
    // its edge.
    p.drawRect(QRect(0, 0, 478, 207));
    return fundo;
}

// Drawn at the size of Image2, 53 by 57, and centred on x = 26.5, half the width; new shapes
// should keep that axis.
QPixmap TF_Erro::desenhaIcone()
{
    QPixmap icone(53, 57);
    icone.fill(Qt::transparent);
    QPainter p(&icone);
    p.setRenderHint(QPainter::Antialiasing);

    // A warning triangle with rounded corners.
    QPainterPath triangulo;
    triangulo.moveTo(26.5, 6);
    triangulo.lineTo(50, 49);
    triangulo.lineTo(3, 49);
    triangulo.closeSubpath();
    QLinearGradient amarelo(0, 6, 0, 49);
    amarelo.setColorAt(0, QColor(0xff, 0xe0, 0x6a));
    amarelo.setColorAt(1, QColor(0xf2, 0xa9, 0x1c));
    p.setBrush(amarelo);
    p.setPen(QPen(QColor(0xa8, 0x6a, 0x00), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(triangulo);

    // The exclamation mark.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3a, 0x2a, 0x00));
    p.drawRoundedRect(QRectF(24, 18, 5, 19), 2.5, 2.5);
    p.drawEllipse(QPointF(26.5, 43), 3, 3);

    // A soft shadow under it.
    QRadialGradient sombra(QPointF(26.5, 53), 22);
    sombra.setColorAt(0, QColor(0, 0, 0, 60));
    sombra.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(sombra);
    // Spans y from 49.5 to 56.5, just below the triangle's base at 49 and still inside the height
    // of 57.
    p.drawEllipse(QPointF(26.5, 53), 22, 3.5);
    return icone;
}

// The error dialog: the user text of the host, the technical text on the
// clipboard, Enter, the accounting path and its failures.
#include "erro_fixture.h"

#include "ModuleSettings.h"

#include "core/rolepassword.h"
#include "db/errors.h"
#include "ui/edit.h"

#include <QDir>
#include <QFile>

namespace {

const QString kCabecalhoExibida = QStringLiteral("****** Mensagem Exibida ******");
const QString kCabecalhoTecnica = QStringLiteral("****** Mensagem Técnica ******");
const QString kFalhaContabil = QStringLiteral("CTB_ONLINE - Contabilização online com inconsistências.");

QString memo(const uitest::FormDriver &dialogo)
{
    return static_cast<ui::Memo *>(dialogo.widget(QStringLiteral("Memo1")))->toPlainText();
}

} // namespace

using ErroDialogoTest = ErroFixture;

TEST_F(ErroDialogoTest, ServerErrorShowsTheHostTextAndCopiesTheFiveItems)
{
    uitest::ModalScript script;
    QString exibido;
    script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
        exibido = memo(dialogo);
        EXPECT_EQ(dialogo.focused(), dialogo.widget(QStringLiteral("Memo1")));
        uitest::saveScreenshot(dialogo.form(), pastaImagens() + QStringLiteral("/erro_dialogo.png"));
        // Without the harness's frame: the dialog has no border of its own.
        dialogo.form()->grab().save(pastaImagens() + QStringLiteral("/erro_dialogo_sem_moldura.png"), "PNG");
        dialogo.click(QStringLiteral("Copiarinformaestcnicas1"));
        dialogo.click(QStringLiteral("SpeedButton1"));
    });

    executaComoEvento(QStringLiteral("select * from tabela_que_nao_existe"));

    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1);
    EXPECT_EQ(exibido, QStringLiteral("Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema."));
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(F_Erro->modalResult(), ui::mrOk);
    EXPECT_EQ(uitest::clipboard().text(),
              kCabecalhoExibida + QStringLiteral("\r\n") + QStringLiteral("Tabela ou visão inexistente no banco de dados. Contate o suporte do sistema.\r\n") + QStringLiteral("\r\n") + QStringLiteral("\r\n") + kCabecalhoTecnica + QStringLiteral("\r\n") + QStringLiteral("ORA-00942: table or view does not exist\r\n"));
    EXPECT_TRUE(uitest::messages().shown().empty());
    EXPECT_TRUE(chamadas().isEmpty());
}

struct CasoCopia
{
    const char *textoUsuario; // SQL expression of the host's text (nullptr: null)
    const char *esperado;     // the clipboard
};

class ErroCopiaTest : public ErroFixture, public ::testing::WithParamInterface<CasoCopia>
{
};

TEST_P(ErroCopiaTest, ClipboardHoldsHeadersLinesAndTechnicalText)
{
    const CasoCopia caso = GetParam();
    // A function of ours in place of the host's, giving the text under test.
    trocaRotina(QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"),
                QStringLiteral("SELECT CASE WHEN :texto IS NOT NULL THEN %1 END")
                    .arg(caso.textoUsuario ? QString::fromUtf8(caso.textoUsuario) : QStringLiteral("NULL")));
    uitest::ModalScript script;
    script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
        dialogo.click(QStringLiteral("Copiarinformaestcnicas1"));
        dialogo.press(Qt::Key_Return);
    });

    ui::guard(nullptr, [] { throw db::DatabaseError(20001, QStringLiteral("Falha de teste")); });

    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1);
    EXPECT_EQ(uitest::clipboard().text(), QString::fromUtf8(caso.esperado));
}

INSTANTIATE_TEST_SUITE_P(
    Textos, ErroCopiaTest,
    ::testing::Values(
        CasoCopia {"'Linha um' || char(13) || char(10) || 'Linha dois'",
                   "****** Mensagem Exibida ******\r\nLinha um\r\nLinha dois\r\n\r\n\r\n"
                   "****** Mensagem Técnica ******\r\nORA-20001: Falha de teste\r\n"},
        CasoCopia {"'Uma linha só'",
                   "****** Mensagem Exibida ******\r\nUma linha só\r\n\r\n\r\n"
                   "****** Mensagem Técnica ******\r\nORA-20001: Falha de teste\r\n"},
        CasoCopia {nullptr, "****** Mensagem Exibida ******\r\n\r\n\r\n"
                            "****** Mensagem Técnica ******\r\nORA-20001: Falha de teste\r\n"}));

TEST_F(ErroDialogoTest, EnterInTheTextClosesWithOk)
{
    // The main key and the keypad's.
    for (const auto &[tecla, modificador] : {std::pair {Qt::Key_Enter, Qt::KeypadModifier}, std::pair {Qt::Key_Return, Qt::NoModifier}}) {
        uitest::ModalScript script;
        ui::ModalResult resultado = ui::mrNone;
        script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
            dialogo.press(tecla, modificador);
            resultado = dialogo.form()->modalResult();
        });
        ui::guard(nullptr, [] { throw core::Exception(QStringLiteral("Falha qualquer")); });
        EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1) << tecla;
        EXPECT_EQ(resultado, ui::mrOk) << tecla;
    }
    EXPECT_EQ(F_Erro->modalResult(), ui::mrOk);
    // A text without an Oracle code comes back as it is.
    EXPECT_EQ(F_Erro->Memo1->toPlainText(), QStringLiteral("Falha qualquer"));
}

struct CasoMarca
{
    const char *mensagem;
    bool contabil;
};

class ErroMarcaTest : public ErroFixture, public ::testing::WithParamInterface<CasoMarca>
{
};

TEST_P(ErroMarcaTest, OnlyTheExactTagTakesTheAccountingPath)
{
    const CasoMarca caso = GetParam();
    registraInconsistencia(1, 46000, 10, QStringLiteral("NF"), QStringLiteral("123"), QStringLiteral("Conta inválida"));

    uitest::ModalScript script;
    if (caso.contabil) {
        script.when(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"),
                    [](uitest::FormDriver &lista) { lista.press(Qt::Key_Escape); });
    } else {
        script.when(QStringLiteral("F_Erro"), [](uitest::FormDriver &dialogo) { dialogo.press(Qt::Key_Return); });
    }
    const QString mensagem = QString::fromUtf8(caso.mensagem);
    ui::guard(nullptr, [&] { throw core::Exception(mensagem); });

    EXPECT_EQ(script.pending(), 0);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), caso.contabil ? 0 : 1);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), caso.contabil ? 1 : 0);
    if (caso.contabil) {
        EXPECT_EQ(chamadas(), (QStringList {QStringLiteral("grava"), QStringLiteral("zera")}));
        EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
        EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 0);
        // The technical text of an accounting failure is neither kept nor shown.
        EXPECT_TRUE(F_Erro->sMensagemTecnica.isEmpty());
    } else {
        EXPECT_TRUE(chamadas().isEmpty());
        EXPECT_EQ(F_Erro->sMensagemTecnica, mensagem);
    }
    EXPECT_TRUE(uitest::messages().shown().empty());
    uitest::processEvents();
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Mensagens, ErroMarcaTest,
                         ::testing::Values(CasoMarca {"ORA-20100: CTB_ONLINE - Contabilização online com inconsistências.", true},
                                           CasoMarca {"ORA-06512: at line 1\nORA-20100: erro CTB_ONLINE", true},
                                           CasoMarca {"ORA-20100: ctb_online - contabilização", false},
                                           CasoMarca {"ORA-20100: Ctb_Online", false}));

TEST_F(ErroDialogoTest, ServerAccountingFailureListsThenClearsTheRows)
{
    registraInconsistencia(1, 46000, 10, QStringLiteral("NF"), QStringLiteral("123"), QStringLiteral("Conta inválida"));
    registraInconsistencia(1, 46001, 11, QStringLiteral("CTE"), QStringLiteral("77"), QStringLiteral("Centro de custo"));

    uitest::ModalScript script;
    int linhas = -1;
    QString total;
    script.when(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"), [&](uitest::FormDriver &lista) {
        auto *form = static_cast<TF_ProcessarContabilizacaoInconsistencia *>(lista.form());
        linhas = form->cxGrid1->model()->rowCount();
        total = form->cxGrid1Rodape->texto(0);
        lista.press(Qt::Key_Escape);
    });

    executaComoEvento(QStringLiteral("BEGIN KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.verifica_inconsistencia; END;"));

    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 1);
    EXPECT_EQ(linhas, 2);
    EXPECT_EQ(total, QStringLiteral("Total:2"));
    EXPECT_EQ(chamadas(), (QStringList {QStringLiteral("grava"), QStringLiteral("zera")}));
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 0);
    EXPECT_TRUE(uitest::messages().shown().empty());
}

TEST_F(ErroDialogoTest, EmptyListShowsNothingAndStillCleansUp)
{
    // A row left over from an earlier failure goes with the clean-up too.
    m_db->exec(QStringLiteral("INSERT INTO KEVRA_FIS__INCONSISTENCIA_PENDENTE (USUARIO, DESCRICAO_ERRO)"
                              " VALUES ('OUTRO', 'de outro usuário')"));
    uitest::ModalScript script; // no window may show

    ui::guard(nullptr, [] { throw db::DatabaseError(20100, kFalhaContabil); });

    EXPECT_EQ(script.shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 0);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
    EXPECT_EQ(chamadas(), (QStringList {QStringLiteral("grava"), QStringLiteral("zera")}));
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 1);
    EXPECT_TRUE(uitest::messages().shown().empty());
}

TEST_F(ErroDialogoTest, FailingRecordStepRunsNothingElse)
{
    registraInconsistencia(1, 46000, 10, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("x"));
    trocaRotina(QStringLiteral("KEVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"),
                QStringLiteral("SELECT gw_raise(20555, 'gravação recusada')"));
    uitest::ModalScript script;

    try {
        F_Erro->Translate(nullptr, db::DatabaseError(20100, kFalhaContabil));
        ADD_FAILURE() << "the failure of the record step must go on";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-20555: gravação recusada"));
    }
    EXPECT_TRUE(chamadas().isEmpty());
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 1);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);

    // Through the application: the platform's display shows it and the
    // module goes on.
    ui::guard(nullptr, [] { throw db::DatabaseError(20100, kFalhaContabil); });
    ASSERT_EQ(uitest::messages().count(), 1);
    EXPECT_EQ(uitest::messages().last().request.text, QStringLiteral("ORA-20555: gravação recusada."));
    EXPECT_EQ(uitest::messages().last().request.icon, ui::MessageIcon::Error);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
}

TEST_F(ErroDialogoTest, FailingListStepStillCleansUpAndGoesOn)
{
    registraInconsistencia(1, 46000, 10, QStringLiteral("NF"), QStringLiteral("1"), QStringLiteral("x"));
    // The list's creation reads the session's company: make that fail.
    trocaRotina(QStringLiteral("KEVRA.PKG_KEVRA.GET_EMPRESA"), QStringLiteral("SELECT gw_raise(20777, 'sessão perdida')"));
    uitest::ModalScript script;

    try {
        F_Erro->Translate(nullptr, db::DatabaseError(20100, kFalhaContabil));
        ADD_FAILURE() << "the failure of the list must go on";
    } catch (const db::DatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ORA-20777: sessão perdida"));
    }
    EXPECT_EQ(chamadas(), (QStringList {QStringLiteral("grava"), QStringLiteral("zera")}));
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_contabilizacao")), 0);
    EXPECT_EQ(contagem(QStringLiteral("kevra_fis.inconsistencia_pendente")), 0);
    EXPECT_EQ(F_ProcessarContabilizacaoInconsistencia, nullptr);
    uitest::processEvents();
    for (QWidget *janela : QApplication::topLevelWidgets())
        EXPECT_NE(janela->objectName(), QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
}

TEST_F(ErroDialogoTest, FailingMessageLookupGoesToTheDefaultDisplay)
{
    m_db->exec(QStringLiteral("DELETE FROM GW_ROUTINE WHERE NAME = 'KEVRA.PKG_ERRO.MENSAGEM_ERRO'"));
    uitest::ModalScript script;

    EXPECT_THROW(F_Erro->Translate(nullptr, core::Exception(QStringLiteral("Primeira falha"))), core::Exception);
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("Primeira falha"));

    const bool ok = ui::guard(nullptr, [] { throw core::Exception(QStringLiteral("Segunda falha")); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("Segunda falha"));
    ASSERT_EQ(uitest::messages().count(), 1);
    EXPECT_EQ(uitest::messages().last().request.icon, ui::MessageIcon::Error);
    EXPECT_TRUE(uitest::messages().last().request.text.startsWith(QStringLiteral("ORA-")));
}

TEST_F(ErroDialogoTest, LostConnectionGoesToTheDefaultDisplay)
{
    uitest::ModalScript script;
    m_db->database().setHandle(nullptr);
    m_db->database().setParams({QStringLiteral("SERVER NAME=") + m_db->path() + QStringLiteral(".ausente"),
                                QStringLiteral("USER NAME=TESTE"), QStringLiteral("PASSWORD=senha")});

    ui::guard(nullptr, [] { throw core::Exception(QStringLiteral("Falha sem conexão")); });

    EXPECT_EQ(script.shownCount(QStringLiteral("F_Erro")), 0);
    EXPECT_EQ(uitest::messages().count(), 1);
    m_db->database().setHandle(m_db->handle());
}

TEST_F(ErroDialogoTest, SecretsNeverReachTheDialogNorTheClipboard)
{
    const QString senhaPapel = QStringLiteral("ROLEPASSWORD0123456789ABCDEFG");
    const QString senhaLogin = QStringLiteral("Segredo-Do-Login-42");
    ASSERT_TRUE(core::isValidRolePassword(senhaPapel));
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("modulo.ini"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Papel]\nKEVRA_USER=%1\n").arg(senhaPapel).toUtf8());
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    qputenv("KEVRA_MODULE_SETTINGS", arquivo.toUtf8());
    m_db->database().setParams({QStringLiteral("USER NAME=TESTE"), QStringLiteral("PASSWORD=") + senhaLogin});
    // A routine that puts what it was given into its error, as a careless
    // one may.
    db::createRoutine(m_db->handle(), QStringLiteral("KEVRA.TESTE_ATIVA"), QStringLiteral("PROCEDURE"),
                      {QStringLiteral("p_papel"), QStringLiteral("p_login")},
                      QStringLiteral("SELECT gw_raise(20001, 'papel ' || :p_papel || ' login ' || :p_login)"));

    uitest::ModalScript script;
    QString exibido;
    script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
        exibido = memo(dialogo);
        dialogo.click(QStringLiteral("Copiarinformaestcnicas1"));
        dialogo.press(Qt::Key_Return);
    });
    ui::guard(nullptr, [&] {
        db::TQuery query;
        query.setDatabaseName(QStringLiteral("Data_Base"));
        query.sql().add(QStringLiteral("BEGIN KEVRA.TESTE_ATIVA(:papel, :login); END;"));
        query.paramByName(QStringLiteral("papel")).setAsString(senhaPapel);
        query.paramByName(QStringLiteral("login")).setAsString(senhaLogin);
        query.execSQL();
    });
    qunsetenv("KEVRA_MODULE_SETTINGS");

    ASSERT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1);
    const QString copiado = uitest::clipboard().text();
    for (const QString &texto : {exibido, copiado, F_Erro->sMensagemTecnica}) {
        EXPECT_FALSE(texto.contains(senhaPapel)) << texto.toStdString();
        EXPECT_FALSE(texto.contains(senhaLogin)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("papel ******** login ********"))) << texto.toStdString();
    }
}

struct CasoSegredo
{
    const char *nome;
    const char *senha;    // the connection's PASSWORD
    const char *tecnica;  // the text of the failure (ORA-20001: ...)
    const char *usuario;  // the server's text for the user (nullptr: the host's own)
    const char *exibido;  // the memo
    const char *sTecnica; // the technical text kept and copied
};

class ErroSegredoTest : public ErroFixture, public ::testing::WithParamInterface<CasoSegredo>
{
protected:
    QTemporaryDir pasta; // no module settings file
};

// Secrets are masked in the technical text and in the part of the user's text
// that repeats it; the server's own words stay as they came, and a secret too
// short to mean anything masks nothing.
TEST_P(ErroSegredoTest, OnlyTheTechnicalPartIsMasked)
{
    const CasoSegredo caso = GetParam();
    qunsetenv("KEVRA_MODULE_SETTINGS");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.path()));
    m_db->database().setParams(
        {QStringLiteral("USER NAME=TESTE"), QStringLiteral("PASSWORD=") + QString::fromUtf8(caso.senha)});
    if (caso.usuario)
        trocaRotina(QStringLiteral("KEVRA.PKG_ERRO.MENSAGEM_ERRO"),
                    QStringLiteral("SELECT CASE WHEN :texto IS NOT NULL THEN '%1' END").arg(QString::fromUtf8(caso.usuario)));
    uitest::ModalScript script;
    QString exibido;
    script.when(QStringLiteral("F_Erro"), [&](uitest::FormDriver &dialogo) {
        exibido = memo(dialogo);
        dialogo.click(QStringLiteral("Copiarinformaestcnicas1"));
        dialogo.press(Qt::Key_Return);
    });
    const QString tecnica = QString::fromUtf8(caso.tecnica);
    ui::guard(nullptr, [&] { throw db::DatabaseError(20001, tecnica); });
    qunsetenv("XDG_CONFIG_HOME");

    ASSERT_EQ(script.shownCount(QStringLiteral("F_Erro")), 1);
    EXPECT_EQ(exibido, QString::fromUtf8(caso.exibido));
    EXPECT_EQ(F_Erro->sMensagemTecnica, QString::fromUtf8(caso.sTecnica));
    // The clipboard: the memo as shown, the technical text masked.
    EXPECT_EQ(uitest::clipboard().text(), kCabecalhoExibida + QStringLiteral("\r\n") + QString::fromUtf8(caso.exibido).replace(QLatin1Char('\n'), QStringLiteral("\r\n")) + QStringLiteral("\r\n\r\n\r\n") + kCabecalhoTecnica + QStringLiteral("\r\n") + QString::fromUtf8(caso.sTecnica) + QStringLiteral("\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Segredos, ErroSegredoTest,
    ::testing::Values(
        CasoSegredo {"OneLetterPassword", "u", "Falha de teste", "Tabela ou visão inexistente no banco de dados.",
                     "Tabela ou visão inexistente no banco de dados.", "ORA-20001: Falha de teste"},
        CasoSegredo {"ThreeLetterPasswordInTheTechnicalText", "abc", "papel abc", nullptr, "papel abc",
                     "ORA-20001: papel abc"},
        CasoSegredo {"PasswordThatIsAWordOfTheUserText", "Tabela", "Falha de teste",
                     "Tabela ou visão inexistente no banco de dados.", "Tabela ou visão inexistente no banco de dados.",
                     "ORA-20001: Falha de teste"},
        CasoSegredo {"PasswordEchoedByTheServer", "Segredo42", "login Segredo42", nullptr, "login ********",
                     "ORA-20001: login ********"},
        CasoSegredo {"PasswordInTheTechnicalLineOnly", "Tabela", "Tabela KEVRA.X",
                     "Tabela inexistente.' || char(10) || 'Tabela KEVRA.X",
                     "Tabela inexistente.\n******** KEVRA.X", "ORA-20001: ******** KEVRA.X"}),
    [](const ::testing::TestParamInfo<CasoSegredo> &info) { return std::string(info.param.nome); });

TEST_F(ErroDialogoTest, DialogKeepsItsDesign)
{
    EXPECT_EQ(F_Erro->clientSize(), QSize(479, 208));
    EXPECT_EQ(F_Erro->borderStyle(), ui::Form::BorderStyle::None);
    EXPECT_TRUE(F_Erro->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(F_Erro->caption(), QStringLiteral("Mensagem"));
    EXPECT_EQ(F_Erro->Image1->geometry(), QRect(0, 0, 479, 208));
    EXPECT_EQ(F_Erro->Image2->geometry(), QRect(164, 14, 53, 57));
    EXPECT_EQ(F_Erro->Memo1->geometry(), QRect(159, 71, 305, 90));
    EXPECT_TRUE(F_Erro->Memo1->isReadOnly());
    EXPECT_EQ(F_Erro->SpeedButton1->geometry(), QRect(270, 169, 100, 25));
    EXPECT_EQ(F_Erro->SpeedButton1->caption(), QStringLiteral("&OK"));
    const QList<ui::MenuItem *> itens = F_Erro->PopupMenu1->items();
    ASSERT_EQ(itens.size(), 2);
    EXPECT_EQ(itens[0]->caption(), QStringLiteral("Copiar informações técnicas"));
    EXPECT_EQ(itens[1]->caption(), QStringLiteral("Fechar"));
    // The menu shows the key as Enter, as the shortcut is known.
    EXPECT_EQ(itens[1]->shortcut().toString(QKeySequence::NativeText), QStringLiteral("Enter"));
    EXPECT_EQ(itens[1]->shortCut(), QKeySequence(Qt::Key_Enter));
    EXPECT_FALSE(F_Erro->Image1->picture().isNull());
    EXPECT_FALSE(F_Erro->Image2->picture().isNull());

    F_Erro->PopupMenu1->popup(QPoint(20, 20));
    uitest::processEvents();
    EXPECT_TRUE(uitest::saveScreenshot(F_Erro->PopupMenu1, pastaImagens() + QStringLiteral("/erro_menu.png")));
    F_Erro->PopupMenu1->hide();
}

/*
 * Runs the module's life cycle over one heap-allocated state: load, handle adoption, report,
 * release, unload. carrega() records a failure instead of throwing, and estadoPronto() raises that
 * record when sincroniza(), exibeSumarioInventarioFisico() or libera() is called. Forms and the
 * data module are reached through global variables, emptied as their objects go away. After
 * libera() those three calls are refused, and only descarrega() is left to end the application
 * objects.
 */
#include "Modulo.h"

#include "FormularioSumario.h"
#include "PesquisasGlobais.h"
#include "U_Datamodule_Library.h"
#include "U_Erro.h"
#include "U_KEVRA.h"
#include "U_RSumarioInventarioFisico.h"

#include "core/errors.h"
#include "core/formatsettings.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/services.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace modulo {

namespace {

constexpr double kDiferencaMaximaRelogio = 0.125;

const char kTituloAplicacao[] = "Sumário de Inventário";

// What the module made at load. Plain pointers: the state goes away in
// descarrega(), not with the library's static objects.
struct Estado
{
    // QApplication refers to argc and argv for its whole life, so they are kept here and must
    // outlast qtApp.
    int argc = 1;
    char nomePrograma[20] = "sumario_inventario";
    char *argv[2] = {nomePrograma, nullptr};

    QApplication *qtApp = nullptr; // only when the process had none
    ui::Application *app = nullptr;
    // A window without a parent; if something else destroys it, this turns null and the delete in
    // descarrega() does nothing.
    QPointer<QWidget> janelaAplicacao;
    QString falhaCarga;
    bool liberado = false;
};

Estado *g_estado = nullptr;

Estado &estadoPronto()
{
    if (!g_estado)
        throw core::Exception(QStringLiteral("O módulo não foi carregado."));
    if (!g_estado->falhaCarga.isEmpty())
        throw core::Exception(g_estado->falhaCarga);
    if (g_estado->liberado)
        throw core::Exception(QStringLiteral("O módulo já foi liberado (LibExit)."));
    return *g_estado;
}

template<typename T>
void liberaFormulario(T *&variavel)
{
    T *form = variavel;
    variavel = nullptr;
    if (form)
        form->free();
}

} // namespace

void carrega() noexcept
{
    g_estado = new Estado;
    try {
        // A process can hold just one Qt application. One that exists is reused and qtApp stays
        // null, so descarrega() never deletes the host's.
        QCoreApplication *existente = QCoreApplication::instance();
        if (!existente) {
            g_estado->qtApp = new ui::GuardedApplication(g_estado->argc, g_estado->argv);
        } else if (!qobject_cast<QApplication *>(existente)) {
            throw core::Exception(QStringLiteral("O programa que carregou o módulo tem uma aplicação Qt sem janelas; "
                                                 "o módulo precisa de QApplication."));
        }
        g_estado->app = new ui::Application(nullptr);
        g_estado->app->setTitle(QString::fromUtf8(kTituloAplicacao));

        const PesquisaGlobalSlot *pesquisas = pesquisasGlobais();
        for (int i = 0; i < kQuantidadePesquisasGlobais; ++i)
            pesquisas[i].cria(*g_estado->app);
        g_estado->app->createForm(F_Erro);
        // Needs the application made above: it is the owner, and the constructor may report a
        // translation failure through ui::Application::instance().
        DataModule_Library = new TDataModule_Library(g_estado->app);

        core::formatSettings().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    } catch (const std::exception &e) {
        g_estado->falhaCarga = ui::exceptionMessage(e);
    } catch (...) {
        g_estado->falhaCarga = QStringLiteral("Falha desconhecida ao carregar o módulo.");
    }
}

void descarrega() noexcept
{
    if (!g_estado)
        return;
    delete g_estado->janelaAplicacao.data();
    // Forms and the data module still alive (a modeless report form, or
    // everything when the host skipped LibExit) end with the application.
    delete g_estado->app;
    F_Erro = nullptr;
    DataModule_Library = nullptr;
    F_RSumarioInventarioFisico = nullptr;
    // After the widgets, which must not outlive the QApplication, and before the state that holds
    // its argv.
    delete g_estado->qtApp;
    delete g_estado;
    g_estado = nullptr;
}

void sincroniza(db::Handle handle)
{
    Estado &estado = estadoPronto();

    if (!estado.janelaAplicacao) {
        estado.janelaAplicacao = new QWidget(nullptr, Qt::Window);
        estado.janelaAplicacao->setObjectName(QStringLiteral("JanelaAplicacao"));
        estado.janelaAplicacao->setWindowTitle(estado.app->title());
        estado.janelaAplicacao->setAttribute(Qt::WA_DontShowOnScreen);
    }

    estado.app->setOnException(F_Erro, &TF_Erro::Translate);

    DataModule_Library->AdotaSessaoHost(handle);
}

bool relogioDivergente(core::DateTime local, core::DateTime servidor)
{
    // With the server at 10.5 the accepted range is 10.375 to 10.625, both ends included; a local
    // 10.63 diverges.
    return local < servidor - kDiferencaMaximaRelogio || local > servidor + kDiferencaMaximaRelogio;
}

void exibeSumarioInventarioFisico(bool modal)
{
    Estado &estado = estadoPronto();
    // Raised before the form exists, so a refused settings file leaves nothing to free.
    DataModule_Library->VerificaConfiguracao();

    ui::Form *form = CriaFormularioSumario(*estado.app);
    try {
        const core::DateTime servidor = DataServidor();
        const core::DateTime local = core::now();
        if (!modal) {
            // Stays open beside the host's windows; closing hides it.
            form->show();
            form->raise();
            form->activateWindow();
            return;
        }
        // In the modal case the warning takes the place of the report: the form is freed below
        // without being shown.
        if (relogioDivergente(local, servidor))
            ui::messageBox(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                           QStringLiteral(".:: Advertência ::."), ui::MessageIcon::Warning, ui::mbOK);
        else
            form->showModal();
    } catch (...) {
        liberaFormulario(F_RSumarioInventarioFisico);
        throw;
    }
    liberaFormulario(F_RSumarioInventarioFisico);
}

void libera()
{
    Estado &estado = estadoPronto();

    const PesquisaGlobalSlot *pesquisas = pesquisasGlobais();
    for (int i = 0; i < kQuantidadePesquisasGlobais; ++i)
        pesquisas[i].libera();

    // The handler belongs to F_Erro: it goes with it.
    estado.app->OnException = nullptr;
    TF_Erro *erro = F_Erro;
    F_Erro = nullptr;
    if (erro)
        erro->free();

    // Drops an adopted handle without closing it.
    TDataModule_Library *dataModule = DataModule_Library;
    // Emptied before the delete; as a QObject the data module also leaves its owner's children, so
    // deleting the application later does not reach it again.
    DataModule_Library = nullptr;
    delete dataModule;

    // Set last: if a step above throws, libera() can be called again, and the variables already
    // emptied are skipped.
    estado.liberado = true;
}

} // namespace modulo

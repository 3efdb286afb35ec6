#include "FormularioSumario.h"

#include "U_Datamodule_Library.h"
#include "U_RSumarioInventarioFisico.h"

#include "ui/application.h"

ui::Form *CriaFormularioSumario(ui::Application &app)
{
    // A report option the settings give wrongly stops here, before a screen
    // exists that would print without it.
    const sumario::Opcoes opcoes = DataModule_Library ? DataModule_Library->configuracao().opcoesRelatorio() : sumario::Opcoes();
    TF_RSumarioInventarioFisico *form = app.createForm(F_RSumarioInventarioFisico);
    if (DataModule_Library && !DataModule_Library->configuracao().nomeFabricante().isEmpty())
        form->setNomeFabricante(DataModule_Library->configuracao().nomeFabricante());
    if (opcoes.algumaAtiva())
        form->setOpcoes(opcoes);
    return form;
}

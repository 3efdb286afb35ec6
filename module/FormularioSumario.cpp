#include "FormularioSumario.h"

#include "U_Datamodule_Library.h"
#include "U_RSumarioInventarioFisico.h"

#include "ui/application.h"

ui::Form *CriaFormularioSumario(ui::Application &app)
{
    TF_RSumarioInventarioFisico *form = app.createForm(F_RSumarioInventarioFisico);
    if (DataModule_Library && !DataModule_Library->configuracao().nomeFabricante().isEmpty())
        form->setNomeFabricante(DataModule_Library->configuracao().nomeFabricante());
    return form;
}

#include "FormularioSumario.h"

#include "U_RSumarioInventarioFisico.h"

#include "ui/application.h"

ui::Form *CriaFormularioSumario(ui::Application &app)
{
    return app.createForm(F_RSumarioInventarioFisico);
}

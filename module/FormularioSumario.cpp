#include "FormularioSumario.h"

#include "ui/application.h"
#include "ui/form.h"

// Stands in for TF_RSumarioInventarioFisico (reports/) until that form
// exists: an empty form with its name and caption.

ui::Form *F_RSumarioInventarioFisico = nullptr;

namespace {

class FormularioProvisorio : public ui::Form
{
public:
    explicit FormularioProvisorio(QWidget *owner)
        : ui::Form(owner)
    {
        setObjectName(QStringLiteral("F_RSumarioInventarioFisico"));
        setCaption(QStringLiteral("Relatório - Sumário de Inventário"));
        setPosition(Position::ScreenCenter);
        setClientSize(420, 160);
    }
};

} // namespace

ui::Form *CriaFormularioSumario(ui::Application &app)
{
    FormularioProvisorio *form = nullptr;
    app.createForm(form);
    F_RSumarioInventarioFisico = form;
    return form;
}

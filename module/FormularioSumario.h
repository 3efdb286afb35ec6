#pragma once

namespace ui {
class Application;
class Form;
} // namespace ui

// Creates a new physical inventory summary form, owned by the module's
// application object, into F_RSumarioInventarioFisico; returns it.
ui::Form *CriaFormularioSumario(ui::Application &app);

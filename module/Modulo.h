#pragma once

#include "core/datetime.h"
#include "db/session.h"

// What the module does at load, in its three entry points and at unload.
// Failures of the entry points go on to the host.
namespace modulo {

// Load: the Qt application when the process has none, the module's own
// application object, the shared objects in their order, the short date
// format. Never throws: a failure is kept and raised by the entry points.
void carrega() noexcept;
// Unload: the module's application object (with any modeless report form
// still open) and the Qt application if the module made it.
void descarrega() noexcept;

// DBSync.
void sincroniza(db::Handle handle);
// Ex_F_RSumarioInventarioFisico.
void exibeSumarioInventarioFisico(bool modal);
// LibExit.
void libera();

// Whether the local clock is more than 0.125 day (3 hours) before or after
// the server's; exactly 0.125 day apart is still in agreement.
bool relogioDivergente(core::DateTime local, core::DateTime servidor);

} // namespace modulo

/*
 * Pairs the creation and the release of each shared lookup dialog in one constant table, so load
 * and release walk the same list in the same order.
 */
#include "PesquisasGlobais.h"

#include "lookup/C_PesquisaGlobal.h"
#include "lookup/C_PesquisaGlobal2.h"
#include "lookup/C_PesquisaGlobal5.h"
#include "lookup/C_PesquisaGlobal5Report.h"
#include "ui/application.h"

namespace {

// The variable is emptied before its dialog is freed.
template<typename T>
void libera(T *&variavel)
{
    T *form = variavel;
    variavel = nullptr;
    if (form)
        form->free();
}

// The count in the header must match: an extra entry would not compile, while a missing one would
// leave null function pointers for the loops in Modulo.cpp to call.
const PesquisaGlobalSlot kSlots[kQuantidadePesquisasGlobais] = {
    {"F_PesquisaGlobal", [](ui::Application &app) { app.createForm(F_PesquisaGlobal); },
     [] { libera(F_PesquisaGlobal); }},
    {"F_PesquisaGlobal2", [](ui::Application &app) { app.createForm(F_PesquisaGlobal2); },
     [] { libera(F_PesquisaGlobal2); }},
    {"F_PesquisaGlobal5", [](ui::Application &app) { app.createForm(F_PesquisaGlobal5); },
     [] { libera(F_PesquisaGlobal5); }},
    {"F_PesquisaGlobal5Report", [](ui::Application &app) { app.createForm(F_PesquisaGlobal5Report); },
     [] { libera(F_PesquisaGlobal5Report); }},
};

} // namespace

const PesquisaGlobalSlot *pesquisasGlobais()
{
    return kSlots;
}

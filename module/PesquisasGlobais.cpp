#include "PesquisasGlobais.h"

#include "ui/application.h"

// The dialogs themselves live in lookup/. Until a dialog class exists its
// slot creates nothing; fill a slot as
//   cria:   app.createForm(F_PesquisaGlobal);
//   libera: auto *form = F_PesquisaGlobal; F_PesquisaGlobal = nullptr; if (form) form->free();

namespace {

void nada(ui::Application &) {}
void nadaLibera() {}

const PesquisaGlobalSlot kSlots[kQuantidadePesquisasGlobais] = {
    {"F_PesquisaGlobal", nada, nadaLibera},
    {"F_PesquisaGlobal2", nada, nadaLibera},
    {"F_PesquisaGlobal5", nada, nadaLibera},
    {"F_PesquisaGlobal5Report", nada, nadaLibera},
};

} // namespace

const PesquisaGlobalSlot *pesquisasGlobais()
{
    return kSlots;
}

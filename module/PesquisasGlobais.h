#pragma once

namespace ui {
class Application;
}

// The shared lookup dialogs of the module, created hidden at load before
// F_Erro and freed by LibExit in the same order: F_PesquisaGlobal,
// F_PesquisaGlobal2, F_PesquisaGlobal5, F_PesquisaGlobal5Report. Each slot
// creates its dialog into its form variable and frees it with the variable
// emptied first.
struct PesquisaGlobalSlot
{
    const char *nome;
    void (*cria)(ui::Application &app);
    void (*libera)();
};

// The four slots, in order of creation.
const PesquisaGlobalSlot *pesquisasGlobais();
constexpr int kQuantidadePesquisasGlobais = 4;

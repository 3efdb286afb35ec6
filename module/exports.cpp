// The library's exported entry points and its load and unload steps.
#include "sumario_inventario.h"

#include "Modulo.h"

#define KEVRA_ENTRY_POINT __attribute__((visibility("default")))

extern "C" {

KEVRA_ENTRY_POINT void DBSync(void *, struct kevra_db_handle *handle, void *)
{
    modulo::sincroniza(handle);
}

KEVRA_ENTRY_POINT void Ex_F_RSumarioInventarioFisico(void *, unsigned char Modal)
{
    modulo::exibeSumarioInventarioFisico(Modal != 0);
}

KEVRA_ENTRY_POINT void LibExit(void)
{
    modulo::libera();
}

} // extern "C"

// The load-time steps run before dlopen returns; unloading ends what the
// module made for itself.
__attribute__((constructor)) static void carregaModulo()
{
    modulo::carrega();
}

__attribute__((destructor)) static void descarregaModulo()
{
    modulo::descarrega();
}

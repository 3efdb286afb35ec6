// Built with the include path of each platform library: none of the system's
// units nor the host may be reachable from there.

#if __has_include("lookup/ComandoMarcado.h") || __has_include("ComandoMarcado.h")
#error "a platform library reaches the lookup unit's headers"
#endif
#if __has_include("forms/C_Print_Form5.h") || __has_include("C_Print_Form5.h")
#error "a platform library reaches the forms unit's headers"
#endif
#if __has_include("module/Modulo.h") || __has_include("Modulo.h") || __has_include("module/sumario_inventario.h")
#error "a platform library reaches the module's headers"
#endif
#if __has_include("reports/U_RSumarioInventarioFisico.h") || __has_include("U_RSumarioInventarioFisico.h")
#error "a platform library reaches the reports unit's headers"
#endif
#if __has_include("host/hostdatabase.h") || __has_include("hostdatabase.h")
#error "a platform library reaches the host's headers"
#endif
#if __has_include("platform/core/errors.h")
#error "a platform library has the repository root on its include path"
#endif

int kevraLayeringCheck()
{
    return 0;
}

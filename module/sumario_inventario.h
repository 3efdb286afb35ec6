#pragma once

// The entry points of libsumario_inventario.so, as a host calls them.
//
// Host contract: load the library (the load-time steps run before dlopen
// returns); DBSync with the host's open database handle (again whenever the
// host likes); Ex_F_RSumarioInventarioFisico any number of times; LibExit
// once, then unload. Nothing may be called after LibExit. Failures leave the
// entry points as C++ exceptions (core::Exception and its kinds); their text
// may point into the module's memory, so a host copies it (what()) before it
// unloads the module.

struct kevra_db_handle;

#ifdef __cplusplus
extern "C" {
#endif

// reserved1, reserved2: ignored. handle: opened in the default database session.
void DBSync(void *reserved1, struct kevra_db_handle *handle, void *reserved2);
// reserved: ignored. Modal: nonzero shows the form modally after the clock check.
void Ex_F_RSumarioInventarioFisico(void *reserved, unsigned char Modal);
void LibExit(void);

typedef void (*DBSyncFunction)(void *, struct kevra_db_handle *, void *);
typedef void (*ExFRSumarioInventarioFisicoFunction)(void *, unsigned char);
typedef void (*LibExitFunction)(void);

#ifdef __cplusplus
}
#endif

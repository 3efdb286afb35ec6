// Entry points of the module.
extern "C" {
__attribute__((visibility("default"))) void DBSync(void *, void *, void *) {}
__attribute__((visibility("default"))) void Ex_F_RSumarioInventarioFisico(void *, unsigned char) {}
__attribute__((visibility("default"))) void LibExit() {}
}

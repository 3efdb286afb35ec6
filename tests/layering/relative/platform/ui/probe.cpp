// planted breach: a relative include from the forms platform to a system unit
#include "../../lookup/ComandoMarcado.h"

int probe();

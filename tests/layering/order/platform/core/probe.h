// planted breach: core reaches the database layer
#include "db/session.h"

int probe();

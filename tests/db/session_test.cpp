#include "db_fixture.h"

// planted breach: the database layer reaches the report engine
#include <report/report.h>

int probe();

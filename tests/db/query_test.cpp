#include "db_fixture.h"
TEST(QueryPlaceholder, Builds) { SUCCEED(); }

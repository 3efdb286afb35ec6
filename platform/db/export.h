#pragma once

#if defined(KEVRA_DB_BUILD)
#define KEVRA_DB_EXPORT __attribute__((visibility("default")))
#else
#define KEVRA_DB_EXPORT __attribute__((visibility("default")))
#endif

#pragma once

#if defined(KEVRA_CORE_BUILD)
#define KEVRA_CORE_EXPORT __attribute__((visibility("default")))
#else
#define KEVRA_CORE_EXPORT __attribute__((visibility("default")))
#endif

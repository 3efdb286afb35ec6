#pragma once

#include <ctime>

namespace testenv {

// Processor time of this process so far, in milliseconds: what the
// benchmarks compare, since elapsed time is noisy on a shared machine.
inline double processCpuMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

} // namespace testenv

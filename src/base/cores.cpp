#include "base/cores.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace mevrada {

int UsableCores()
{
    // sched_getaffinity gives the mask that `taskset` and cgroup cpusets set.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    int cores = 0;
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(cores, 1);
}

} // namespace mevrada

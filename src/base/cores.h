#pragma once
// How many cores this process may use.

namespace mevrada {

// The cores this process may run on: its CPU affinity (a container or `taskset` may allow
// fewer than the machine has; std::thread::hardware_concurrency counts the machine's), at
// least 1.
int UsableCores();

} // namespace mevrada

#pragma once

namespace zp {

// The processors this process may run on (taskset, cgroups' cpusets), not all the machine has;
// at least 1.
int usableProcessors();

} // namespace zp

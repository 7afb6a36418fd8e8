#include "platform/core/Processors.h"

#include "platform/core/ThreadTestSeam.h"

#include <algorithm>
#include <atomic>
#include <sched.h>
#include <thread>

namespace zp {

namespace {
std::atomic<int> givenProcessors{0};
}

namespace test_seam {
void setUsableProcessors(int processors) {
    givenProcessors = std::max(0, processors);
}
} // namespace test_seam

int usableProcessors() {
    if (const int given = givenProcessors.load(); given > 0)
        return given;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace zp

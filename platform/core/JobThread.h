#pragma once

#include <functional>

#include <pthread.h>

namespace zp {

// One thread of JobThreads, started on a stack of StackBytes rather than the system's default
// (8 MiB each, which only a limit on the address space notices). Starting fails with a
// std::system_error (resource_unavailable_try_again) when the system refuses a thread (a limit
// on the process's threads) or when the address space left (RLIMIT_AS) would not hold one more
// thread's stack, allocator heap and working memory beside what this process already maps and
// what its own thread still needs: a report that fits on one thread then runs on fewer threads
// instead of running out of memory on many. The destructor joins the thread.
class JobThread final {
public:
    // Drawing text (font matching, shaping) and compressing pages, with room to spare.
    static constexpr std::size_t StackBytes =
#if defined(__SANITIZE_ADDRESS__)
        8u << 20; // the sanitizer's redzones make every frame larger
#else
        2u << 20;
#endif

    explicit JobThread(std::function<void()> body);
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // Whether one more thread fits in an address space of limit bytes of which mapped are in use,
    // beside the threads already running.
    static bool fitsAddressSpace(unsigned long long limit, unsigned long long mapped, int running);

private:
    pthread_t thread_{};
};

} // namespace zp

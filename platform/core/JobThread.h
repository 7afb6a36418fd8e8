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
// instead of running out of memory on many. The destructor joins the thread, unless it was
// started detached (then it ends on its own, and what it uses must be its own).
class JobThread final {
public:
    enum class Ending { Joined, Detached };

    // Drawing text (font matching, shaping) and compressing pages, with room to spare.
    static constexpr std::size_t StackBytes =
#if defined(__SANITIZE_ADDRESS__)
        8u << 20; // the sanitizer's redzones make every frame larger
#else
        2u << 20;
#endif

    // What each thread may reserve of the address space: its stack, a heap of the allocator's
    // own (glibc gives each new thread an arena that reserves 64 MiB on a 64-bit system, and maps
    // twice that for a moment to align it), and what its runner builds (faces, a page's drawing).
    static constexpr unsigned long long PerThreadBytes = StackBytes + (64ull << 20) + (16ull << 20);
    // Left to the thread that starts them: the file's end (the fonts' subsets), another page,
    // and the moment a new arena maps twice what it keeps.
    static constexpr unsigned long long ReservedBytes = 96ull << 20;

    explicit JobThread(std::function<void()> body, Ending ending = Ending::Joined);
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // How many of wanted more threads the address space left holds now: all without a limit.
    static int startable(int wanted);

    // Whether one more thread fits in an address space of limit bytes of which mapped are in use,
    // beside the threads running, started when mappedAtFirstThread were.
    static bool fitsAddressSpace(unsigned long long limit, unsigned long long mapped,
                                 unsigned long long mappedAtFirstThread, int running);

private:
    pthread_t thread_{};
    Ending ending_;
};

} // namespace zp

#include "platform/core/JobThread.h"

#include "platform/core/ThreadTestSeam.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <system_error>
#include <unistd.h>

namespace zp {

namespace {

std::atomic<int> running{0};
std::atomic<int> startsAllowed{-1};

// Bytes this process maps now (its virtual size), 0 when /proc cannot tell. Read without
// allocating: it is asked when memory may be short.
unsigned long long mappedBytes() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[96] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    const unsigned long long pages = std::strtoull(text, nullptr, 10);
    return pages * static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
}

// What the process mapped when the first of the threads running started.
std::atomic<unsigned long long> mappedBeforeThreads{0};

// The address space this process may map (RLIMIT_AS); 0 without a limit.
unsigned long long addressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return limit.rlim_cur;
}

bool addressSpaceHoldsAnother() {
    if (running.load() == 0)
        mappedBeforeThreads = mappedBytes();
    return JobThread::startable(1) == 1;
}

bool seamAllows() {
    int allowed = startsAllowed.load();
    while (allowed >= 0) {
        if (allowed == 0)
            return false;
        if (startsAllowed.compare_exchange_weak(allowed, allowed - 1))
            return true;
    }
    return true;
}

[[noreturn]] void refuse(int error) {
    throw std::system_error(error, std::generic_category(), "a thread cannot be started");
}

void* runBody(void* body) {
    {
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(body));
        (*owned)();
    }
    --running;
    return nullptr;
}

} // namespace

namespace test_seam {
void refuseThreadStartsAfter(int starts) {
    startsAllowed = starts;
}
} // namespace test_seam

bool JobThread::fitsAddressSpace(unsigned long long limit, unsigned long long mapped,
                                 unsigned long long mappedAtFirstThread, int runningThreads) {
    // The threads running may not have reserved their own yet: they count at least as much as
    // they may reserve.
    const unsigned long long inUse = std::max(
        mapped, mappedAtFirstThread + static_cast<unsigned long long>(runningThreads) * PerThreadBytes);
    return inUse + PerThreadBytes + ReservedBytes <= limit;
}

int JobThread::startable(int wanted) {
    const unsigned long long limit = addressSpaceLimit();
    if (limit == 0 || wanted <= 0)
        return std::max(wanted, 0);
    const unsigned long long mapped = mappedBytes();
    const int runningNow = running.load();
    const unsigned long long before = runningNow == 0 ? mapped : mappedBeforeThreads.load();
    int fits = 0;
    while (fits < wanted && fitsAddressSpace(limit, mapped, before, runningNow + fits))
        ++fits;
    return fits;
}

JobThread::JobThread(std::function<void()> body, Ending ending)
    : ending_(ending) {
    if (!seamAllows() || !addressSpaceHoldsAnother())
        refuse(EAGAIN);
    pthread_attr_t attributes;
    if (const int error = ::pthread_attr_init(&attributes))
        refuse(error);
    ::pthread_attr_setstacksize(&attributes, StackBytes);
    if (ending == Ending::Detached)
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    ++running; // before it can end
    const int error = ::pthread_create(&thread_, &attributes, runBody, owned.get());
    ::pthread_attr_destroy(&attributes);
    if (error) {
        --running;
        refuse(error);
    }
    owned.release(); // the thread's now
}

JobThread::~JobThread() {
    if (ending_ == Ending::Joined)
        ::pthread_join(thread_, nullptr);
}

} // namespace zp

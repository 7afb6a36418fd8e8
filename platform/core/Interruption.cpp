#include "platform/core/Interruption.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zp {

namespace {

constexpr int Caught[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> caughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler may only touch a lock-free atomic");
int wakePipe[2] = {-1, -1};

// Async-signal-safe only: an atomic exchange, write(), sigaction() and raise().
extern "C" void noteSignal(int signal) {
    const int saved = errno;
    if (caughtSignal.exchange(signal) != 0) {
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
    }
    if (wakePipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(wakePipe[1], &byte, 1); // full: already readable
    }
    errno = saved;
}

} // namespace

void Interruption::catchSignals() noexcept {
    if (wakePipe[0] < 0 && ::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : Caught)
        sigaddset(&action.sa_mask, s); // one handler at a time: the second signal sees the first
    // No SA_RESTART: a blocking call on the thread that took the signal returns at once.
    action.sa_flags = 0;
    for (const int s : Caught)
        ::sigaction(s, &action, nullptr);
}

int Interruption::caught() noexcept {
    return caughtSignal.load();
}

int Interruption::wakeDescriptor() noexcept {
    return wakePipe[0];
}

const char* Interruption::name(int signal) noexcept {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void Interruption::forgetForTesting() noexcept {
    caughtSignal.store(0);
    if (wakePipe[0] >= 0) {
        char drained[64];
        while (::read(wakePipe[0], drained, sizeof drained) > 0) {
        }
    }
}

} // namespace zp

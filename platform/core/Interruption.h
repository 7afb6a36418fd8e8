#pragma once

namespace zp {

// SIGINT, SIGTERM and SIGHUP as a request to stop, for a program that has files to remove and
// print jobs to cancel first. After catchSignals() each of them only notes itself (and wakes
// whoever polls wakeDescriptor()); the work asks caught() at its steps and stops there, the
// print server's job cancelled and its files removed, and the program then exits with
// exitStatus(). A second such signal while the first is pending takes the signal's default
// action at once: a user who insists is never kept waiting. A program that never calls
// catchSignals() is never interrupted: caught() stays 0.
class Interruption final {
public:
    // Installs the handlers; once in a process, before long work starts. Never throws: a
    // handler that cannot be installed leaves that signal's default action.
    static void catchSignals() noexcept;
    // The first signal caught, 0 while none was.
    static int caught() noexcept;
    // Readable once a signal was caught (never read from: it stays readable), -1 before
    // catchSignals(). For a wait in poll() that a signal on another thread must end.
    static int wakeDescriptor() noexcept;
    // "SIGINT", "SIGTERM" or "SIGHUP".
    static const char* name(int signal) noexcept;
    // What the shell reports for a program that a signal ended: 128 + the signal's number.
    static int exitStatus(int signal) noexcept { return 128 + signal; }

    // For tests that raise a signal in their own process: forgets the caught one.
    static void forgetForTesting() noexcept;
};

} // namespace zp

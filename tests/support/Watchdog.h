#pragma once

#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace zp::test {

// A check's own bound on a wait that a fault could make endless (a request that is never
// abandoned): once the time is up the rescue runs on the watchdog's thread, ending the wait (it
// wakes a stopped print server, say), and fired() tells the check, which then fails in seconds
// naming what it waited for instead of running into ctest's timeout.
class Watchdog final {
public:
    Watchdog(std::chrono::milliseconds limit, std::function<void()> rescue)
        : thread_([this, limit, rescue = std::move(rescue)] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!stop_.wait_for(lock, limit, [this] { return stopped_; })) {
                fired_ = true;
                rescue();
            }
        }) {}
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_; }

    // The rescue of a wait nothing can end from outside (threads that are never woken): the test
    // process ends, naming the check.
    static std::function<void()> endingTheTest(std::string check) {
        return [check = std::move(check)] {
            std::fprintf(stderr, "FAIL!  : watchdog: \"%s\" did not end in time\n", check.c_str());
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        };
    }

    // The same for the check under way, named by its function and data row.
    static std::function<void()> endingTheCurrentCheck() {
        const char* row = QTest::currentDataTag();
        return endingTheTest(std::string(QTest::currentTestFunction()) + " (" + (row ? row : "") + ")");
    }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool stopped_ = false;
    std::atomic<bool> fired_{false};
    std::thread thread_; // last: starts once the rest is set up
};

} // namespace zp::test

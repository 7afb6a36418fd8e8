#pragma once

#include "platform/core/JobThread.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace zp {

// Threads of their own that run the jobs handed to them, each job once, in the order given, on
// whichever thread takes it first. Each thread has its own runner (what it does with a job: its
// own working state), made by makeRunner on the thread that starts it (the submitting one, or
// the constructing one for Start::AllNow).
//
// A thread is woken, or started, only when more jobs wait than threads are awake (running a
// job, or about to look for one): each wake-up costs the submitting thread a system call, and
// an awake thread takes the next job as it finishes its own. So a job may wait for a busy thread
// rather than wake another, and the threads running stay few when the jobs come no faster than
// they are done, leaving the processors to whatever else runs; jobs must not wait for each
// other. With 0 threads every job runs where it is submitted and no thread is ever started.
//
// Threads that cannot be started (a limit on the process's threads or its address space, see
// JobThread) leave the jobs to those that did; with none started every job runs where it is
// submitted, as with 0 threads. What a job throws is kept in its
// entry (error); nothing passes to the thread. Jobs are submitted, and waited for, from one
// thread. The destructor stops the threads: jobs still queued are never run, jobs being run
// finish, and every thread is joined.
template <typename Job> class JobThreads final {
public:
    // A job handed over; its job and error are the caller's again once done.
    class Entry final {
    public:
        explicit Entry(Job j)
            : job(std::move(j)) {}
        Job job;
        std::exception_ptr error;

    private:
        friend class JobThreads;
        bool done_ = false;
    };
    using Handle = std::shared_ptr<Entry>;
    using Runner = std::function<void(Job&)>;

    // All threads at once, or each as the jobs first need it.
    enum class Start { AllNow, AsJobsCome };

    JobThreads(int threads, Start start, std::function<Runner()> makeRunner)
        : count_(threads > 0 ? std::size_t(threads) : 0)
        , makeRunner_(std::move(makeRunner)) {
        threads_.reserve(count_); // a thread started is always kept, to be joined
        if (count_ == 0 || start == Start::AsJobsCome)
            return;
        try {
            // Every runner is made before any thread starts: making one may touch what the
            // threads share.
            std::vector<Runner> runners;
            for (std::size_t i = 0; i < count_; ++i)
                runners.push_back(makeRunner_());
            awake_ = count_;
            for (Runner& runner : runners) {
                try {
                    threads_.push_back(std::make_unique<JobThread>(threadBody(runner)));
                } catch (const std::system_error&) {
                    // Out of threads: the ones started do the work, or this thread alone.
                    break;
                }
            }
            const std::lock_guard lock(mutex_);
            awake_ -= count_ - threads_.size();
            count_ = threads_.size();
            if (count_ == 0)
                inline_ = std::move(runners.front());
        } catch (...) {
            stop();
            throw;
        }
    }
    ~JobThreads() { stop(); }
    JobThreads(const JobThreads&) = delete;
    JobThreads& operator=(const JobThreads&) = delete;

    std::size_t threads() const { return count_; }

    Handle submit(Job job) {
        auto entry = std::make_shared<Entry>(std::move(job));
        if (count_ == 0) {
            if (!inline_)
                inline_ = makeRunner_();
            runJob(inline_, *entry);
            entry->done_ = true;
            return entry;
        }
        bool wake = false, start = false;
        {
            const std::lock_guard lock(mutex_);
            queue_.push_back(entry);
            if (queue_.size() > awake_) {
                if (awake_ < threads_.size())
                    wake = true;
                else
                    start = threads_.size() < count_;
                if (wake || start)
                    ++awake_;
                if (wake)
                    ++wakeUps_;
            }
        }
        if (wake)
            work_.notify_one();
        else if (start)
            startThread();
        return entry;
    }

    bool done(const Entry& entry) {
        const std::lock_guard lock(mutex_);
        return entry.done_;
    }
    void wait(const Entry& entry) {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return entry.done_; });
    }

private:
    // A thread runs a std::function, not a type of ours: a shared library exports the type
    // information of the thread's state, which must not name our types (hidden visibility does
    // not pass on to it).
    std::function<void()> threadBody(Runner runner) {
        return [this, runner = std::move(runner)]() mutable { run(runner); };
    }

    static void runJob(Runner& runner, Entry& entry) {
        try {
            runner(entry.job);
        } catch (...) {
            entry.error = std::current_exception();
        }
    }

    // Only the submitting thread adds threads, so threads_ and count_ change on that thread alone.
    // A thread that cannot start leaves its job to the threads there are, and no more are
    // started; with none, the job is taken back and run here, as every later one.
    void startThread() {
        std::exception_ptr failure; // of making the runner, which passes on as the job's would
        try {
            Runner runner = makeRunner_();
            try {
                threads_.push_back(std::make_unique<JobThread>(threadBody(runner))); // kept if refused
                return;
            } catch (const std::system_error&) {
                inline_ = std::move(runner);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        Handle own;
        bool wake = false;
        {
            const std::lock_guard lock(mutex_);
            --awake_;
            if (!failure)
                count_ = threads_.size();
            if (threads_.empty()) {
                own = std::move(queue_.back());
                queue_.pop_back();
            } else if (queue_.size() > awake_ && awake_ < threads_.size()) {
                ++awake_;
                ++wakeUps_;
                wake = true;
            }
        }
        if (wake)
            work_.notify_one();
        if (own) {
            if (failure)
                std::rethrow_exception(failure);
            runJob(inline_, *own);
            own->done_ = true;
        }
    }

    void run(Runner& runner) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (!stop_ && queue_.empty()) {
                --awake_;
                // Whoever wakes it counts it awake again, and counts the wake-up: one that comes
                // by itself is slept through, so the count of threads awake stays true.
                work_.wait(lock, [this] { return stop_ || wakeUps_ > 0; });
                if (stop_)
                    return;
                --wakeUps_;
            }
            if (stop_)
                return;
            const Handle entry = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            runJob(runner, *entry);
            lock.lock();
            entry->done_ = true;
            finished_.notify_all();
        }
    }

    void stop() {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        threads_.clear(); // joins each
    }

    std::size_t count_;
    std::function<Runner()> makeRunner_;
    Runner inline_;
    std::mutex mutex_;
    std::condition_variable work_, finished_;
    std::deque<Handle> queue_;
    std::vector<std::unique_ptr<JobThread>> threads_;
    std::size_t awake_ = 0;   // threads not waiting for work, or woken or started for it
    std::size_t wakeUps_ = 0; // threads woken and not up yet
    bool stop_ = false;
};

} // namespace zp

#pragma once

#include "platform/core/JobThreads.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <utility>

namespace zp {

// The one bounded in-order pipeline: jobs run on JobThreads, in any order and on any thread, and
// are taken back in the order they were given. submit queues a job, then takes (hands to take,
// in order) every job at the front that is done, and waits for the front only while more than
// perThread jobs a started thread (one at least) are held: memory stays that of a few jobs a
// thread however many come, and no thread waits for the one that takes them while there is
// room. drain takes every job left.
//
// A job that threw is taken by rethrowing what it threw, at its turn: take sees no job after it.
// What take throws passes out the same way, its job taken. The pipeline's threads are stopped
// and joined when it goes (jobs still queued never run). Used from one thread.
template <typename Job> class OrderedJobs final {
public:
    using Threads = JobThreads<Job>;

    OrderedJobs(int threads, typename Threads::Start start,
                std::function<typename Threads::Runner()> makeRunner, std::size_t perThread)
        : threads_(threads, start, std::move(makeRunner))
        , perThread_(perThread) {}

    // Of the threads that started: with fewer (a limit on threads or memory), fewer jobs are held.
    std::size_t threads() const { return threads_.threads(); }

    template <typename Take> void submit(Job job, Take&& take) {
        held_.push_back(threads_.submit(std::move(job)));
        const std::size_t room = perThread_ * std::max<std::size_t>(1, threads_.threads());
        while (!held_.empty() && (held_.size() > room || threads_.done(*held_.front())))
            takeFront(take);
    }

    template <typename Take> void drain(Take&& take) {
        while (!held_.empty())
            takeFront(take);
    }

private:
    template <typename Take> void takeFront(Take& take) {
        const typename Threads::Handle front = std::move(held_.front());
        held_.pop_front();
        threads_.wait(*front);
        if (front->error)
            std::rethrow_exception(front->error);
        take(front->job);
    }

    Threads threads_;
    std::size_t perThread_;
    std::deque<typename Threads::Handle> held_; // in the order given
};

} // namespace zp

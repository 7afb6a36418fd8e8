#pragma once

#include <functional>

namespace zp {

// How a printer waits for its print server (a queue's check before a document, the job's
// submission after it): requests that may take seconds on a stalled server. A program without a
// window runs them on its own thread; a window runs them elsewhere and answers its user
// meanwhile. The user may ask to cancel the report while a request is under way: the printer
// checks cancelRequested() once the request is back (and may check it within the request, on the
// request's thread).
class ServerWait {
public:
    virtual ~ServerWait() = default;

    // Runs request to its end and returns after it; what it throws is thrown here.
    virtual void wait(const std::function<void()>& request) = 0;
    virtual bool cancelRequested() const = 0;
};

} // namespace zp

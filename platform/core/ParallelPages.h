#pragma once

#include "platform/core/PageCanvas.h"

#include <cstdint>
#include <memory>

namespace zp {

// What a device offers whose pages can be drawn on several threads at once (see
// PageDevice::parallelPages): workers that each draw one page at a time on a thread of their own,
// and the placing of their pages, in page order, into the device's document. A page drawn by a
// worker and placed is the page the device would have drawn from the same calls, byte for byte.
//
// worker() and place() are called on the report's thread only; a worker is used by one thread at
// a time, and may be handed from the report's thread to another and back. Failures are
// zp::Failure; a failure in a worker's drawing may also show only when its page is placed, or at
// the device's next new page or finish, as the device would have told it drawing the page itself.
class ParallelPages {
public:
    // One page a worker drew, held until it is placed.
    class DrawnPage {
    public:
        virtual ~DrawnPage() = default;
    };

    // Draws and measures exactly as the device does.
    class Worker : public PageCanvas {
    public:
        // What was drawn since the last call, as one page for place(); the worker goes on with an
        // empty page.
        virtual std::unique_ptr<DrawnPage> takePage() = 0;
    };

    virtual ~ParallelPages() = default;

    // How many threads are best for drawing this many pages at once; 1 (or less): the device
    // draws them alone. A device weighs what a thread costs it to start (its own fonts, say)
    // against the pages it would draw.
    virtual int threads(std::int32_t pages) = 0;
    // A new worker. May open the device's document, as the first output does.
    virtual std::unique_ptr<Worker> worker() = 0;
    // Puts a page a worker of this device drew on the device's current page, which has nothing
    // drawn on it yet; the caller begins each page after the first with PageDevice::newPage as
    // always.
    virtual void place(std::unique_ptr<DrawnPage> page) = 0;
};

} // namespace zp

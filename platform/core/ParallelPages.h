#pragma once

#include "platform/core/PageRecord.h"
#include "platform/core/TextMeasure.h"

#include <cstdint>
#include <memory>

namespace zp {

// What a device offers whose pages can be made on several threads at once (see
// PageDevice::parallelPages): workers that each measure as the device does and make one page at a
// time, from its record, into the device's own form of a page, on a thread of their own; and the
// placing of those pages, in page order, into the device's document. A page made by a worker and
// placed is the page render would have added from the same record, byte for byte.
//
// worker() and place() are called on the report's thread only. A worker is made there and handed
// to one thread before it is first used; from its first measuring or making on it belongs to that
// thread, which uses it alone, measuring and making pages in any order, until it is destroyed
// there (or after that thread ended). It may not move to another thread: what it measures with
// may be that thread's own (the built-in printers' faces are each thread's, and are done when the
// thread ends, so a worker handed on would draw with faces gone). Failures are zp::Failure, of
// make as of render; place fails as render would.
class ParallelPages {
public:
    // One page a worker made, held until it is placed.
    class MadePage {
    public:
        virtual ~MadePage() = default;
    };

    class Worker : public TextMeasure {
    public:
        virtual std::unique_ptr<MadePage> make(const PageRecord& page) = 0;
    };

    virtual ~ParallelPages() = default;

    // How many threads are best for making this many pages at once; 1 (or less): the device
    // renders them alone. A device weighs what a thread costs it to start (its own fonts, say)
    // against the pages it would make.
    virtual int threads(std::int32_t pages) = 0;
    // A new worker. May open the device's document, as the first page rendered does.
    virtual std::unique_ptr<Worker> worker() = 0;
    // Adds a page a worker of this device made after the pages rendered or placed before it.
    virtual void place(std::unique_ptr<MadePage> page) = 0;
};

} // namespace zp

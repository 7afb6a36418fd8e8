#pragma once

#include "platform/core/PrinterInfo.h"
#include "platform/printserver/CupsConnection.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zp {

// The print server's queues (and, when asked, the default queue's setup), fetched on a worker
// thread of their own so that the caller waits only as long as it chooses: libcups waits per
// request, and a stalled server would otherwise hold the GUI thread for one timeout after
// another. The worker ends on its own within CupsConnection's bounds; giving up on it (or
// destroying this object) never blocks. Where no thread can be started (a limit on the
// process's threads), the constructor makes the listing itself, within the same bounds.
class CupsQueueListing final {
public:
    enum class Wanted { Names, NamesAndDefault };
    struct Result {
        CupsConnection::Listing listing;
        std::vector<PrinterInfo> queues; // in the listing's order, described (see CupsQueueStatus)
        std::optional<CupsConnection::Queue> defaultQueue;
    };

    explicit CupsQueueListing(Wanted wanted); // starts the worker
    ~CupsQueueListing();
    CupsQueueListing(const CupsQueueListing&) = delete;
    CupsQueueListing& operator=(const CupsQueueListing&) = delete;

    // The result once the worker has ended, waiting for it until the deadline at most; empty if
    // it has not ended by then.
    std::optional<Result> waitUntil(std::chrono::steady_clock::time_point deadline) const;
    bool finished() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

} // namespace zp

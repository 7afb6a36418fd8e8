#include "platform/printserver/CupsQueueListing.h"

#include "platform/core/JobThread.h"
#include "platform/printserver/CupsQueueStatus.h"

#include <condition_variable>
#include <mutex>
#include <system_error>

namespace zp {

struct CupsQueueListing::Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::optional<Result> result;
};

CupsQueueListing::CupsQueueListing(Wanted wanted)
    : shared_(std::make_shared<Shared>()) {
    // Detached: the worker keeps the shared state alive for as long as it runs.
    const std::function<void()> list = [shared = shared_, wanted] {
        Result result;
        try {
            CupsConnection cups;
            result.listing = cups.queues();
            const CupsQueueStatus status(cups);
            for (const std::string& name : result.listing.names) {
                PrinterInfo queue = status.describe(name);
                queue.isDefault = name == result.listing.defaultName;
                result.queues.push_back(std::move(queue));
            }
            if (wanted == Wanted::NamesAndDefault && !result.listing.defaultName.empty()) {
                CupsConnection::Queue queue;
                std::string reason;
                if (cups.queue(result.listing.defaultName, queue, reason) == CupsConnection::Lookup::Found)
                    result.defaultQueue = std::move(queue);
            }
        } catch (...) {
            // Out of memory while listing: nothing is listed, as for an unreachable server.
            result = Result{};
        }
        const std::lock_guard lock(shared->mutex);
        shared->result = std::move(result);
        shared->ended.notify_all();
    };
    try {
        const JobThread worker(list, JobThread::Ending::Detached);
    } catch (const std::system_error&) {
        // No thread can be started (a limit on the process's threads): the listing is made
        // here, within the same bounds.
        list();
    }
}

CupsQueueListing::~CupsQueueListing() = default;

std::optional<CupsQueueListing::Result>
CupsQueueListing::waitUntil(std::chrono::steady_clock::time_point deadline) const {
    std::unique_lock lock(shared_->mutex);
    shared_->ended.wait_until(lock, deadline, [this] { return shared_->result.has_value(); });
    return shared_->result;
}

bool CupsQueueListing::finished() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->result.has_value();
}

} // namespace zp

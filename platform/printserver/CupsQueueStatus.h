#pragma once

#include "platform/core/PrinterInfo.h"
#include "platform/printserver/CupsConnection.h"

#include <optional>
#include <string>
#include <vector>

namespace zp {

// What the print server tells about its queues for the user: description, location, state and
// why, whether they take jobs. Read on an open connection; a server that cannot be asked tells
// nothing, and nothing here fails.
class CupsQueueStatus final {
public:
    // Every queue of the server, read in one request; empty when the server cannot be asked.
    explicit CupsQueueStatus(CupsConnection& cups);

    // The queue of that name, deviceName set and the rest as the server told (isDefault is
    // left false: the default is the listing's business).
    PrinterInfo describe(const std::string& name) const;

    // Asks the server about one queue now; nothing when it is not installed or cannot be asked.
    static std::optional<PrinterInfo> of(CupsConnection& cups, const std::string& name);

private:
    std::vector<PrinterInfo> queues_;
};

} // namespace zp

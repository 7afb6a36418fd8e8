#pragma once

#include <cstdint>
#include <string>

namespace zp {

// What a printer is doing, as far as the print system says.
enum class PrinterState : std::int16_t { Unknown = 0, Idle = 3, Printing = 4, Stopped = 5 };

// An installed printer as the printer list yields it: the name that identifies it, and what the
// print system tells about it for the user (empty, Unknown, where it tells nothing).
struct PrinterInfo {
    std::string deviceName;
    std::string description{};
    std::string location{};
    PrinterState state = PrinterState::Unknown;
    std::string stateReason{}; // why it is stopped (or what it reports), in the print system's words
    bool acceptingJobs = true;
    bool isDefault = false; // the system's default printer
    friend bool operator==(const PrinterInfo&, const PrinterInfo&) = default;
};

} // namespace zp

#pragma once

#include <cstdint>
#include <string>

namespace zp {

// Coordinate systems of ScaleMode, ScaleX and ScaleY.
enum class ScaleMode : std::int16_t { Twips = 1, Pixels = 3 };

// The flag words of Line: both contain 2 and 4 (box); 32 marks filled, 16 outline.
enum class LineStyle : std::int16_t { BoxOutline = 22, BoxFilled = 38 };

// The one pen mode the report uses: the pen colour replaces what lies below.
inline constexpr std::int16_t DrawModeCopyPen = 13;

enum class MousePointer : std::int16_t { Default = 0, Busy = 11 };

inline constexpr std::int16_t OrientationPortrait = 1;
inline constexpr std::int16_t OrientationLandscape = 2;

// The most copies a printer accepts in one job; more is an invalid property value.
inline constexpr std::int16_t MaxCopies = 9999;

// Capability indices of GetDeviceCaps.
inline constexpr std::int32_t PHYSICALOFFSETX = 112;
inline constexpr std::int32_t PHYSICALOFFSETY = 113;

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

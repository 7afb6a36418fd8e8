#pragma once

#include "platform/core/PageDevice.h"

#include <cstdint>
#include <string>

namespace zp {

inline constexpr std::int16_t OrientationPortrait = 1;
inline constexpr std::int16_t OrientationLandscape = 2;

// The most copies a printer accepts in one job; more is an invalid property value.
inline constexpr std::int16_t MaxCopies = 9999;

// A printer the user can choose: a page device with a name and the settings of its next job.
// Settings count for a document as they stand when its first page rendered opens it. Every operation
// may fail with a zp::Failure.
class Printer : public PageDevice {
public:
    virtual std::string deviceName() = 0;
    // OrientationPortrait or OrientationLandscape; copies of the job, 1 to MaxCopies. Other
    // values fail with InvalidPropertyValue.
    virtual void setOrientation(std::int16_t orientation) = 0;
    virtual void setCopies(std::int16_t copies) = 0;
};

} // namespace zp

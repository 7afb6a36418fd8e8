#include "table/ExpansionBound.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace zp::table {

namespace {

constexpr std::uint64_t GiB = std::uint64_t(1) << 30;
constexpr std::uint64_t Ratio = 64;

std::uint64_t floorBytes() {
    const char* text = std::getenv("ZORVANEPRINT_EXPANSION_FLOOR");
    if (!text || !*text)
        return GiB;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    return *end == '\0' && value < GiB ? std::uint64_t(value) : GiB;
}

} // namespace

std::uint64_t ExpansionBound::of(std::uint64_t storedBytes) {
    const std::uint64_t ratio = storedBytes > UINT64_MAX / Ratio ? UINT64_MAX : storedBytes * Ratio;
    return std::max(ratio, floorBytes());
}

std::string ExpansionBound::sizeText(std::uint64_t bytes) {
    for (const auto& [unit, name] : {std::pair{GiB, " GiB"}, {GiB >> 10, " MiB"}, {GiB >> 20, " KiB"}})
        if (bytes >= unit)
            return std::to_string(bytes / unit) + "." + std::to_string(bytes % unit * 10 / unit) + name;
    return std::to_string(bytes) + " bytes";
}

} // namespace zp::table

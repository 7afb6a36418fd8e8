#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zp::table {

// Input that cannot be printed: a malformed file, an unknown table, a refused statement. The
// message is "<where>: <reason>", where is "file" or "file:line".
class InputError final : public std::runtime_error {
public:
    InputError(const std::string& file, std::int64_t line, const std::string& reason)
        : std::runtime_error(file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + reason) {}
};

} // namespace zp::table

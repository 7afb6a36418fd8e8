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
        : std::runtime_error(message(file, line, reason)) {}

private:
    static std::string message(const std::string& file, std::int64_t line, const std::string& reason) {
        std::string text = file;
        if (line > 0) {
            text += ':';
            text += std::to_string(line);
        }
        text += ": ";
        text += reason;
        return text;
    }
};

// Input that is fine but cannot be read now, or not as it was: a database another program keeps
// locked, a query whose rows change between its runs. The print fails (nothing printed); the
// message is "<where>: <reason>" as for InputError.
class InputUnavailable final : public std::runtime_error {
public:
    InputUnavailable(const std::string& file, const std::string& reason)
        : std::runtime_error(file + ": " + reason) {}
};

} // namespace zp::table

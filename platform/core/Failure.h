#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zp {

// The one way an error travels inside ZorvanePrint: a number and a description, thrown as an
// exception and caught before it could reach a Qt event boundary.
class Failure final : public std::exception {
public:
    Failure(std::int32_t number, std::string description);

    std::int32_t number() const noexcept { return number_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // "<number>  <description>", the form in which a failure is shown to the user.
    std::string messageText() const;

private:
    std::int32_t number_;
    std::string description_;
};

} // namespace zp

#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zp {

// The one way an error travels inside ZorvanePrint: a number and a description, thrown as an
// exception and caught before it could reach a Qt event boundary.
class Failure final : public std::exception {
public:
    // What a failed print leaves behind: normally nothing prints; a job the print server took
    // and whose cancel could not be confirmed may still print, which a script must not take for
    // a failure to retry.
    enum class Outcome { NothingPrints, MayStillPrint };

    Failure(std::int32_t number, std::string description, Outcome outcome = Outcome::NothingPrints);

    std::int32_t number() const noexcept { return number_; }
    Outcome outcome() const noexcept { return outcome_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    // "<number>  <description>", the form in which a failure is shown to the user.
    std::string messageText() const;

private:
    std::int32_t number_;
    std::string description_;
    Outcome outcome_;
};

} // namespace zp

#include "platform/core/Failure.h"

#include <utility>

namespace zp {

Failure::Failure(std::int32_t number, std::string description, Outcome outcome)
    : number_(number)
    , description_(std::move(description))
    , outcome_(outcome) {}

std::string Failure::messageText() const {
    return std::to_string(number_) + "  " + description_;
}

} // namespace zp

#pragma once

#include "platform/core/Failure.h"

#include <ZorvanePrint/ErrorNumber.h>
#include <cstdint>
#include <string>
#include <string_view>

namespace zp {

namespace failures {

Failure overflow();
Failure divisionByZero();
Failure invalidUseOfNull();
Failure invalidPropertyValue(std::string_view property, std::string_view value);
// An index outside 0..count - 1: rows and columns count from 0.
Failure indexOutOfRange(std::string_view what, std::int64_t index, std::int64_t count);
// A page number outside 1..pages: pages count from 1, as their footers do.
Failure pageOutOfRange(std::int64_t page, std::int64_t pages);
Failure columnKeyNotFound(std::string_view key);
Failure invalidArgument(std::string_view what);
Failure printerNotAvailable(std::string_view printer);
Failure printJobRefused(std::string_view printer, std::string_view reason);
// A job the print server had already created failed part-way. Cancelled: the server confirmed
// the cancel, so nothing of it prints. Uncertain: the cancel could not be confirmed, so the user
// is told that the job (by its id) may still print.
Failure printJobCancelled(std::string_view printer, int jobId, std::string_view reason);
Failure printJobUncertain(std::string_view printer, int jobId, std::string_view reason,
                          std::string_view cancelReason);
Failure fileNotWritable(std::string_view path, std::string_view reason);
Failure readOnlyProperty(std::string_view property);
Failure gridChanged(std::string_view what);
Failure nothingToPrint(std::string_view why);
// No installed font with outlines stands for the family the report asks for.
Failure fontNotAvailable(std::string_view family);
// A face the PDF writer cannot embed: its tables cannot be read, or its subset cannot be made.
Failure fontNotEmbeddable(std::string_view family, std::string_view why);

// The exception being handled, as the failure the user is shown: a Failure as it is, bad_alloc as
// 7 "Out of memory", anything else as 51 "Internal error". Call only inside a catch block.
Failure ofCurrentException() noexcept;

} // namespace failures

} // namespace zp

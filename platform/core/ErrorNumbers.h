#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/Failure.h"

namespace zp {

// Every failure number the platform layer raises, in one place. The first four keep the
// numbers users of grid-printing tools know; the others describe our own platform.
//
// | number | name                  | raised when                                                  |
// |--------|-----------------------|--------------------------------------------------------------|
// |      6 | Overflow              | a checked 16/32-bit sum, difference, product or conversion   |
// |        |                       | leaves its range                                             |
// |     11 | DivisionByZero        | a checked division has a divisor of 0                        |
// |     94 | InvalidUseOfNull      | a null cell value is converted to text                       |
// |    380 | InvalidPropertyValue  | a property is given a value it does not take (copies 0,      |
// |        |                       | orientation 3, scale mode 7, a malformed column layout)      |
// |    381 | IndexOutOfRange       | a row or column index outside 1..count                       |
// |    482 | PrintJobRefused       | the print server refused or dropped a job, a job failed      |
// |        |                       | part-way (then cancelled, or said to be uncertain), or a     |
// |        |                       | document could not be started                                |
// |    483 | PrinterNotAvailable   | the named printer is not (or no longer) installed            |
// |     75 | FileNotWritable       | the PDF printer cannot write its output file                 |
// |  35601 | ColumnKeyNotFound     | no column has the given key                                  |
// |      7 | OutOfMemory           | an allocation failed (std::bad_alloc)                        |
// |     51 | InternalError         | any other exception that is not a Failure                    |
// |    449 | ArgumentNotOptional   | an operation gets an argument it cannot work with (an empty  |
// |        |                       | key, an unknown device context handle or capability index)   |
// |    383 | ReadOnlyProperty      | a read-only grid (an application's table model) is written   |
// |  35610 | GridChanged           | a table model changed shape or went away while it was read   |
enum class ErrorNumber : std::int32_t {
    Overflow = 6,
    OutOfMemory = 7,
    DivisionByZero = 11,
    FileNotWritable = 75,
    InternalError = 51,
    InvalidUseOfNull = 94,
    InvalidPropertyValue = 380,
    IndexOutOfRange = 381,
    ArgumentNotOptional = 449,
    PrintJobRefused = 482,
    PrinterNotAvailable = 483,
    ColumnKeyNotFound = 35601,
    ReadOnlyProperty = 383,
    GridChanged = 35610,
};

namespace failures {

Failure overflow();
Failure divisionByZero();
Failure invalidUseOfNull();
Failure invalidPropertyValue(std::string_view property, std::string_view value);
Failure indexOutOfRange(std::string_view what, std::int64_t index, std::int64_t count);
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

// The exception being handled, as the failure the user is shown: a Failure as it is, bad_alloc as
// 7 "Out of memory", anything else as 51 "Internal error". Call only inside a catch block.
Failure ofCurrentException() noexcept;

} // namespace failures

} // namespace zp

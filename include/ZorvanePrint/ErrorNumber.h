#pragma once

#include <cstdint>

namespace zp {

// Every failure number ZorvanePrint reports, in one place. The first four keep the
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
// |     75 | FileNotWritable       | the PDF printer cannot write its output file, or a paint     |
// |        |                       | device cannot start its document in the file it was given    |
// |  35601 | ColumnKeyNotFound     | no column has the given key                                  |
// |      7 | OutOfMemory           | an allocation failed (std::bad_alloc)                        |
// |     51 | InternalError         | any other exception that is not a Failure                    |
// |    449 | ArgumentNotOptional   | an operation gets an argument it cannot work with (an empty  |
// |        |                       | key, an unknown device context handle or capability index)   |
// |    383 | ReadOnlyProperty      | a read-only grid (an application's table model) is written   |
// |  35610 | GridChanged           | a table model changed shape or went away while it was read   |
// |  35620 | NothingToPrint        | the table has no column to print: it has none, or every one  |
// |        |                       | is hidden; or the selection printed holds no row shown       |
// |  35630 | FontNotAvailable      | no installed outline font can print the report's font        |
enum class ErrorNumber : std::int32_t {
    NoError = 0, // what a result that succeeded carries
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
    NothingToPrint = 35620,
    FontNotAvailable = 35630,
};

} // namespace zp

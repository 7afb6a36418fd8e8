#include "platform/core/ErrorNumbers.h"

#include <exception>
#include <new>

namespace zp::failures {

namespace {

// Takes the description by value so that the temporary strings built by the callers are moved, not
// copied.
Failure make(ErrorNumber number, std::string description) {
    return Failure(static_cast<std::int32_t>(number), std::move(description));
}

// Built by appending: GCC 12 at -O3 warns (falsely) on the operator+ chain here.
std::string quoted(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    out.push_back('"');
    out.append(s);
    out.push_back('"');
    return out;
}

} // namespace

Failure overflow() {
    return make(ErrorNumber::Overflow, "Overflow");
}

Failure divisionByZero() {
    return make(ErrorNumber::DivisionByZero, "Division by zero");
}

Failure invalidUseOfNull() {
    return make(ErrorNumber::InvalidUseOfNull, "Invalid use of Null");
}

Failure invalidPropertyValue(std::string_view property, std::string_view value) {
    // The views are turned into std::string first because operator+ does not join a string and a
    // string_view.
    return make(ErrorNumber::InvalidPropertyValue,
                "Invalid property value: " + std::string(property) + " cannot be " + std::string(value));
}

Failure indexOutOfRange(std::string_view what, std::int64_t index, std::int64_t count) {
    std::string description = "Index out of range: " + std::string(what) + " " + std::to_string(index);
    description += count > 0 ? " is not between 0 and " + std::to_string(count - 1) : " (there is none)";
    return make(ErrorNumber::IndexOutOfRange, std::move(description));
}

Failure pageOutOfRange(std::int64_t page, std::int64_t pages) {
    return make(ErrorNumber::IndexOutOfRange, "Index out of range: page " + std::to_string(page) +
                                                  " is not between 1 and " + std::to_string(pages));
}

Failure columnKeyNotFound(std::string_view key) {
    return make(ErrorNumber::ColumnKeyNotFound, "Element not found: no column has the key " + quoted(key));
}

Failure invalidArgument(std::string_view what) {
    return make(ErrorNumber::ArgumentNotOptional, "Invalid argument: " + std::string(what));
}

Failure printerNotAvailable(std::string_view printer) {
    return make(ErrorNumber::PrinterNotAvailable,
                "Printer not available: " + quoted(printer) + " is not installed on this system");
}

Failure printJobRefused(std::string_view printer, std::string_view reason) {
    return make(ErrorNumber::PrintJobRefused,
                "Printer error: " + quoted(printer) + " did not accept the job: " + std::string(reason));
}

Failure printJobCancelled(std::string_view printer, int jobId, std::string_view reason) {
    return make(ErrorNumber::PrintJobRefused,
                "Printer error: the job for " + quoted(printer) + " failed: " + std::string(reason) +
                    "; job " + std::to_string(jobId) + " was cancelled and will not print");
}

Failure printJobUncertain(std::string_view printer, int jobId, std::string_view reason,
                          std::string_view cancelReason) {
    return Failure(static_cast<std::int32_t>(ErrorNumber::PrintJobRefused),
                   "Printer error: the job for " + quoted(printer) + " failed: " + std::string(reason) +
                       "; job " + std::to_string(jobId) + " could not be cancelled (" +
                       std::string(cancelReason) + ") and may still print",
                   Failure::Outcome::MayStillPrint);
}

Failure ofCurrentException() noexcept {
    try {
        // Throws the handled exception again so that the handlers below can sort it by type; with
        // none being handled, this ends the program.
        throw;
    } catch (const Failure& failure) {
        return failure;
    } catch (const std::bad_alloc&) {
        return make(ErrorNumber::OutOfMemory, "Out of memory");
    } catch (const std::exception& e) {
        // Joining the text may itself throw, for instance when memory is short; that is swallowed
        // here, and the plain message at the end is used instead.
        try {
            return make(ErrorNumber::InternalError, std::string("Internal error: ") + e.what());
        } catch (...) {
        }
    } catch (...) {
    }
    return make(ErrorNumber::InternalError, "Internal error");
}

Failure fileNotWritable(std::string_view path, std::string_view reason) {
    return make(ErrorNumber::FileNotWritable,
                "Path/File access error: cannot write " + quoted(path) + ": " + std::string(reason));
}

Failure readOnlyProperty(std::string_view property) {
    return make(ErrorNumber::ReadOnlyProperty, "Property is read-only: " + std::string(property));
}

Failure gridChanged(std::string_view what) {
    return make(ErrorNumber::GridChanged,
                "The table changed while it was being printed: " + std::string(what));
}

Failure nothingToPrint(std::string_view why) {
    return make(ErrorNumber::NothingToPrint, "Nothing to print: " + std::string(why));
}

Failure fontNotAvailable(std::string_view family) {
    return make(ErrorNumber::FontNotAvailable, "Font not available: no installed outline font prints " +
                                                   quoted(family) + " (install fonts-liberation)");
}

Failure fontNotEmbeddable(std::string_view family, std::string_view why) {
    return make(ErrorNumber::FontNotAvailable,
                "Font not available: " + quoted(family) + " cannot be embedded: " + std::string(why));
}

} // namespace zp::failures

// Random bytes as a CSV file through the table the command-line program prints from. Either the
// file is refused with a line-numbered reason, or every row reads back with one valid UTF-8
// text per column, the same in any order of reading.
#include "fuzz/FuzzCheck.h"
#include "platform/core/Failure.h"
#include "platform/core/Utf8Text.h"
#include "table/CsvTable.h"
#include "table/InputError.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The file lives in memory; its path goes through /proc like any other.
class MemoryFile final {
public:
    MemoryFile(const std::uint8_t* data, std::size_t size)
        : fd_(memfd_create("csv", MFD_CLOEXEC)) {
        ZP_FUZZ_CHECK(fd_ >= 0, "memfd_create failed");
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = write(fd_, data + done, size - done);
            ZP_FUZZ_CHECK(n > 0, "write failed");
            done += std::size_t(n);
        }
    }
    ~MemoryFile() { close(fd_); }
    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the options: separator given or detected, header or not.
    zp::table::CsvTable::Options options;
    static constexpr char separators[] = {',', ';', '\t', '|'};
    if (data[0] & 4)
        options.separator = separators[data[0] & 3];
    options.header =
        (data[0] & 8) ? zp::table::CsvTable::Header::None : zp::table::CsvTable::Header::FirstRow;
    const MemoryFile file(data + 1, size - 1);
    const std::string path = file.path();
    try {
        zp::table::CsvTable table(path, options);
        const std::int32_t columns = table.columnCount();
        ZP_FUZZ_CHECK(columns >= 0, std::to_string(columns));
        for (std::int32_t c = 0; c < columns; ++c)
            ZP_FUZZ_CHECK(zp::utf8::isValid(table.header(c)), table.header(c));
        std::vector<std::vector<std::string>> forward;
        for (std::int32_t r = 0; r < table.rowCount(); ++r) {
            const std::vector<std::string>& cells = table.row(r);
            ZP_FUZZ_CHECK(cells.size() == std::size_t(columns), std::to_string(cells.size()));
            for (const std::string& cell : cells)
                ZP_FUZZ_CHECK(zp::utf8::isValid(cell), cell);
            forward.push_back(cells);
        }
        for (std::int32_t r = table.rowCount() - 1; r >= 0; --r)
            ZP_FUZZ_CHECK(table.row(r) == forward[std::size_t(r)],
                          "row " + std::to_string(r) + " reads differently");
        try {
            table.row(table.rowCount());
            ZP_FUZZ_CHECK(false, "a row past the end was read");
        } catch (const zp::Failure&) {
        }
    } catch (const zp::table::InputError& e) {
        const std::string message = e.what();
        ZP_FUZZ_CHECK(message.rfind(path + ":", 0) == 0, message);
    }
    return 0;
}

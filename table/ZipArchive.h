#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zp::table {

// A ZIP archive (a spreadsheet's container), read-only through libzip, its entries read as a
// stream. No entry may expand past a bound: ExpansionBound's (64 times the archive's size, at least 1 GiB),
// and no more than the temporary folder's free space (what the table made of it must fit
// there). An entry whose size says it is past the bound is refused before a byte of it is
// expanded, and one that says less but expands past it is stopped where it does. Failures are
// InputError naming the file: not a ZIP archive, truncated or damaged, encrypted, past the bound.
class ZipArchive final {
public:
    // path: a regular file; name: what messages call it.
    ZipArchive(const std::string& path, const std::string& name);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // The bound of everything one archive expands into (see above).
    static std::uint64_t expansionBound(std::uint64_t archiveBytes, std::uint64_t freeBytes);
    std::uint64_t bound() const { return bound_; }
    // "past the 1.0 GiB this file may expand to (...)", for messages.
    static std::string pastTheBound(std::uint64_t bound);
    // For tests only: a smaller bound, to show a lying entry stopped.
    void setBoundForTesting(std::uint64_t bound) { bound_ = bound; }

    const std::string& name() const { return name_; }
    bool contains(const std::string& entry) const;

    // One entry's expanded bytes, read in order.
    class Entry final {
    public:
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        // Up to length bytes; 0 at the end.
        std::size_t read(char* to, std::size_t length);
        // The next piece of the entry (a mebibyte at most) appended to data, for a reader that
        // scans a large part as it arrives; false once the entry has ended, then and ever after.
        bool appendTo(std::string& data);
        const std::string& path() const { return path_; }

    private:
        friend class ZipArchive;
        Entry(ZipArchive& archive, const std::string& path);
        ZipArchive& archive_;
        std::string path_;
        void* file_ = nullptr; // zip_file_t
        std::uint64_t expanded_ = 0;
        bool ended_ = false;
    };
    std::unique_ptr<Entry> open(const std::string& entry);

    // The whole of a small entry (a few kilobytes: a mimetype, a manifest).
    std::string readSmall(const std::string& entry, std::size_t limit = 1 << 20);

private:
    [[noreturn]] void fail(const std::string& entry, const std::string& reason) const;
    std::string name_;
    void* zip_ = nullptr; // zip_t
    std::uint64_t bound_ = 0;
};

} // namespace zp::table

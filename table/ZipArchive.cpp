#include "table/ZipArchive.h"

#include "table/ExpansionBound.h"
#include "table/InputError.h"

#include <QDir>
#include <QStorageInfo>
#include <algorithm>
#include <sys/stat.h>
#include <zip.h>

namespace zp::table {

namespace {

// What went wrong with the archive or an entry, as a reason a user can act on.
std::string reasonOf(int code) {
    switch (code) {
    case ZIP_ER_NOZIP:
        return "is damaged or truncated: its ZIP directory is missing";
    case ZIP_ER_INCONS:
        return "is damaged: its ZIP directory does not match its entries";
    case ZIP_ER_CRC:
        return "is damaged: an entry fails its checksum";
    case ZIP_ER_EOF:
        return "is truncated: an entry ends early";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
        return "is damaged: an entry's compressed data are invalid";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return "is password-protected (its entries are encrypted): save it without a password";
    case ZIP_ER_COMPNOTSUPP:
        return "uses a ZIP compression method this program does not read";
    case ZIP_ER_MULTIDISK:
        return "is one part of a split ZIP archive";
    case ZIP_ER_MEMORY:
        return "cannot be read: out of memory";
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = std::string("cannot be read: ") + zip_error_strerror(&error);
        zip_error_fini(&error);
        return text;
    }
    }
}

} // namespace

std::uint64_t ZipArchive::expansionBound(std::uint64_t archiveBytes, std::uint64_t freeBytes) {
    return std::min(ExpansionBound::of(archiveBytes), freeBytes);
}

std::string ZipArchive::pastTheBound(std::uint64_t bound) {
    return "past the " + ExpansionBound::sizeText(bound) +
           " this file may expand to (64 times its size, at least 1 GiB, within the temporary folder's free "
           "space)";
}

ZipArchive::ZipArchive(const std::string& path, const std::string& name)
    : name_(name) {
    int error = 0;
    zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!zip_)
        throw InputError(name_, 0, reasonOf(error));
    struct stat st {};
    const std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
    const QStorageInfo temporary(QDir::tempPath());
    const std::uint64_t free = temporary.isValid() ? std::uint64_t(temporary.bytesAvailable()) : UINT64_MAX;
    bound_ = expansionBound(size, free);
}

ZipArchive::~ZipArchive() {
    if (zip_)
        zip_discard(static_cast<zip_t*>(zip_));
}

void ZipArchive::fail(const std::string& entry, const std::string& reason) const {
    throw InputError(name_, 0, reason + (entry.empty() ? "" : " (" + entry + ")"));
}

bool ZipArchive::contains(const std::string& entry) const {
    return zip_name_locate(static_cast<zip_t*>(zip_), entry.c_str(), 0) >= 0;
}

std::unique_ptr<ZipArchive::Entry> ZipArchive::open(const std::string& entry) {
    return std::unique_ptr<Entry>(new Entry(*this, entry));
}

ZipArchive::Entry::Entry(ZipArchive& archive, const std::string& path)
    : archive_(archive)
    , path_(path) {
    auto* zip = static_cast<zip_t*>(archive.zip_);
    const zip_int64_t index = zip_name_locate(zip, path.c_str(), 0);
    if (index < 0)
        archive.fail(path, "is damaged: an entry it names is missing");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, zip_uint64_t(index), 0, &st) != 0)
        archive.fail(path, reasonOf(zip_error_code_zip(zip_get_error(zip))));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        archive.fail(path, reasonOf(ZIP_ER_NOPASSWD));
    if ((st.valid & ZIP_STAT_SIZE) && st.size > archive.bound_)
        archive.fail(path,
                     "expands to " + ExpansionBound::sizeText(st.size) + ", " + pastTheBound(archive.bound_));
    file_ = zip_fopen_index(zip, zip_uint64_t(index), 0);
    if (!file_)
        archive.fail(path, reasonOf(zip_error_code_zip(zip_get_error(zip))));
}

ZipArchive::Entry::~Entry() {
    if (file_)
        zip_fclose(static_cast<zip_file_t*>(file_));
}

std::size_t ZipArchive::Entry::read(char* to, std::size_t length) {
    auto* file = static_cast<zip_file_t*>(file_);
    const zip_int64_t n = zip_fread(file, to, length);
    if (n < 0)
        archive_.fail(path_, reasonOf(zip_error_code_zip(zip_file_get_error(file))));
    expanded_ += std::uint64_t(n);
    if (expanded_ > archive_.bound_)
        archive_.fail(path_, "expands " + pastTheBound(archive_.bound_));
    return std::size_t(n);
}

bool ZipArchive::Entry::appendTo(std::string& data) {
    constexpr std::size_t PieceBytes = std::size_t(1) << 20;
    if (ended_)
        return false;
    const std::size_t had = data.size();
    data.resize(had + PieceBytes);
    const std::size_t n = read(data.data() + had, PieceBytes);
    data.resize(had + n);
    ended_ = n == 0;
    return n > 0;
}

std::string ZipArchive::readSmall(const std::string& entry, std::size_t limit) {
    std::unique_ptr<Entry> e = open(entry);
    std::string bytes;
    char buffer[8192];
    for (std::size_t n; (n = e->read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, n);
        if (bytes.size() > limit)
            fail(entry, "is damaged: an entry is far larger than it can be");
    }
    return bytes;
}

} // namespace zp::table

#include "table/CsvRowIndex.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Utf8Text.h"
#include "table/InputFile.h"

#include <string_view>

namespace zp::table {

namespace {

// Collects one row's cells as it is read back.
struct RowReader final : CsvParser::Handler {
    std::vector<std::string>& cells;
    std::size_t count = 0;
    std::size_t rows = 0;
    explicit RowReader(std::vector<std::string>& c)
        : cells(c) {}
    void field(std::string_view text) override {
        if (count < cells.size())
            cells[count].assign(text);
        ++count;
    }
    void rowEnd(std::uint64_t, std::int64_t) override { ++rows; }
    void strayQuote(std::int64_t) override {}
};

} // namespace

CsvRowIndex::CsvRowIndex(const InputFile& file, char separator, CsvParser::Quotes quotes,
                         std::optional<char> comment)
    : file_(file)
    , separator_(separator)
    , quotes_(quotes)
    , comments_{0, comment} {}

const std::vector<std::string>& CsvRowIndex::read(std::int32_t r) {
    if (r < 0 || r >= std::int32_t(starts_.size()))
        throw failures::indexOutOfRange("row", r, std::int64_t(starts_.size()));
    if (r == cachedRow_)
        return cells_;
    cachedRow_ = -1;
    if (r < blockFirst_ || r >= blockEnd_)
        readAhead(r);
    const std::uint64_t start = rowStart(r);
    const std::string_view bytes = std::string_view(block_).substr(std::size_t(start - blockStart_),
                                                                   std::size_t(rowStart(r + 1) - start));
    RowReader reader(cells_);
    CsvParser parser(separator_, quotes_, reader, 0, comments_);
    const std::size_t filledBefore = filled_;
    filled_ = cells_.size(); // until this row is read whole
    // The index pass found one row of at most as many fields as there are cells in these bytes;
    // anything else is a file rewritten since.
    if (!parser.feed(bytes) || !parser.finish() || reader.rows != 1 || reader.count > cells_.size())
        throw failures::gridChanged(file_.name());
    // Only the cells the row before held are emptied: a padded table may be as wide as one row
    // of 100,000 fields among a million short ones.
    for (std::size_t c = reader.count; c < filledBefore; ++c)
        cells_[c].clear();
    if (!blockValid_)
        for (std::size_t c = 0; c < reader.count; ++c)
            if (!utf8::isValid(cells_[c]))
                cells_[c] = utf8::repaired(cells_[c]);
    filled_ = reader.count;
    cachedRow_ = r;
    return cells_;
}

// Where row r starts; the file's end for the row after the last.
std::uint64_t CsvRowIndex::rowStart(std::int32_t r) const {
    return std::size_t(r) < starts_.size() ? starts_[std::size_t(r)] : file_.size();
}

// Rows from r on, as many as fit in a read of ReadAhead bytes (row r whatever its length).
void CsvRowIndex::readAhead(std::int32_t r) {
    constexpr std::uint64_t ReadAhead = 64 * 1024;
    const std::int32_t rows = std::int32_t(starts_.size());
    std::int32_t end = r + 1;
    while (end < rows && rowStart(end + 1) - rowStart(r) <= ReadAhead)
        ++end;
    blockFirst_ = blockEnd_ = 0;
    const std::uint64_t start = rowStart(r);
    block_.resize(std::size_t(rowStart(end) - start));
    if (!file_.unchanged() || !file_.read(block_.data(), block_.size(), start))
        throw failures::gridChanged(file_.name());
    blockFirst_ = r;
    blockEnd_ = end;
    blockStart_ = start;
    blockValid_ = utf8::isValid(block_);
}

} // namespace zp::table

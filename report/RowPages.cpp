#include "report/RowPages.h"

#include "platform/core/ErrorNumbers.h"

#include <algorithm>
#include <limits>

namespace zp {

RowPages RowPages::uniform(const RowRoom& room, std::int32_t rowCount, std::int32_t firstPageRows,
                           std::int32_t laterPageRows) {
    RowPages pages;
    pages.room_ = room;
    pages.rowCount_ = rowCount;
    pages.firstPageRows_ = firstPageRows;
    pages.laterPageRows_ = laterPageRows < 1 ? 1 : laterPageRows;
    return pages;
}

std::int32_t RowPages::count() const {
    if (!starts_.empty())
        return static_cast<std::int32_t>(starts_.size());
    const std::int64_t rest = static_cast<std::int64_t>(rowCount_) - firstPageRows_;
    const std::int64_t later = rest <= 0 ? 0 : (rest + laterPageRows_ - 1) / laterPageRows_;
    return static_cast<std::int32_t>(1 + later);
}

RowPage RowPages::page(std::int32_t number) const {
    const std::int32_t pages = count();
    if (number < 1 || number > pages)
        throw failures::pageOutOfRange(number, pages);
    RowPage p;
    p.firstRowTop = number == 1 ? room_.firstTop : room_.laterTop;
    if (!starts_.empty()) {
        p.firstRow = starts_[std::size_t(number - 1)];
        const std::int32_t end = number < pages ? starts_[std::size_t(number)] : rowCount_;
        p.rowCount = end - p.firstRow;
        return p;
    }
    if (number == 1) {
        p.rowCount = std::min(firstPageRows_, rowCount_);
        return p;
    }
    const std::int64_t first = firstPageRows_ + static_cast<std::int64_t>(number - 2) * laterPageRows_;
    const std::int64_t left = rowCount_ - first;
    p.firstRow = static_cast<std::int32_t>(first);
    p.rowCount = static_cast<std::int32_t>(left < laterPageRows_ ? left : laterPageRows_);
    return p;
}

std::int32_t RowPages::pageOfRow(std::int32_t row) const {
    if (row < 0 || row >= rowCount_)
        throw failures::indexOutOfRange("row", row, rowCount_);
    if (!starts_.empty()) {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), row);
        return static_cast<std::int32_t>(after - starts_.begin());
    }
    if (row < firstPageRows_)
        return 1;
    return static_cast<std::int32_t>(2 + (static_cast<std::int64_t>(row) - firstPageRows_) / laterPageRows_);
}

std::int32_t RowPages::height(std::int32_t row) const {
    if (row < 0 || std::size_t(row) >= heights_.size())
        throw failures::indexOutOfRange("row", row, static_cast<std::int32_t>(heights_.size()));
    return heights_[std::size_t(row)];
}

RowPaging::RowPaging(const RowRoom& room) {
    pages_.room_ = room;
    pages_.starts_.push_back(0);
    bottom_ = room.firstTop;
}

void RowPaging::add(std::int32_t height) {
    const RowRoom& room = pages_.room_;
    const std::int32_t row = pages_.rowCount_;
    const bool fits = bottom_ + height < room.bottom;
    bool takes = fits && !(onFirstPage_ && !room.firstPageTakesRows);
    if (onFirstPage_ && pageEmpty_ && !takes && room.firstPageTakesRows)
        takes = !(static_cast<std::int64_t>(room.laterTop) + height < room.bottom); // cut wherever it goes
    if (!takes) {
        // The row opens the next page (page 2 after a page 1 that took none).
        pages_.starts_.push_back(row);
        onFirstPage_ = false;
        bottom_ = room.laterTop;
    }
    bottom_ += height;
    pageEmpty_ = false;
    // Any height from the room's bottom on is cut alike wherever it stands, as the bottom is.
    const std::int32_t kept = std::min(height, std::max(room.bottom, std::int32_t(0)));
    if (kept > std::numeric_limits<std::uint16_t>::max())
        throw failures::overflow();
    pages_.heights_.push_back(static_cast<std::uint16_t>(std::max(kept, std::int32_t(0))));
    ++pages_.rowCount_;
}

std::int32_t RowPaging::pagesDone() const {
    return static_cast<std::int32_t>(pages_.starts_.size()) - 1;
}

} // namespace zp

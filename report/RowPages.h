#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace zp {

// Where a report's rows may stand on its pages (twips, as the plan's): page 1's first row band
// starts at firstTop, a later page's at laterTop; a page takes a row while the row's band ends
// before bottom (contentHeight less the footer's and a spacing row's height), and a later page
// always takes its first row. Page 1 takes none when the band above its rows already reaches
// bottom less one plain row's height (firstPageTakesRows false).
struct RowRoom {
    std::int32_t firstTop = 0;
    std::int32_t laterTop = 0;
    std::int32_t bottom = 0;
    bool firstPageTakesRows = true;

    friend bool operator==(const RowRoom&, const RowRoom&) = default;
};

// One page's rows: the first (from 0), how many, and the top of the first one's band.
struct RowPage {
    std::int32_t firstRow = 0;
    std::int32_t rowCount = 0;
    std::int32_t firstRowTop = 0;

    friend bool operator==(const RowPage&, const RowPage&) = default;
};

// Which rows go on which page: per-page figures, never a row's text. Rows of one height
// (uniform) are arithmetic, page 1 taking firstPageRows and every later page laterPageRows, at
// no cost per row; rows of their own heights are summed into pages by RowPaging, which keeps each
// page's first row and the heights of its rows (two bytes a row, in blocks as they come), so
// that every page across paints a row at the one height of all its cells. A report of no rows
// has one page of none.
class RowPages final {
public:
    RowPages() = default;
    static RowPages uniform(const RowRoom& room, std::int32_t rowCount, std::int32_t firstPageRows,
                            std::int32_t laterPageRows);

    std::int32_t count() const;
    std::int32_t rowCount() const { return rowCount_; }
    const RowRoom& room() const { return room_; }
    // The rows of page number (from 1); another number fails with IndexOutOfRange.
    RowPage page(std::int32_t number) const;
    // The page (from 1) a row (from 0) goes on; a row outside fails with IndexOutOfRange.
    std::int32_t pageOfRow(std::int32_t row) const;
    // Whether the rows have heights of their own (RowPaging), and a row's (from 0): as summed,
    // but no more than the room's bottom (a row that tall is cut wherever it stands). Another
    // row, or rows of one height, fail with IndexOutOfRange.
    bool ownHeights() const { return !starts_.empty(); }
    std::int32_t height(std::int32_t row) const;

    friend bool operator==(const RowPages&, const RowPages&) = default;

private:
    friend class RowPaging;

    RowRoom room_;
    std::int32_t rowCount_ = 0;
    std::int32_t firstPageRows_ = 0;
    std::int32_t laterPageRows_ = 1;
    std::vector<std::int32_t> starts_;  // rows of their own heights: each page's first row
    std::deque<std::uint16_t> heights_; // and each row's height
};

// Sums rows, one after another in row order, into pages by the room's rule with each row's own
// height: a row joins the page while its band, below the band above, ends before the room's
// bottom, and a later page always takes its first row, whatever its height (the painter cuts a
// row taller than its page's room). Page 1 takes its first row when it fits there, or when it
// would not fit on a later page either. A height kept past 65,535 twips (a row taller than that
// on a page taller than that) fails with ValueOutOfRange.
class RowPaging final {
public:
    explicit RowPaging(const RowRoom& room);

    void add(std::int32_t height);
    // Pages whose rows are all known: every page but the last one begun.
    std::int32_t pagesDone() const;
    std::int32_t rowsAdded() const { return pages_.rowCount_; }
    // The pages of the rows added so far.
    const RowPages& pages() const { return pages_; }

private:
    RowPages pages_;
    std::int64_t bottom_ = 0; // of the band above the next row
    bool onFirstPage_ = true;
    bool pageEmpty_ = true;
};

} // namespace zp

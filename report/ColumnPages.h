#pragma once

#include <ZorvanePrint/ReportOptions.h>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zp {

// The columns one column page prints, from left to right, as indexes into the plan's columns:
// the first `repeated` of them (the key columns, at the left of every column page), then `count`
// columns from `first` on.
struct ColumnPage {
    std::int32_t repeated = 0;
    std::int32_t first = 0;
    std::int32_t count = 0;

    std::int32_t size() const { return repeated + count; }
    // The plan's column printed i-th from the left, 0 <= i < size().
    std::size_t column(std::int32_t i) const {
        return std::size_t(i < repeated ? i : first + (i - repeated));
    }

    friend bool operator==(const ColumnPage&, const ColumnPage&) = default;
};

// A printed page's place among the pages of a table wider than a page: its page of rows (from 1,
// as the pages of a one-column-page report count) and its column page (from 0, the plan's
// columnPages index).
struct PagePlace {
    std::int32_t rowPage = 1;
    std::int32_t columnPage = 0;

    friend bool operator==(const PagePlace&, const PagePlace&) = default;
};

namespace layout {

// Columns of the given widths (twips) shared out among column pages of room twips each. What it
// promises:
// - A table no wider than room is one column page of every column, nothing repeated.
// - Otherwise the first `repeat` columns (at most all but one) are on every column page, as many
//   of them as take at most half the room together: each page keeps room for the others.
// - The other columns follow in order, each page taking them while they fit beside the repeated
//   ones, and at least one; a column wider than that room alone is narrowed to it (its widths
//   entry is changed), so that no page is wider than room.
// A negative repeat counts as none. Arithmetic only.
std::vector<ColumnPage> splitColumns(std::vector<double>& widths, std::int32_t repeat, double room);

// Whether the plan's column at index starts a column page after the first: its left edge is where
// the repeated columns end, not where the column before it ends. pages in the order
// splitColumns gives them.
bool startsLaterColumnPage(const std::vector<ColumnPage>& pages, std::size_t index);

// Where page number (from 1) of rowPages x columnPages pages stands in the given order, and the
// page number of a place; numbers and places outside the pages are the caller's to refuse.
// DownThenAcross numbers every row page of column page 0 first, AcrossThenDown every column page
// of row page 1 first.
PagePlace pagePlace(std::int32_t number, std::int32_t rowPages, std::int32_t columnPages,
                    ReportOptions::PageOrder order);
std::int32_t pageNumber(PagePlace place, std::int32_t rowPages, std::int32_t columnPages,
                        ReportOptions::PageOrder order);

} // namespace layout

} // namespace zp

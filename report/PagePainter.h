#pragma once

#include "platform/core/GridSource.h"
#include "platform/core/PageCanvas.h"
#include "report/PageCells.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zp {

// Draws the pages of a plan on a canvas, each page by itself: the title and the raised header
// band where the page has them, its rows (the cells' texts read from the grid and shortened with
// "..." to fit), and its footer. What it promises:
// - paint(n) draws exactly page n of the plan, on the device's current page; the caller begins
//   every page after the first with PageDevice::newPage, and ends the document. Printing a report
//   is "plan, then paint pages 1..N in order"; a range of pages is the same loop over fewer.
// - Only the rows of page n are read from the grid, each cell once; paint(cells) reads none
//   and draws the same page from the cells read for it, so it may run on another thread than the
//   grid's.
// - Failures (of the grid, the device, or a 16- or 32-bit value leaving its range) pass through;
//   what was drawn of the page stays with the device's open document.
// Borrows all three for its lifetime.
class PagePainter final {
public:
    PagePainter(const PagePlan& plan, GridSource& grid, PageCanvas& device);

    void paint(std::int32_t page);
    void paint(const PageCells& cells);

private:
    void paintTitle();
    void paintHeader(std::int32_t top);
    void paintPage(std::int32_t page, const PageCells* cells);
    void paintRow(std::int32_t row, std::int32_t top, const PageCells* cells);
    void paintFooter(std::int32_t page);
    float placeY(std::int32_t bandTop, float textHeight) const;
    // Where a text of the given alignment starts in a cell; the box's second corner for an
    // alignment the report does not know.
    float placeX(HorizontalAlign alignment, std::int32_t cellLeft, double width, float unknownX,
                 std::string_view text, std::optional<float> knownWidth, const TextFont& font);
    std::int16_t inset() const;

    const PagePlan& plan_;
    GridSource& grid_;
    PageCanvas& device_;
};

} // namespace zp

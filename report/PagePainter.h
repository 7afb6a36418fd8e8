#pragma once

#include "platform/core/GridSource.h"
#include "platform/core/PageRecord.h"
#include "platform/core/TextMeasure.h"
#include "platform/core/VerticalAlign.h"
#include "report/NumberFits.h"
#include "report/PageCells.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace zp {

// Paints the pages of a plan, each page by itself, into its record: the title and the raised
// header band where the page has them, its rows in its column page's columns (the cells' marks,
// CellMarkPainter, and their texts read from the grid and fitted to the room after them by
// fitCell, measured as the plan was), and its footer. What it promises:
// - paint(n) records exactly page n of the plan, and nothing else; what becomes of the record
//   (rendered on a device, shown, kept) is the caller's. Printing a report is "plan, then paint
//   pages 1..N in order and render each"; a range of pages is the same loop over fewer.
// - Only the cells of page n (its rows, its columns) are read from the grid, each once; paint(cells) reads
// none
//   and records the same page from the cells read for it, so it may run on another thread than
//   the grid's.
// - Failures (of the grid, the measuring, or a 16- or 32-bit value leaving its range) pass
//   through, with no record.
// Borrows all three for its lifetime.
class PagePainter final {
public:
    PagePainter(const PagePlan& plan, GridSource& grid, TextMeasure& measure);

    PageRecord paint(std::int32_t page);
    PageRecord paint(const PageCells& cells);
    // The numbers the pages painted since the last call printed smaller or as marks.
    NumberFits takeNumberFits();

private:
    void paintTitle(PageRecord& record);
    void paintHeader(PageRecord& record, std::int32_t top, const ColumnPage& columns);
    PageRecord paintPage(std::int32_t page, const PageCells* cells);
    void paintRow(PageRecord& record, std::int32_t row, std::int32_t top, const ColumnPage& columns,
                  const PageCells* cells);
    // A wrapped row, as tall as it is shown; returns that height.
    std::int32_t paintWrappedRow(PageRecord& record, std::int32_t row, std::int32_t top,
                                 const ColumnPage& columns, const PageCells& cells);
    // Calls line(k, y) with each of count lines' tops in a band (wrapped rows and captions).
    void paintLines(std::int32_t top, std::int32_t height, VerticalAlign vertical, std::size_t count,
                    const std::function<void(std::size_t, float)>& line);
    void paintFooter(PageRecord& record, std::int32_t page);
    float placeY(std::int32_t bandTop, float textHeight) const;
    // Where a text of the given alignment starts in a cell; the box's second corner for an
    // alignment the report does not know.
    float placeX(HorizontalAlign alignment, std::int32_t cellLeft, double width, float unknownX,
                 std::string_view text, std::optional<float> knownWidth, const TextFont& font);
    std::int16_t inset() const;

    const PagePlan& plan_;
    GridSource& grid_;
    TextMeasure& measure_;
    NumberFits numbers_;
};

} // namespace zp

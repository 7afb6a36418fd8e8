#include "report/WrappedRow.h"

#include "platform/core/CheckedMath.h"
#include "report/CellMarkPainter.h"
#include "report/ReportLayout.h"
#include "report/TextWrapping.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace zp {

TextFont cellFont(const PagePlan& plan, const CellStyle& style) {
    TextFont font = plan.rowFont;
    font.bold = font.bold || style.bold;
    font.italic = style.italic;
    if (style.foreground)
        font.colour = *style.foreground;
    font.underline = font.underline || style.underline;
    return font;
}

WrappedRow wrapRow(const PagePlan& plan, const ColumnPage& columns, const PageCells& cells, std::int32_t row,
                   int maxLines, TextMeasure& measure) {
    WrappedRow wrapped;
    wrapped.cells.reserve(std::size_t(columns.size()));
    const std::int32_t inset = checked::mul16(layout::InsetPixels, plan.pixelX);
    for (std::int32_t column = 0; column < columns.size(); ++column) {
        const PlannedColumn& c = plan.columns[columns.column(column)];
        const PageCells::Cell& cell = cells.at(row, std::size_t(column));
        // The text's room: the cell less its marks, as a shortened cell's.
        const std::int32_t textLeft = CellMarkPainter::place(plan, c, 0, cell.marks).textLeft;
        const double limit = checked::sub32(c.cellRight - textLeft, inset);
        WrappedCell shown;
        shown.font = cellFont(plan, cell.style);
        if (cell.value.isNumber()) {
            FittedCell number = fitCell(cell.value.toText(), TextKind::Number, limit, measure, shown.font);
            shown.font = number.font;
            shown.fit = number.fit;
            shown.lines.push_back(FittedText{std::move(number.text), number.width});
        } else {
            shown.lines = wrapToFit(cell.value.toText(), limit, maxLines, measure, shown.font);
        }
        wrapped.lines = std::max(wrapped.lines, static_cast<std::int32_t>(shown.lines.size()));
        wrapped.cells.push_back(std::move(shown));
    }
    wrapped.height = plan.wrappedHeight(wrapped.lines);
    return wrapped;
}

WrappedRow shownRow(const PagePlan& plan, const ColumnPage& columns, const PageCells& cells, std::int32_t row,
                    std::int32_t top, std::int32_t height, TextMeasure& measure) {
    const std::int64_t bottom = plan.rows.room().bottom;
    // Lines whose band, with its insets, still ends before the bottom.
    const std::int64_t inset = static_cast<std::int64_t>(layout::InsetPixels) * plan.pixelY;
    const std::int64_t room = bottom - top - inset - inset - 1;
    const std::int64_t fitting = plan.lineHeight > 0 ? room / plan.lineHeight : 1;
    const int lines = static_cast<int>(std::clamp<std::int64_t>(fitting, 1, std::numeric_limits<int>::max()));
    // A row of one line (or no more than fit) is whole however low it stands.
    const std::int32_t cut = std::min(height, plan.wrappedHeight(lines));
    const bool whole = static_cast<std::int64_t>(top) + height < bottom || cut == height;
    WrappedRow shown = wrapRow(plan, columns, cells, row, whole ? plan.maxLines : lines, measure);
    shown.height = whole ? height : cut;
    return shown;
}

std::vector<std::int32_t> wrappedHeights(const PagePlan& plan, const PageCells& cells, std::int32_t firstRow,
                                         std::int32_t rowCount, TextMeasure& measure) {
    const ColumnPage all = allColumns(plan);
    std::vector<std::int32_t> heights;
    heights.reserve(std::size_t(std::max(rowCount, 0)));
    for (std::int32_t i = 0; i < rowCount; ++i)
        heights.push_back(wrapRow(plan, all, cells, firstRow + i, plan.maxLines, measure).height);
    return heights;
}

namespace {

// Calls each(first, count) for the blocks of a plan's rows, in order.
template <typename Each> void forEachBlock(const PagePlan& plan, Each&& each) {
    for (std::int32_t first = 0; first < plan.rowCount; first += WrappedRowsPerBlock)
        each(first, std::min(WrappedRowsPerBlock, plan.rowCount - first));
}

} // namespace

RowPages wrappedRowPages(const PagePlan& plan, GridSource& grid, TextMeasure& measure) {
    RowPaging paging(plan.rows.room());
    forEachBlock(plan, [&](std::int32_t first, std::int32_t count) {
        const PageCells cells(plan, grid, first, count, PageCells::Purpose::Heights);
        for (const std::int32_t height : wrappedHeights(plan, cells, first, count, measure))
            paging.add(height);
    });
    return paging.pages();
}

} // namespace zp

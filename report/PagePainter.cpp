#include "report/PagePainter.h"

#include "platform/core/CheckedMath.h"
#include "platform/core/Colour.h"
#include "report/CellFitting.h"
#include "report/CellMarkPainter.h"
#include "report/ReportLayout.h"
#include "report/TextFitting.h"
#include "report/WrappedRow.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zp {

namespace {

constexpr Colour HeaderLight = colour::rgb(245, 245, 245);
constexpr Colour CellOutline = colour::rgb(1, 0, 0); // practically black

float single(double value) {
    return static_cast<float>(value);
}

PageBox boxOf(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return PageBox{static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                   static_cast<float>(y2)};
}

} // namespace

PagePainter::PagePainter(const PagePlan& plan, GridSource& grid, TextMeasure& measure)
    : plan_(plan)
    , grid_(grid)
    , measure_(measure) {}

PageRecord PagePainter::paint(std::int32_t page) {
    return paintPage(page, nullptr);
}

PageRecord PagePainter::paint(const PageCells& cells) {
    return paintPage(cells.page(), &cells);
}

NumberFits PagePainter::takeNumberFits() {
    return std::exchange(numbers_, {});
}

PageRecord PagePainter::paintPage(std::int32_t page, const PageCells* cells) {
    PageRecord record;
    // A wrapped row's height comes from all its cells, so they are read before it is painted.
    std::optional<PageCells> read;
    if (plan_.wraps() && !cells)
        cells = &read.emplace(plan_, grid_, page);
    // The cells carry their page's bands: a page painted from them reads nothing of the plan's rows.
    const PageBands bands = cells ? cells->bands() : plan_.page(page);
    if (bands.title)
        paintTitle(record);
    const ColumnPage& columns = plan_.columnsOf(bands);
    if (bands.headerTop)
        paintHeader(record, *bands.headerTop, columns);
    std::int32_t top = bands.firstRowTop;
    for (std::int32_t i = 0; i < bands.rowCount; ++i) {
        if (plan_.wraps()) {
            top = checked::add32(top, paintWrappedRow(record, bands.firstRow + i, top, columns, *cells));
            continue;
        }
        if (i > 0)
            top = checked::add32(top, plan_.rowHeight);
        paintRow(record, bands.firstRow + i, top, columns, cells);
    }
    paintFooter(record, page);
    return record;
}

void PagePainter::paintTitle(PageRecord& record) {
    const PlannedTitle& title = *plan_.title;
    record.text(title.x, title.y, title.text, plan_.titleFont,
                measure_.keepShaped(title.text, plan_.titleFont));
}

void PagePainter::paintHeader(PageRecord& record, std::int32_t top, const ColumnPage& columns) {
    const std::int32_t bottom = checked::add32(top, plan_.headerHeight);
    const std::int32_t px = plan_.pixelX;
    const std::int32_t py = plan_.pixelY;
    for (std::int32_t i = 0; i < columns.size(); ++i) {
        const PlannedColumn& c = plan_.columns[columns.column(i)];
        const std::int32_t left = c.headerLeft;
        const std::int32_t right = c.headerRight;
        // A light line along the top and left, a shadow along the right and bottom, the face
        // inside: each box paints over the ones before it.
        record.fill(boxOf(left, top, right, bottom), colour::ButtonShadow);
        record.fill(boxOf(left, top, checked::sub32(right, px), bottom), HeaderLight);
        record.fill(boxOf(checked::add32(left, px), checked::add32(top, py), right, bottom),
                    colour::ButtonShadow);
        const PageBox face = boxOf(checked::add32(left, px), checked::add32(top, py),
                                   checked::sub32(right, px), checked::sub32(bottom, py));
        record.fill(face, colour::ButtonFace);
        if (!c.captionLines.empty()) {
            paintLines(top, plan_.headerHeight, VerticalAlign::Top, c.captionLines.size(),
                       [&](std::size_t k, float y) {
                           const std::string& line = c.captionLines[k];
                           record.text(placeX(c.captionAlign, left, c.width, face.x2, line, std::nullopt,
                                              plan_.headerFont),
                                       y, line, plan_.headerFont,
                                       measure_.keepShaped(line, plan_.headerFont));
                       });
            continue;
        }
        const float y = placeY(top, c.captionHeight);
        const float x =
            placeX(c.captionAlign, left, c.width, face.x2, c.caption, c.captionWidth, plan_.headerFont);
        record.text(x, y, c.caption, plan_.headerFont, measure_.keepShaped(c.caption, plan_.headerFont));
    }
}

void PagePainter::paintRow(PageRecord& record, std::int32_t row, std::int32_t top, const ColumnPage& columns,
                           const PageCells* cells) {
    const std::int32_t bottom = checked::add32(top, plan_.rowHeight);
    const bool styled = plan_.cellStyles == ReportOptions::CellStyles::Model;
    for (std::int32_t column = 0; column < columns.size(); ++column) {
        const PlannedColumn& c = plan_.columns[columns.column(column)];
        const PageCells::Cell* read = cells ? &cells->at(row, column) : nullptr;
        const CellStyle style = read ? read->style : styled ? grid_.cellStyle(row, c.source) : CellStyle{};
        const TextFont font = cellFont(plan_, style);
        if (style.background)
            record.fill(plan_.cellInterior(c, top), *style.background);
        const CellMarks marks = read ? read->marks : grid_.cellMarks(row, c.source);
        // The text's room: the cell less its marks.
        const CellMarkPainter::Placed room = CellMarkPainter::place(plan_, c, top, marks);
        const CellValue fromGrid = read ? CellValue() : grid_.cellValue(row, c.source);
        const CellValue& value = read ? read->value : fromGrid;
        FittedCell shown{value.toText(), std::nullopt, font, CellFit::Text};
        if (!shown.text.empty()) {
            // One inset of five pixels in all, not one on each side.
            const double limit = checked::sub32(c.cellRight - room.textLeft, inset());
            shown = fitCell(std::move(shown.text), kindOf(value), limit, measure_, font);
            numbers_.note(c.source, shown.fit);
        }
        record.outline(boxOf(c.cellLeft, top, c.cellRight, bottom), CellOutline);
        CellMarkPainter::record(record, plan_, room, marks);
        const float y = placeY(top, measure_.textHeight(shown.text, shown.font));
        const HorizontalAlign alignment = read ? read->align : grid_.cellAlign(row, c.source);
        const float x = placeX(alignment, room.textLeft, room.textWidth, static_cast<float>(c.cellRight),
                               shown.text, shown.width, shown.font);
        record.text(x, y, shown.text, shown.font, measure_.keepShaped(shown.text, shown.font));
    }
}

std::int32_t PagePainter::paintWrappedRow(PageRecord& record, std::int32_t row, std::int32_t top,
                                          const ColumnPage& columns, const PageCells& cells) {
    const WrappedRow shown = shownRow(plan_, columns, cells, row, top, cells.height(row), measure_);
    const std::int32_t bottom = checked::add32(top, shown.height);
    for (std::int32_t column = 0; column < columns.size(); ++column) {
        const PlannedColumn& c = plan_.columns[columns.column(column)];
        const PageCells::Cell& cell = cells.at(row, std::size_t(column));
        if (cell.style.background)
            record.fill(plan_.cellInterior(c, top, shown.height), *cell.style.background);
        const CellMarkPainter::Placed room = CellMarkPainter::place(plan_, c, top, cell.marks);
        record.outline(boxOf(c.cellLeft, top, c.cellRight, bottom), CellOutline);
        CellMarkPainter::record(record, plan_, room, cell.marks);
        const WrappedCell& fitted = shown.cells[std::size_t(column)];
        numbers_.note(c.source, fitted.fit);
        const TextFont& font = fitted.font;
        // A number printed smaller stands in the middle of its line, as it does in a row band.
        const float lower =
            fitted.fit == CellFit::Smaller
                ? single((plan_.lineHeight -
                          static_cast<double>(measure_.textHeight(fitted.lines.front().text, font))) /
                         2.0)
                : 0.0f;
        paintLines(top, shown.height, cell.vertical, fitted.lines.size(), [&](std::size_t k, float y) {
            const FittedText& line = fitted.lines[k];
            const float x = placeX(cell.align, room.textLeft, room.textWidth, static_cast<float>(c.cellRight),
                                   line.text, line.width, font);
            record.text(x, y + lower, line.text, font, measure_.keepShaped(line.text, font));
        });
    }
    return shown.height;
}

void PagePainter::paintLines(std::int32_t top, std::int32_t height, VerticalAlign vertical, std::size_t count,
                             const std::function<void(std::size_t, float)>& line) {
    const double lines = static_cast<double>(count) * plan_.lineHeight;
    // At the top one inset down, or centred in the band and one device pixel down as a single
    // line is.
    const double first = vertical == VerticalAlign::Center
                             ? (height - lines) / 2.0 + top + plan_.pixelY
                             : static_cast<double>(top) + checked::mul16(layout::InsetPixels, plan_.pixelY);
    for (std::size_t k = 0; k < count; ++k)
        line(k, single(first + static_cast<double>(k) * plan_.lineHeight));
}

void PagePainter::paintFooter(PageRecord& record, std::int32_t page) {
    const PlannedFooter footer = layout::footer(plan_, page, measure_);
    const auto text = [&](float x, const std::string& shown) {
        record.text(x, footer.y, shown, plan_.rowFont, measure_.keepShaped(shown, plan_.rowFont));
    };
    text(footer.centreX, footer.centre);
    if (!footer.left.empty())
        text(footer.leftX, footer.left);
    if (!footer.right.empty())
        text(footer.rightX, footer.right);
}

float PagePainter::placeY(std::int32_t bandTop, float textHeight) const {
    // Centred in the band, then one device pixel down.
    return single((plan_.rowHeight - static_cast<double>(textHeight)) / 2.0 + bandTop + plan_.pixelY);
}

std::int16_t PagePainter::inset() const {
    return checked::mul16(layout::InsetPixels, plan_.pixelX);
}

float PagePainter::placeX(HorizontalAlign alignment, std::int32_t cellLeft, double width, float unknownX,
                          std::string_view text, std::optional<float> knownWidth, const TextFont& font) {
    auto textWidth = [&] {
        return static_cast<double>(knownWidth ? *knownWidth : measure_.textWidth(text, font));
    };
    switch (alignment) {
    case align::Left:
        return static_cast<float>(checked::add32(cellLeft, inset()));
    case align::Center:
        return single(cellLeft + (width - textWidth()) / 2.0);
    case align::Right: {
        const double tw = textWidth();
        return single(cellLeft + width - tw - inset());
    }
    default:
        return unknownX;
    }
}

} // namespace zp

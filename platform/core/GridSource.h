#pragma once

#include "platform/core/CellMarks.h"
#include "platform/core/CellStyle.h"
#include "platform/core/CellValue.h"
#include "platform/core/HorizontalAlign.h"
#include "platform/core/VerticalAlign.h"

#include <cstdint>
#include <string>

namespace zp {

// The grid as the report reads it, and nothing more: rows and columns count from 0, as Qt's do,
// columns in their source order. The report only reads; it calls every member on the thread the
// source lives on, while the source does not change. Every member may fail with a zp::Failure.
class GridSource {
public:
    virtual ~GridSource() = default;

    virtual std::int32_t columnCount() = 0;
    virtual std::int32_t rowCount() = 0;

    virtual std::string columnHeader(std::int32_t column) = 0;
    virtual bool columnVisible(std::int32_t column) = 0;
    virtual std::int32_t columnPosition(std::int32_t column) = 0; // display position from 0
    virtual std::int32_t columnWidth(std::int32_t column) = 0;    // screen pixels
    virtual HorizontalAlign columnHeaderAlign(std::int32_t column) = 0;
    // Twips per pixel of columnWidth: the screen's whose pixels the widths are, a 96-dpi screen's
    // unless the grid knows its own. A report that keeps the columns' own widths prints them so.
    virtual double columnPixelTwips() { return DefaultPixelTwips; }
    static constexpr double DefaultPixelTwips = 15.0;

    virtual CellValue cellValue(std::int32_t row, std::int32_t column) = 0;
    virtual HorizontalAlign cellAlign(std::int32_t row, std::int32_t column) = 0;
    // The cell's font and colours where the grid has its own; a plain cell where it has none.
    virtual CellStyle cellStyle(std::int32_t /*row*/, std::int32_t /*column*/) { return {}; }
    // Where the cell's text stands in a row taller than its lines (a wrapped report's); the top
    // where the grid says nothing.
    virtual VerticalAlign cellVerticalAlign(std::int32_t /*row*/, std::int32_t /*column*/) {
        return VerticalAlign::Top;
    }
    // The check box and decoration shown before the cell's text where the grid has them; none
    // where it has none.
    virtual CellMarks cellMarks(std::int32_t /*row*/, std::int32_t /*column*/) { return {}; }
};

} // namespace zp

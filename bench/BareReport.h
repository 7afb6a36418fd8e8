#pragma once

#include "platform/core/GridComponent.h"

#include <QString>
#include <cstdint>
#include <string>

namespace zp::bench {

// The report's drawing without the report: the same boxes, texts and footers on the same PDF
// device, from geometry worked out once (column edges, row height, rows per page, and one text
// width per column and text length), and no measuring or fitting per cell. It is the floor the
// report engine is compared against.
struct BareReportOutcome {
    std::int32_t pages = 0;
};

// How the bare program draws its texts and boxes.
enum class BareDrawing {
    // QPainter::drawText, which lays every text out again: the old floor, kept for information.
    DrawText,
    // The device's own pre-shaped glyph runs on Qt's PDF writer, one PDF operation per call, as
    // the device drew before it batched: the same PDF as that device then.
    GlyphRunsPerCall,
    // The same glyph runs on the report's own PDF writer, as the device draws them now (one TJ
    // per text, each page batched, pages made on every processor): the floor the engine is held
    // to, writing the same PDF operations.
    GlyphRunsBatched,
};

BareReportOutcome printBareReport(GridComponent& grid, const std::string& title, const QString& pdfFile,
                                  BareDrawing drawing);

} // namespace zp::bench

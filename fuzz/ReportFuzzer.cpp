// The report engine over random grids and printer catalogs.
//
// The input chooses a paper (size, resolution, unprintable offsets), a font model, a title, a grid
// of 0 to 60 columns (widths of 0, ordinary and beyond 16 bits; hidden columns; display positions
// that repeat or lie outside 1..n; any alignment values), its rows and cells (empty, numbers,
// texts with invalid UTF-8, control characters, combining marks, right-to-left runs, now and then
// a text of 1 MB, and where the input allows it null cells), and now and then a printer operation
// or a grid member that fails.
//
// Invariants checked on every run:
//
// A report that returns true
//   - met no failing grid member on the way;
//   - ended exactly one document, abandoned none, showed no message, and left the default pointer;
//   - drew 4 filled boxes per printed column (the header band) and one outline per printed column
//     and row, where the printed columns are the grid's visible ones in display order;
//   - kept every box inside the content's width. With L = contentLeft, R = contentLeft +
//     contentWidth (= contentRight, which may lie beyond the printable area by design), n printed
//     columns and p = pixelX: each cell edge is rounded on its own, so edge k lies within k/2 of
//     its exact place and every header box and row outline has both x in
//     [min(L, R) - n/2, max(L, R) + n/2]; the three inner boxes of a header cell are inset by p
//     and turn inside out in a cell narrower than 2p, so they may stand out by p more. Every band
//     starts exactly at L, its cells share their edges, and its last edge lies within n/2 of R.
//     (Single-precision positions beyond 2^24 add their own rounding, allowed for.) Where
//     contentWidth >= 0, physOffsetX >= 0 and n/2 + p <= the right margin, every box
//     therefore also lies on the paper, [-physOffsetX, paper width - physOffsetX];
//   - stacked the bands: each as high as the header band, its cells level, each starting where
//     the band above ends, except that a page breaks exactly when the band above ends at or below
//     contentHeight - 3 rowHeight, and the band after the break takes the header band's place;
//   - printed every caption exactly as dropping one character at a time until it fits (10 p
//     short of its cell's width, its first 1,000 characters at most) with "..." attached would
//     give, none where not even "..." fits; every cell text likewise (5 p short of the cell's
//     width, texts up to 256 bytes), but a number (an integer or double cell) whole: as it is, or
//     at the largest size of 9.9, 9.8, ... 7.0 points where that fits, or else as the most "#"
//     marks that fit, one at the least; placed
//     each by its alignment (left and right 5 p inside the cell, centred on the unrounded width,
//     any other value where the last box ended), centred in its band and one pixel lower; the
//     title at 12 points centred on half the content width one "W" below contentTop (without a
//     title the header band at Y = 0), and every footer centred likewise, one row height above
//     contentHeight;
//   - ended every page with its footer: NewPage count + 1 = pages, the last text is "Page <pages>".
// A report that returns false
//   - showed exactly one message, "<number>  <description>" under "ZorvanePrint", and left the
//     default pointer;
//   - left no document open and ended none, unless the failure came after the document was ended;
//   - when an injected printer failure fired, showed that failure and drew nothing after it;
//     otherwise failed only at the injected grid failure or for reasons of its own: overflow,
//     division by zero or a null cell (an injected printer failure may then have hit only the
//     clean-up, without hiding the first failure).
// No crash, leak or undefined behaviour on the way.
#include "dialogs/PrintCommand.h"
#include "dialogs/testing/ScriptedDialogs.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/WideGrid.h"
#include "platform/core/CheckedMath.h"
#include "platform/core/Failure.h"
#include "platform/core/Utf8Text.h"
#include "platform/testing/RecordingLog.h"
#include "platform/testing/RecordingMessageBox.h"
#include "platform/testing/RecordingPrinterCatalog.h"
#include "platform/testing/TextOracle.h"
#include "report/CellFitting.h"
#include "report/ReportLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace zp;
using Provider = FuzzedDataProvider;

// Pieces of text that reach the corners of text handling.
constexpr std::string_view Fragments[] = {
    "A",
    "W",
    "i",
    " ",
    "Name 07",
    "...",
    "\t",
    "\n",
    "\r",
    "\x01",
    "\x1b[31m",
    "\x7f",
    std::string_view("\0", 1),
    "e\xcc\x81",                                        // e with a combining acute
    "\xcc\x81\xcc\xa8",                                 // combining marks with no base
    "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d",                 // Hebrew
    "\xd8\xa7\xd9\x84\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a", // Arabic
    "\xe2\x80\xae",
    "\xe2\x80\x8f",
    "\xe2\x80\xac",
    "\xe2\x81\xa7", // RLO, RLM, PDF, RLI
    "\xe2\x80\x8b",
    "\xe2\x80\x8d",                                 // zero-width space and joiner
    "\xef\xbf\xbd",                                 // replacement character
    "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",             // emoji with a skin tone
    "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9", // joined emoji
    "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa",             // a flag
    "\xe4\xb8\xad\xe6\x96\x87",
    "\xef\xbc\xa1",                         // CJK, a full-width letter
    "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7", // a Devanagari conjunct
    "\xc0\x80",
    "\xed\xa0\x80",
    "\xf4\x90\x80\x80",
    "\xff",
    "\xe2\x82",
    "\x80", // invalid UTF-8
};

std::string fuzzText(Provider& in, int maxPieces) {
    if (in.ConsumeIntegralInRange<int>(0, 3) == 0) {
        return in.ConsumeRandomLengthString(48);
    }
    std::string out;
    const int pieces = in.ConsumeIntegralInRange<int>(0, maxPieces);
    for (int i = 0; i < pieces; ++i) {
        out += Fragments[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Fragments) - 1)];
    }
    return out;
}

std::string hugeText(Provider& in) {
    const std::string_view piece =
        Fragments[in.ConsumeIntegralInRange<std::size_t>(0, std::size(Fragments) - 1)];
    std::string out(piece.empty() ? "W" : piece);
    while (out.size() < (1u << 20)) {
        out += out; // few large appends: a byte-wise loop under coverage would dominate the run
    }
    return out;
}

// Choices are made so that an exhausted input (the provider then yields the lowest value) gives
// the ordinary case: rare cases sit at the top of each range.

// Mostly a value from the range, now and then any 32-bit value.
std::int32_t mostlyIn(Provider& in, std::int32_t lo, std::int32_t hi) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 15) {
        return in.ConsumeIntegral<std::int32_t>();
    }
    return in.ConsumeIntegralInRange<std::int32_t>(lo, hi);
}

// A paper side: a common size, any size up to 40000 twips, a tiny one, or any value at all.
std::int32_t paperSide(Provider& in, std::int32_t common) {
    constexpr std::int32_t Sides[] = {11906, 16838, 8391, 20160};
    const int kind = in.ConsumeIntegralInRange<int>(0, 7);
    if (kind == 0) {
        return common;
    }
    if (kind <= 4) {
        return Sides[kind - 1];
    }
    if (kind == 5) {
        return in.ConsumeIntegralInRange<std::int32_t>(0, 40000);
    }
    if (kind == 6) {
        return in.ConsumeIntegralInRange<std::int32_t>(0, 2000);
    }
    return in.ConsumeIntegral<std::int32_t>();
}

std::int32_t resolution(Provider& in) {
    constexpr std::int32_t Resolutions[] = {600, 300, 1200, 72, 96, 150, 200, 360, 720, 2400};
    const auto kind = in.ConsumeIntegralInRange<std::size_t>(0, std::size(Resolutions) + 1);
    if (kind < std::size(Resolutions)) {
        return Resolutions[kind];
    }
    return kind == std::size(Resolutions) ? in.ConsumeIntegralInRange<std::int32_t>(1, 5000)
                                          : in.ConsumeIntegral<std::int32_t>();
}

float fontFactor(Provider& in, float usual) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
    case 12:
        return 0.0f;
    case 13:
        return in.ConsumeFloatingPoint<float>(); // anything, infinities and huge values included
    case 14:
        return std::numeric_limits<float>::quiet_NaN();
    case 15:
        return -usual;
    default:
        return usual * in.ConsumeFloatingPointInRange<float>(1.0f, 4.0f);
    }
}

HorizontalAlign alignment(Provider& in) {
    if (in.ConsumeIntegralInRange<int>(0, 15) == 15) {
        return in.ConsumeIntegral<std::int32_t>();
    }
    return in.ConsumeIntegralInRange<HorizontalAlign>(0, 3);
}

std::int32_t width(Provider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 9)) {
    case 7:
        return 0;
    case 8:
        return in.ConsumeIntegralInRange<std::int32_t>(32767, 70000);
    case 9:
        return in.ConsumeIntegralInRange<std::int32_t>(0, std::numeric_limits<std::int32_t>::max());
    default:
        return in.ConsumeIntegralInRange<std::int32_t>(1, 300);
    }
}

void tryStep(auto&& step) {
    try {
        step();
    } catch (const Failure&) {
        // A value the grid refuses is simply not part of this input's grid.
    }
}

struct Input {
    RecordingPrinterCatalog::Paper paper;
    RecordingPrinterCatalog::FontModel font;
    std::string title;
    std::optional<std::size_t> failAt;
    Failure injected{0, ""};
    const char* hugeText = "none"; // where the 1 MB text went
    std::optional<std::size_t> gridFailAt;
    Failure gridInjected{0, ""};
};

// A hash of the whole input: a choice made from it is not inherited by the input's mutations, and
// comparisons on it give libFuzzer nothing to steer by, so it stays as rare as it is meant to be.
std::uint32_t wholeInputHash(const std::uint8_t* data, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i) {
        h = (h ^ data[i]) * 16777619u;
    }
    return h;
}

Input makeInput(Provider& in, fuzzing::WideGrid& grid, std::uint32_t hash) {
    Input input;
    input.paper.widthTwips = paperSide(in, 12240);
    input.paper.heightTwips = paperSide(in, 15840);
    input.paper.dpiX = resolution(in);
    input.paper.dpiY = in.ConsumeBool() ? resolution(in) : input.paper.dpiX;
    // Up to an inch of unprintable border, now and then any value.
    input.paper.offsetXPixels = mostlyIn(in, 0, std::clamp(input.paper.dpiX, 0, 5000));
    input.paper.offsetYPixels = mostlyIn(in, 0, std::clamp(input.paper.dpiY, 0, 5000));
    input.font.charWidthPerPoint = fontFactor(in, 10.0f);
    input.font.boldExtraPerPoint = fontFactor(in, 1.0f);
    input.font.lineHeightPerPoint = fontFactor(in, 24.0f);

    // A text of 1 MB costs a hundred ordinary runs: one input in 512.
    const bool huge = hash % 512 == 0;
    const int hugeWhere = in.ConsumeIntegralInRange<int>(0, 2); // title, a caption, a cell
    const bool nulls = in.ConsumeIntegralInRange<int>(0, 7) == 7;
    if (in.ConsumeIntegralInRange<int>(0, 7) == 7) {
        input.failAt = in.ConsumeIntegralInRange<std::size_t>(1, 600);
        input.injected = Failure(in.ConsumeIntegral<std::int32_t>(), "Injected printer failure");
    }
    if (in.ConsumeIntegralInRange<int>(0, 7) == 7) {
        input.gridFailAt = in.ConsumeIntegralInRange<std::size_t>(1, 2000);
        input.gridInjected = Failure(in.ConsumeIntegral<std::int32_t>(), "Injected grid failure");
    }
    if (in.ConsumeBool()) {
        input.title = fuzzText(in, 8);
    }

    const std::int32_t columns = in.ConsumeIntegralInRange<std::int32_t>(0, 60);
    for (std::int32_t c = 1; c <= columns; ++c) {
        const std::string key = "k" + std::to_string(c);
        std::optional<std::int16_t> initial;
        if (in.ConsumeBool()) {
            initial = in.ConsumeIntegralInRange<std::int16_t>(0, 400);
        }
        tryStep([&] { grid.addColumn(key, fuzzText(in, 4), initial, alignment(in)); });
    }
    const std::int32_t added = grid.columnCount();
    for (std::int32_t c = 0; c < added; ++c) {
        if (in.ConsumeBool()) {
            grid.overrideWidth(c, width(in));
        }
        grid.setColumnVisible(c, in.ConsumeIntegralInRange<int>(0, 4) != 4);
        if (in.ConsumeBool()) {
            grid.columnByKey(grid.columnKey(c)).setAlign(alignment(in));
        }
    }
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 2: { // another display order
        std::vector<std::int32_t> order(static_cast<std::size_t>(added));
        std::iota(order.begin(), order.end(), 0);
        for (std::size_t i = order.size(); i > 1; --i) {
            std::swap(order[i - 1], order[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
        }
        for (std::int32_t c = 0; c < added; ++c) {
            grid.memory().setColumnPosition(c, order[static_cast<std::size_t>(c)]);
        }
        break;
    }
    case 3: // repeated and out-of-range positions
        for (std::int32_t c = 0; c < added; ++c) {
            grid.memory().setColumnPosition(c, in.ConsumeIntegralInRange<std::int32_t>(-2, added + 1));
        }
        break;
    default:
        break;
    }

    // Rows are kept few enough for a useful rate of runs; pages still break on small papers.
    const std::int32_t maxRows = added == 0 ? 40 : std::max(1, 800 / added);
    const std::int32_t rows = in.ConsumeIntegralInRange<std::int32_t>(0, std::min(40, maxRows));
    grid.setRowCount(rows);
    for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < added; ++c) {
            switch (in.ConsumeIntegralInRange<int>(0, 15)) {
            case 0:
                break; // empty
            case 1:
                grid.setCellValue(r, c, CellValue::integer(in.ConsumeIntegral<std::int32_t>()));
                break;
            case 2:
                grid.setCellValue(r, c, CellValue::number(in.ConsumeFloatingPoint<double>()));
                break;
            case 3:
                grid.setCellValue(r, c, nulls ? CellValue::null() : CellValue::text("Name 07"));
                break;
            default:
                grid.setCellValue(r, c, CellValue::text(fuzzText(in, 6)));
                break;
            }
            if (in.ConsumeIntegralInRange<int>(0, 7) == 0) {
                grid.memory().setCellAlign(r, c, alignment(in));
            }
        }
    }

    if (huge) {
        if (hugeWhere == 0 || added == 0) {
            input.title = hugeText(in);
            input.hugeText = "title";
        } else if (hugeWhere == 1 || rows == 0 || input.font.charWidthPerPoint < 0.0f) {
            // (In a font whose texts narrow as they grow, the cell's text is fitted by trying
            // every length from the longest down, the rule itself: for 1 MB, hours.)
            // Captions cannot be changed after addColumn; a last column carries the long one.
            tryStep([&] { grid.addColumn("huge", hugeText(in)); });
            input.hugeText = "caption";
        } else {
            const std::int32_t c = in.ConsumeIntegralInRange<std::int32_t>(0, added - 1);
            grid.setCellValue(in.ConsumeIntegralInRange<std::int32_t>(0, rows - 1), c,
                              CellValue::text(hugeText(in)));
            input.hugeText = "cell";
        }
    }
    return input;
}

// --- reading the device's log ------------------------------------------------------------------

using Box = recording::BoxLine;

std::optional<Box> parseBox(const std::string& line, bool filled) {
    auto box = recording::boxLine(line);
    return box && box->filled == filled ? box : std::nullopt;
}

std::optional<std::string> printedText(const std::string& line) {
    auto printed = recording::printedLine(line);
    return printed ? std::optional<std::string>(std::move(printed->text)) : std::nullopt;
}

std::pair<double, double> printedAt(const std::string& line) {
    const auto printed = recording::printedLine(line);
    ZP_FUZZ_CHECK(printed.has_value(), line);
    return {printed->x, printed->y};
}

// Single-precision positions as the engine hands them over; NaN matches NaN.
bool samePosition(double logged, double expected) {
    const float a = static_cast<float>(logged);
    const float b = static_cast<float>(expected);
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The printed columns by their rule, not by the engine's loop: for each display position
// 0..count - 1 the first column holding it, visible ones only. Sorting (position, column) pairs and
// dropping repeated positions keeps exactly the first column of each position.
std::vector<std::int32_t> printedColumns(GridComponent& grid) {
    const std::int32_t n = grid.columnCount();
    std::vector<std::pair<std::int32_t, std::int32_t>> byPosition;
    for (std::int32_t c = 0; c < n; ++c) {
        const std::int32_t position = grid.columnPosition(c);
        if (position >= 0 && position < n) {
            byPosition.emplace_back(position, c);
        }
    }
    std::sort(byPosition.begin(), byPosition.end());
    byPosition.erase(std::unique(byPosition.begin(), byPosition.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     byPosition.end());
    std::vector<std::int32_t> columns;
    for (const auto& [position, column] : byPosition) {
        if (grid.columnVisible(column)) {
            columns.push_back(column);
        }
    }
    return columns;
}

// What dropping one character at a time gives, measured on a twin device in the base font.
std::string expectedFit(TextMeasure& twin, std::string fullText, double limit) {
    std::string shown = fullText;
    while (!fullText.empty() && !(static_cast<double>(twin.textWidth(shown, {})) < limit)) {
        std::string shorter(test::withoutLastCharacter(fullText));
        ZP_FUZZ_CHECK(shorter.size() < fullText.size(), "dropping the last character keeps " +
                                                            std::to_string(fullText.size()) + " bytes of \"" +
                                                            fullText + "\"");
        fullText = std::move(shorter);
        shown = fullText + "...";
    }
    return shown;
}

// The caption rule, on the twin in the header's bold font: of a caption longer than the cap
// only its first characters are candidates, and one that does not fit even as "..." is left out.
std::string expectedCaption(TextMeasure& twin, std::string caption, double room) {
    const TextFont bold{10.0f, true};
    std::string shown = caption;
    const std::vector<std::size_t> ends =
        caption.size() > MostCaptionCharacters ? utf8::characterEnds(caption) : std::vector<std::size_t>{};
    if (ends.size() > MostCaptionCharacters) {
        caption.resize(ends[MostCaptionCharacters - 1]);
        shown = caption + "...";
    }
    while (!caption.empty() && !(static_cast<double>(twin.textWidth(shown, bold)) < room)) {
        caption = std::string(test::withoutLastCharacter(caption));
        shown = caption + "...";
    }
    return static_cast<double>(twin.textWidth(shown, bold)) < room ? shown : std::string();
}

// What a number shows, by its rule on the twin: whole where it fits, else at the largest size in
// tenths of a point from 9.9 down to 7.0 that fits, else the most "#" marks that fit, one at the
// least, at 10 points.
struct ShownNumber {
    std::string text;
    float size = 10.0f;
};
ShownNumber expectedNumber(TextMeasure& twin, const std::string& number, double limit) {
    if (static_cast<double>(twin.textWidth(number, {})) < limit) {
        return {number, 10.0f};
    }
    for (int tenths = 99; tenths >= 70; --tenths) {
        TextFont smaller;
        smaller.size = static_cast<float>(tenths / 10.0);
        if (static_cast<double>(twin.textWidth(number, smaller)) < limit) {
            return {number, smaller.size};
        }
    }
    std::size_t marks = 1;
    while (marks < MostMarks &&
           static_cast<double>(twin.textWidth(std::string(marks + 1, '#'), {})) < limit) {
        ++marks;
    }
    return {std::string(marks, '#'), 10.0f};
}

std::string where(std::size_t index, const std::string& line) {
    return "log line " + std::to_string(index) + ": " + line;
}

void checkSuccess(const Input& input, RecordingPrinterCatalog& device, const RecordingMessageBox& messages,
                  const PageMetrics& m, fuzzing::WideGrid& grid) {
    ZP_FUZZ_CHECK(messages.messages().empty(), messages.messages().front().text);
    ZP_FUZZ_CHECK(device.documentState() == RecordingPrinterCatalog::DocumentState::Ended,
                  "document not ended");
    ZP_FUZZ_CHECK(device.endedDocuments() == 1 && device.abandonedDocuments() == 0, "documents");
    ZP_FUZZ_CHECK(device.mousePointer() == MousePointer::Default, "pointer");

    // The page metrics follow from the paper.
    ZP_FUZZ_CHECK(m.leftMargin == layout::LeftMargin && m.topMargin == layout::TopMargin &&
                      m.rightMargin == layout::RightMargin && m.bottomMargin == layout::BottomMargin,
                  "margins");
    const double exactOffsetX = static_cast<double>(input.paper.offsetXPixels) * 1440.0 / input.paper.dpiX;
    ZP_FUZZ_CHECK(std::abs(m.physOffsetX - exactOffsetX) <= 0.5 + std::abs(exactOffsetX) * 1e-6,
                  "physOffsetX");
    ZP_FUZZ_CHECK(m.contentLeft == std::max(0, layout::LeftMargin - m.physOffsetX), "contentLeft");
    ZP_FUZZ_CHECK(m.contentRight == input.paper.widthTwips - layout::RightMargin - m.physOffsetX,
                  "contentRight");
    ZP_FUZZ_CHECK(m.contentWidth == m.contentRight - m.contentLeft, "contentWidth");

    const std::vector<std::string>& log = device.log();
    const std::vector<std::int32_t> columns = printedColumns(grid);
    const std::size_t n = columns.size();
    const std::int32_t rows = grid.rowCount();

    std::vector<Box> filled;
    std::vector<Box> outlines;
    std::vector<std::size_t> outlineLine;
    std::vector<std::size_t> filledLine;
    std::size_t newPages = 0;
    std::optional<std::size_t> finished;
    std::optional<std::size_t> lastText;
    for (std::size_t i = 0; i < log.size(); ++i) {
        ZP_FUZZ_CHECK(!log[i].starts_with("!"), where(i, log[i]));
        if (const auto b = parseBox(log[i], true)) {
            filled.push_back(*b);
            filledLine.push_back(i);
        } else if (const auto o = parseBox(log[i], false)) {
            outlines.push_back(*o);
            outlineLine.push_back(i);
        } else if (log[i] == "NewPage") {
            ++newPages;
        } else if (log[i] == "Finish") {
            ZP_FUZZ_CHECK(!finished, where(i, log[i]));
            finished = i;
        } else if (log[i].starts_with("Text \"")) {
            ZP_FUZZ_CHECK(!finished, "printed after Finish: " + where(i, log[i]));
            lastText = i;
        }
    }
    ZP_FUZZ_CHECK(filled.size() == 4 * n,
                  std::to_string(filled.size()) + " header boxes for " + std::to_string(n));
    ZP_FUZZ_CHECK(outlines.size() == n * static_cast<std::size_t>(rows),
                  std::to_string(outlines.size()) + " outlines");
    const std::int32_t pages = device.pagesInDocument();
    ZP_FUZZ_CHECK(static_cast<std::int32_t>(newPages) + 1 == pages, std::to_string(pages) + " pages");
    ZP_FUZZ_CHECK(lastText && printedText(log[*lastText]) == "Page " + std::to_string(pages),
                  lastText ? log[*lastText] : "no text");

    RecordingPrinterCatalog twin;
    twin.setPaper(input.paper);
    twin.setFontModel(input.font);
    const PageGeometry page = twin.printer().pageGeometry();
    const std::int16_t p = checked::toInt16(page.pixelX);

    const double L = m.contentLeft;
    const double R = static_cast<double>(m.contentLeft) + m.contentWidth;
    const double rounding = static_cast<double>(n) / 2.0;
    const double floats = (std::max(std::abs(L), std::abs(R)) + rounding + std::abs(p)) * 0x1p-23;
    const double lo = std::min(L, R) - rounding - floats;
    const double hi = std::max(L, R) + rounding + floats;
    const double inset = std::abs(static_cast<double>(p));
    const auto inside = [](const Box& b, double low, double high) {
        return b.x1 >= low && b.x1 <= high && b.x2 >= low && b.x2 <= high;
    };
    const auto boxText = [](const Box& b) {
        return std::to_string(b.x1) + "," + std::to_string(b.y1) + " " + std::to_string(b.x2) + "," +
               std::to_string(b.y2);
    };
    const std::string span = " not within [" + std::to_string(lo) + ", " + std::to_string(hi) + "] (L " +
                             std::to_string(L) + ", R " + std::to_string(R) + ", p " + std::to_string(p) +
                             ")";
    const bool onPaperApplies =
        m.contentWidth >= 0 && m.physOffsetX >= 0 && rounding + inset <= layout::RightMargin;
    const double paperLeft = -static_cast<double>(m.physOffsetX) - floats;
    const double paperRight = static_cast<double>(input.paper.widthTwips) - m.physOffsetX + floats;

    for (std::size_t i = 0; i < filled.size(); ++i) {
        const Box& b = filled[i];
        const double extra = i % 4 == 0 ? 0.0 : inset;
        ZP_FUZZ_CHECK(inside(b, lo - extra, hi + extra), where(filledLine[i], log[filledLine[i]]) + span);
        ZP_FUZZ_CHECK(!onPaperApplies || inside(b, paperLeft, paperRight), "off the paper: " + boxText(b));
    }
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        ZP_FUZZ_CHECK(inside(outlines[i], lo, hi), where(outlineLine[i], log[outlineLine[i]]) + span);
        ZP_FUZZ_CHECK(!onPaperApplies || inside(outlines[i], paperLeft, paperRight), "off the paper");
    }
    const float left = static_cast<float>(m.contentLeft);
    const auto checkBand = [&](const std::vector<Box>& boxes, std::size_t first, std::size_t step) {
        ZP_FUZZ_CHECK(static_cast<float>(boxes[first].x1) == left, "band starts at " + boxText(boxes[first]));
        for (std::size_t j = 1; j < n; ++j) {
            ZP_FUZZ_CHECK(boxes[first + j * step].x1 == boxes[first + (j - 1) * step].x2,
                          "cells do not meet");
        }
        const Box& last = boxes[first + (n - 1) * step];
        ZP_FUZZ_CHECK(std::abs(last.x2 - R) <= rounding + floats, "band ends at " + boxText(last) + span);
    };
    if (n > 0) {
        checkBand(filled, 0, 4);
        for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
            checkBand(outlines, r * n, 1);
        }
    }

    // Bands: each as high as the header band, its cells level; on one page each band starts where
    // the one above ends, and a page breaks exactly when the band above ends at or below
    // contentHeight - 3 rowHeight, the next band then taking the header band's place.
    const double headerTop = filled[0].y1;
    // 1.5 times the height of "W" in the base font, as the engine measures it.
    const double rowHeight =
        checked::toInt16(static_cast<double>(twin.printer().textHeight("W", {})) * layout::RowHeightPerW);
    const bool exactY = std::abs(headerTop) < 0x1p23 &&
                        std::abs(static_cast<double>(m.contentHeight)) < 0x1p23 &&
                        std::abs(rowHeight) * (rows + 4.0) < 0x1p23;
    if (exactY) {
        ZP_FUZZ_CHECK(filled[0].y2 - filled[0].y1 == rowHeight, "header band " + boxText(filled[0]));
        const double limit = m.contentHeight - 3.0 * rowHeight;
        double above = filled[0].y2;
        std::size_t pageBreaks = 0;
        for (std::size_t r = 0; r < static_cast<std::size_t>(rows); ++r) {
            const Box& b = outlines[r * n];
            const std::size_t from = r == 0 ? filledLine.back() : outlineLine[r * n - 1];
            std::size_t breaks = 0;
            for (std::size_t i = from; i < outlineLine[r * n]; ++i) {
                breaks += log[i] == "NewPage" ? 1 : 0;
            }
            ZP_FUZZ_CHECK(breaks == (above < limit ? 0u : 1u),
                          "row " + std::to_string(r + 1) + ": " + std::to_string(breaks) +
                              " page breaks after a band ending at " + std::to_string(above) + ", limit " +
                              std::to_string(limit));
            pageBreaks += breaks;
            ZP_FUZZ_CHECK(b.y1 == (breaks == 0 ? above : headerTop),
                          "row " + std::to_string(r + 1) + " at " + boxText(b));
            for (std::size_t j = 0; j < n; ++j) {
                const Box& cell = outlines[r * n + j];
                ZP_FUZZ_CHECK(cell.y1 == b.y1 && cell.y2 - cell.y1 == rowHeight, "cell at " + boxText(cell));
            }
            above = b.y2;
        }
        ZP_FUZZ_CHECK(pageBreaks == newPages, "page breaks outside the row loop");
    }

    // Captions whole; cell texts shortened exactly as the one-character-at-a-time rule would.
    // Every text placed by its alignment: left and right 5 p inside the cell, centred on W, any
    // other value where the last box ended; vertically centred in the band, then p lower.
    const auto nextPrint = [&](std::size_t from) {
        for (std::size_t i = from + 1; i < log.size(); ++i) {
            if (log[i].starts_with("Text \"")) {
                return i;
            }
        }
        ZP_FUZZ_CHECK(false, "no text after " + where(from, log[from]));
        return log.size();
    };
    std::int64_t totalWidth = 0;
    for (const std::int32_t c : columns) {
        totalWidth += grid.columnWidth(c);
    }
    const double scale = static_cast<double>(m.contentWidth) / static_cast<double>(totalWidth);
    const std::int16_t py = checked::toInt16(page.pixelY);
    const auto checkPlacement = [&](std::size_t printLine, HorizontalAlign alignment, double cellLeft,
                                    double lastBoxX, double w, double bandTop, const std::string& text,
                                    const TextFont& font) {
        if (std::max({std::abs(cellLeft), std::abs(lastBoxX), std::abs(bandTop)}) >= 0x1p24) {
            return; // the logged edges are no longer the engine's exact integers
        }
        const double tw = static_cast<double>(twin.printer().textWidth(text, font));
        double x = lastBoxX;
        switch (alignment) {
        case align::Left:
            x = cellLeft + layout::InsetPixels * p;
            break;
        case align::Center:
            x = cellLeft + (w - tw) / 2.0;
            break;
        case align::Right:
            x = cellLeft + w - tw - layout::InsetPixels * p;
            break;
        default:
            break;
        }
        const double y =
            (rowHeight - static_cast<double>(twin.printer().textHeight(text, font))) / 2.0 + bandTop + py;
        const auto [loggedX, loggedY] = printedAt(log[printLine]);
        ZP_FUZZ_CHECK(samePosition(loggedX, x) && samePosition(loggedY, y),
                      where(printLine, log[printLine]) + ": expected at " + std::to_string(x) + "," +
                          std::to_string(y));
    };
    const TextFont bold{10.0f, true};
    for (std::size_t j = 0; j < n; ++j) {
        const Box& cell = filled[4 * j];
        if (std::max(std::abs(cell.x1), std::abs(cell.x2)) > 0x1p24) {
            continue; // the cell's width is no longer exact
        }
        const std::size_t line = nextPrint(filledLine[4 * j + 3]);
        const std::string shown = *printedText(log[line]);
        const double room = (cell.x2 - cell.x1) - 2.0 * layout::InsetPixels * p;
        ZP_FUZZ_CHECK(shown == expectedCaption(twin.printer(), grid.columnHeader(columns[j]), room),
                      "caption of column " + std::to_string(columns[j]) + " shows \"" + shown + "\"");
        checkPlacement(line, grid.columnHeaderAlign(columns[j]), cell.x1, filled[4 * j + 3].x2,
                       grid.columnWidth(columns[j]) * scale, cell.y1, shown, bold);
    }
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const auto r = static_cast<std::int32_t>(i / n);
        const std::int32_t c = columns[i % n];
        const std::size_t line = nextPrint(outlineLine[i]);
        const auto printed = recording::printedLine(log[line]);
        if (printed->text.size() <= 4096) {
            TextFont font;
            font.size = printed->font.empty() ? 10.0f : std::stof(printed->font);
            checkPlacement(line, grid.cellAlign(r, c), outlines[i].x1, outlines[i].x2,
                           grid.columnWidth(c) * scale, outlines[i].y1, printed->text, font);
        }
    }
    // The title at 12 points, centred on half the content width, one "W" below contentTop; without
    // a title the header band stands at the very top of the printable area.
    if (input.title.empty()) {
        ZP_FUZZ_CHECK(filled[0].y1 == 0.0, "no title, header band at " + boxText(filled[0]));
    } else if (input.title.size() <= 4096) {
        const std::size_t line = nextPrint(0);
        ZP_FUZZ_CHECK(printedText(log[line]) == input.title, where(line, log[line]));
        const TextFont title{layout::TitlePoints, false, false};
        const double x =
            m.contentWidth / 2.0 - static_cast<double>(twin.printer().textWidth(input.title, title)) / 2.0;
        const double y = m.contentTop + static_cast<double>(twin.printer().textHeight("W", title));
        const auto [loggedX, loggedY] = printedAt(log[line]);
        ZP_FUZZ_CHECK(samePosition(loggedX, x) && samePosition(loggedY, y),
                      where(line, log[line]) + ": expected at " + std::to_string(x) + "," +
                          std::to_string(y));
    }

    // Footers centred on half the content width, one row height above contentHeight.
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i] != "NewPage" && log[i] != "Finish") {
            continue;
        }
        std::size_t footer = i;
        while (footer > 0 && !log[footer].starts_with("Text \"")) {
            --footer;
        }
        const std::string text = *printedText(log[footer]);
        ZP_FUZZ_CHECK(text.starts_with("Page "), where(footer, log[footer]));
        const auto [x, y] = printedAt(log[footer]);
        const double expectedX =
            m.contentWidth / 2.0 - static_cast<double>(twin.printer().textWidth(text, {})) / 2.0;
        ZP_FUZZ_CHECK(samePosition(x, expectedX) && samePosition(y, m.contentHeight - rowHeight),
                      where(footer, log[footer]) + ": expected at " + std::to_string(expectedX) + "," +
                          std::to_string(m.contentHeight - rowHeight));
    }
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        const Box& b = outlines[i];
        if (std::max(std::abs(b.x1), std::abs(b.x2)) > 0x1p24) {
            continue; // the cell's width is no longer exact
        }
        const auto r = static_cast<std::int32_t>(i / n);
        const std::int32_t c = columns[i % n];
        const CellValue value = grid.cellValue(r, c);
        const std::string fullText = value.toText();
        if (fullText.size() > 256) {
            continue; // the reference costs a measurement per character
        }
        const double limit = (b.x2 - b.x1) - layout::InsetPixels * p;
        const auto printed = recording::printedLine(log[nextPrint(outlineLine[i])]);
        const std::string cell = "cell " + std::to_string(r) + "," + std::to_string(c) + " shows \"" +
                                 printed->text + "\" " + printed->font;
        if (value.isNumber()) {
            const ShownNumber expected = expectedNumber(twin.printer(), fullText, limit);
            const std::string font =
                expected.size == 10.0f ? std::string() : recording::number(expected.size);
            ZP_FUZZ_CHECK(printed->text == expected.text && printed->font == font,
                          cell + ", expected \"" + expected.text + "\" " + font);
            continue;
        }
        const std::string expected = expectedFit(twin.printer(), fullText, limit);
        ZP_FUZZ_CHECK(printed->text == expected, cell + ", expected \"" + expected + "\"");
    }
}

// What a failed report does after its failure: drop the document, reset the pointer.
bool isCleanUp(const std::string& operation) {
    return operation == "Abandon" || operation == "Pointer 0";
}

void checkFailure(const Input& input, RecordingPrinterCatalog& device, const RecordingMessageBox& messages) {
    ZP_FUZZ_CHECK(messages.messages().size() == 1, std::to_string(messages.messages().size()) + " messages");
    const RecordingMessageBox::Message& message = messages.messages().front();
    ZP_FUZZ_CHECK(message.title == "ZorvanePrint", message.title);

    const std::vector<std::string>& log = device.log();
    std::optional<std::size_t> failed;
    bool endedBefore = false;
    for (std::size_t i = 0; i < log.size(); ++i) {
        if (log[i].starts_with("!")) {
            ZP_FUZZ_CHECK(!failed, "two failed operations");
            failed = i;
        } else if (log[i] == "Finish" && !failed) {
            endedBefore = true;
        }
    }
    const bool own = message.text.starts_with("6  ") || message.text.starts_with("11  ") ||
                     message.text.starts_with("94  ");
    const bool fromGrid = input.gridFailAt && message.text == input.gridInjected.messageText();
    bool abandonFailed = false;
    if (failed && message.text == input.injected.messageText()) {
        // The injected failure stopped the report: only the clean-up may follow it.
        for (std::size_t i = *failed + 1; i < log.size(); ++i) {
            ZP_FUZZ_CHECK(isCleanUp(log[i]), "after the failure: " + where(i, log[i]));
        }
    } else {
        // The report failed for a reason of its own or at the grid; an injected printer failure
        // can then only have hit its clean-up, which must not hide the first failure.
        ZP_FUZZ_CHECK(own || fromGrid, message.text);
        if (failed) {
            ZP_FUZZ_CHECK(log[*failed].starts_with("!") && isCleanUp(log[*failed].substr(1)),
                          where(*failed, log[*failed]));
            abandonFailed = log[*failed] == "!Abandon";
        }
    }
    const bool pointerFailed =
        failed && !(message.text == input.injected.messageText()) && log[*failed] == "!Pointer 0";
    ZP_FUZZ_CHECK(pointerFailed || device.mousePointer() == MousePointer::Default, "pointer");
    if (endedBefore) {
        ZP_FUZZ_CHECK(device.endedDocuments() == 1, "ended documents");
    } else if (!abandonFailed) {
        ZP_FUZZ_CHECK(device.endedDocuments() == 0, "a failed report ended its document");
        const auto state = device.documentState();
        ZP_FUZZ_CHECK(state == RecordingPrinterCatalog::DocumentState::None ||
                          state == RecordingPrinterCatalog::DocumentState::Abandoned,
                      "the failed report's document is still open");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Provider in(data, size);
    fuzzing::WideGrid grid;
    const Input input = makeInput(in, grid, wholeInputHash(data, size));

    RecordingPrinterCatalog device;
    device.setPaper(input.paper);
    device.setFontModel(input.font);
    RecordingMessageBox messages;
    test::ScriptedDialogs dialogs;
    PrintCommand module(device, messages, dialogs);
    device.clearLog();
    if (input.failAt) {
        device.failAt(*input.failAt, input.injected);
    }
    const std::size_t gridCallsBefore = grid.memory().callCount();
    if (input.gridFailAt) {
        grid.memory().failAt(*input.gridFailAt, input.gridInjected);
    }

    if (std::getenv("ZP_FUZZ_DESCRIBE") != nullptr) {
        // What an input stands for, to read a finding or to pick seeds.
        std::fprintf(
            stderr,
            "paper %dx%d at %dx%d dpi, offsets %d,%d px; font %g/%g/%g; %d columns, %d rows; title %zu "
            "bytes; 1 MB text: %s; failure injected at %zu\n",
            input.paper.widthTwips, input.paper.heightTwips, input.paper.dpiX, input.paper.dpiY,
            input.paper.offsetXPixels, input.paper.offsetYPixels,
            static_cast<double>(input.font.charWidthPerPoint),
            static_cast<double>(input.font.boldExtraPerPoint),
            static_cast<double>(input.font.lineHeightPerPoint), grid.columnCount(), grid.rowCount(),
            input.title.size(), input.hugeText, input.failAt.value_or(0));
    }
    const bool printed = module.printReport(grid, input.title);
    grid.memory().clearFailure(); // the checks read the grid too
    const bool gridFailed =
        input.gridFailAt && grid.memory().callCount() - gridCallsBefore >= *input.gridFailAt;
    ZP_FUZZ_CHECK(!(printed && gridFailed), "a failing grid member did not stop the report");
    if (std::getenv("ZP_FUZZ_DESCRIBE") != nullptr) {
        std::fprintf(stderr, "%s\n-> %s\n", device.logText().c_str(), printed ? "printed" : "failed");
    }
    if (printed) {
        // The metrics the report laid out with, as the shared statement of the layout gives them
        // for this paper.
        RecordingPrinterCatalog twin;
        twin.setPaper(input.paper);
        checkSuccess(input, device, messages, layout::pageMetrics(twin.printer().pageGeometry()), grid);
    } else {
        checkFailure(input, device, messages);
    }
    return 0;
}

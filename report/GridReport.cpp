#include "report/GridReport.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/CheckedMath.h"
#include "platform/core/Colour.h"
#include "platform/core/ErrorNumbers.h"
#include "platform/core/EventGuard.h"
#include "platform/core/Failure.h"
#include "platform/core/Utf8Text.h"

namespace zp {

namespace {

// The margins every report keeps from the paper's edges, twips.
constexpr std::int32_t LeftMargin = 720;
constexpr std::int32_t TopMargin = 360;
constexpr std::int32_t RightMargin = 720;
constexpr std::int32_t BottomMargin = 144;

constexpr float TitleFontSize = 12.0f;
constexpr Colour HeaderLight = colour::rgb(245, 245, 245);
constexpr Colour CellOutline = 1; // red 1, green and blue 0: practically black
constexpr std::string_view Ellipsis = "...";
constexpr std::size_t FirstHeadBytes = 64; // of a long text, looked at before the whole
constexpr int GuessedProbes = 3;           // of the search for the longest prefix that fits, before it halves

float single(double value) { return static_cast<float>(value); }

// The printer's font as a report found it, so that a failed report leaves the next one the same
// base font; empty until the report first reads it, before its first change.
struct StartFont {
    float size = 0;
    bool bold = false;
    bool underline = false;
};

// One report on one printer: the working values of a single call, nothing that outlives it.
class ReportRun {
public:
    ReportRun(Printer& printer, GridComponent& grid, const PageMetrics& metrics, std::optional<StartFont>& startFont)
        : printer_(printer)
        , grid_(grid)
        , m_(metrics)
        , startFont_(startFont) {}

    void planColumnsAndScale() {
        planColumns();
        std::int32_t totalWidth = 0;
        for (const std::int32_t c : printColumns_) {
            totalWidth = checked::add32(totalWidth, grid_.columnWidth(c));
        }
        widthScale_ = checked::divide(m_.contentWidth, totalWidth);
    }

    void printTitleAndHeader(const std::string& title) {
        const float savedFontSize = printer_.fontSize();
        startFont_ = StartFont{savedFontSize, printer_.fontBold(), printer_.fontUnderline()};
        if (!title.empty()) {
            printTitle(title, savedFontSize);
        }
        rowHeight_ = checked::toInt16(static_cast<double>(printer_.textHeight("W")) * 1.5);
        cellLeft_ = m_.contentLeft;
        bandTop_ = headerTop_;
        bandBottom_ = checked::add32(headerTop_, rowHeight_);
        printer_.setFontBold(true);
        printer_.setDrawMode(DrawModeCopyPen);
        pixelX_ = checked::toInt16(printer_.twipsPerPixelX());
        pixelY_ = checked::toInt16(printer_.twipsPerPixelY());
        printHeaderBand();
        printer_.setFontBold(false);
    }

    void printRows() {
        const std::int32_t rows = grid_.rowCount();
        for (std::int32_t r = 1; r <= rows; ++r) {
            const std::int32_t limit = checked::sub32(m_.contentHeight, checked::mul16(3, rowHeight_));
            if (bandBottom_ < limit) {
                bandTop_ = checked::add32(bandTop_, rowHeight_);
            } else {
                printFooter();
                printer_.newPage();
                bandTop_ = headerTop_;
            }
            cellLeft_ = m_.contentLeft;
            bandBottom_ = checked::add32(bandTop_, rowHeight_);
            for (const std::int32_t c : printColumns_) {
                printCell(r, c);
            }
        }
        printFooter();
    }

private:
    // The visible columns in display order. Only the first column holding a display position is
    // looked at for it, so a grid with duplicate or stray positions prints each column once.
    void planColumns() {
        const std::int32_t count = grid_.columnCount();
        for (std::int32_t k = 1; k <= count; ++k) {
            for (std::int32_t c = 1; c <= count; ++c) {
                if (grid_.columnPosition(c) == k) {
                    if (grid_.columnVisible(c)) {
                        printColumns_.push_back(c);
                    }
                    break;
                }
            }
        }
    }

    void printTitle(const std::string& title, float savedFontSize) {
        printer_.setFontSize(TitleFontSize);
        printer_.setCurrentY(single(m_.contentTop + static_cast<double>(printer_.textHeight("W"))));
        // Centred on half the content width from the printable area's edge, like the footers.
        printer_.setCurrentX(single(m_.contentWidth / 2.0 - static_cast<double>(printer_.textWidth(title)) / 2.0));
        printer_.setFontUnderline(true);
        printer_.print(title);
        printer_.setFontUnderline(false);
        printer_.setFontSize(savedFontSize);
        const double gap = static_cast<double>(printer_.textHeight("W")) + static_cast<double>(printer_.textHeight("W"));
        headerTop_ = checked::toInt32(gap + static_cast<double>(printer_.currentY()));
    }

    void printHeaderBand() {
        const Colour shadow = colour::ButtonShadow;
        for (const std::int32_t c : printColumns_) {
            const double w = grid_.columnWidth(c) * widthScale_;
            // The header converts the sum, the rows the product: the two may end a twip apart.
            const std::int32_t cellRight = checked::toInt32(w + cellLeft_);
            box(LineStyle::BoxFilled, cellLeft_, bandTop_, cellRight, bandBottom_, shadow);
            box(LineStyle::BoxFilled, cellLeft_, bandTop_, checked::sub32(cellRight, pixelX_), bandBottom_,
                HeaderLight);
            box(LineStyle::BoxFilled, checked::add32(cellLeft_, pixelX_), checked::add32(bandTop_, pixelY_), cellRight,
                bandBottom_, shadow);
            box(LineStyle::BoxFilled, checked::add32(cellLeft_, pixelX_), checked::add32(bandTop_, pixelY_),
                checked::sub32(cellRight, pixelX_), checked::sub32(bandBottom_, pixelY_), colour::ButtonFace);
            const std::string caption = grid_.columnHeader(c);
            placeY(printer_.textHeight(caption));
            placeX(grid_.columnHeaderAlign(c), w, caption, std::nullopt);
            printer_.print(caption);
            cellLeft_ = cellRight;
        }
    }

    void printCell(std::int32_t r, std::int32_t c) {
        std::string fullText = grid_.cellValue(r, c).toText();
        const double w = grid_.columnWidth(c) * widthScale_;
        const std::int32_t cellWidth = checked::toInt32(w);
        const std::int32_t cellRight = checked::add32(cellLeft_, cellWidth);
        std::optional<float> shownWidth;
        const std::string shownText = fit(std::move(fullText), cellWidth, shownWidth);
        box(LineStyle::BoxOutline, cellLeft_, bandTop_, cellRight, bandBottom_, CellOutline);
        placeY(printer_.textHeight(shownText));
        placeX(grid_.cellAlign(r, c), w, shownText, shownWidth);
        printer_.print(shownText);
        cellLeft_ = cellRight;
    }

    // The text as it is shown in a cell of the given width: whole if it fits, otherwise the
    // longest run of leading characters that fits with "..." attached, "..." alone at the least:
    // what dropping one whole character at a time, measuring each time, gives. The printer tells
    // how much narrower a longer prefix can be than a shorter one (0 for plain text, a few em
    // where shaping gives letters narrower forms in context); with that bound, bisection finds a
    // prefix no longer one can fit, and only the few characters below it are tried one by one, so
    // a text of n characters costs about log2(n) measurements. Without a bound, or once two
    // measurements break it, every prefix is tried from the longest down. A long text is measured
    // whole only when its head leaves it a chance to fit. shownWidth receives the width of the
    // result when it was measured.
    std::string fit(std::string fullText, std::int32_t cellWidth, std::optional<float>& shownWidth) {
        if (fullText.empty()) {
            return fullText;
        }
        const double limit = checked::sub32(cellWidth, checked::mul16(5, pixelX_));
        if (!headAloneMisses(fullText, limit)) {
            const float whole = printer_.textWidth(fullText);
            if (whole < limit) {
                shownWidth = whole;
                return fullText;
            }
        }
        std::vector<std::size_t> ends;
        std::optional<std::size_t> kept = fitInHead(fullText, limit, ends, shownWidth);
        if (!kept) {
            ends = utf8::characterEnds(fullText);
            const double shrink = printer_.widthShrinkBound(fullText, Ellipsis);
            if (shrink >= 0.0 && std::isfinite(shrink)) {
                kept = bisect(fullText, ends, ends.size(), std::nullopt, limit, shrink, shownWidth);
            }
        }
        if (!kept) {
            kept = oneAtATime(fullText, ends, ends.size() - 1, std::nullopt, limit, shownWidth);
        }
        fullText.resize(*kept == 0 ? 0 : ends[*kept - 1]);
        fullText += Ellipsis;
        return fullText;
    }

    // Whether a long text's head alone is so wide that the whole cannot fit: wider than the limit
    // by more than the printer's bound on how much the text can narrow as it grows, so that the
    // whole need not be measured. Heads grow fourfold, as in the search below; false once one
    // reaches the text's end, or when the printer promises nothing.
    bool headAloneMisses(const std::string& fullText, double limit) {
        if (fullText.size() <= FirstHeadBytes) {
            return false;
        }
        const double shrink = printer_.widthShrinkBound(fullText, "");
        if (!(shrink >= 0.0 && std::isfinite(shrink))) {
            return false;
        }
        for (std::size_t headBytes = FirstHeadBytes; headBytes < fullText.size(); headBytes *= 4) {
            const std::optional<std::vector<std::size_t>> ends = headEnds(fullText, headBytes);
            if (!ends) {
                return false;
            }
            // Written so that a width that is not a number settles nothing.
            if (!ends->empty() &&
                printer_.textWidth(std::string_view(fullText).substr(0, ends->back())) >= limit + shrink) {
                return true;
            }
        }
        return false;
    }

    // The character ends of the text's first headBytes bytes, but for the last character there,
    // which may go on past the cut; none when the head reaches the text's end.
    static std::optional<std::vector<std::size_t>> headEnds(std::string_view text, std::size_t headBytes) {
        std::size_t cut = headBytes;
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) {
            ++cut;
        }
        if (cut >= text.size()) {
            return std::nullopt;
        }
        std::vector<std::size_t> ends = utf8::characterEnds(text.substr(0, cut));
        ends.pop_back();
        return ends;
    }

    // A cell shows a few dozen characters, so in a long note a short head already misses the
    // limit by more than the printer's bound: then no longer prefix can fit, and only that head is
    // segmented and searched, not the whole note again and again. Heads grow fourfold; empty when
    // none of them settles it (then ends is left to the caller).
    std::optional<std::size_t> fitInHead(const std::string& fullText, double limit, std::vector<std::size_t>& ends,
                                         std::optional<float>& shownWidth) {
        const std::string_view text = fullText;
        for (std::size_t headBytes = FirstHeadBytes; headBytes < text.size(); headBytes *= 4) {
            std::optional<std::vector<std::size_t>> head = headEnds(text, headBytes);
            if (!head) {
                return std::nullopt;
            }
            ends = std::move(*head);
            if (ends.empty()) {
                continue;
            }
            const double shrink = printer_.widthShrinkBound(text.substr(0, ends.back()), Ellipsis);
            if (!(shrink >= 0.0 && std::isfinite(shrink))) {
                return std::nullopt;
            }
            const float measured = prefixWidth(fullText, ends, ends.size());
            if (measured < limit + shrink) {
                continue; // a longer prefix may still fit
            }
            return bisect(fullText, ends, ends.size(), measured, limit, shrink, shownWidth);
        }
        return std::nullopt;
    }

    // Width of the first k characters (k >= 1) with "..." attached.
    float prefixWidth(const std::string& fullText, const std::vector<std::size_t>& ends, std::size_t k) {
        std::string candidate(fullText, 0, ends[k - 1]);
        candidate += Ellipsis;
        return printer_.textWidth(candidate);
    }

    // Characters kept, for a text whose whole does not fit, knowing that no prefix longer than hi
    // characters can fit (hi is the whole, or a prefix measured hiWidth that misses the limit by
    // more than the shrink bound). Searches for such a prefix one character longer than lo, the
    // longest that may still fit, and goes down from lo. Widths grow about evenly with the
    // characters, so the first few probes go where the widths measured so far put the limit
    // (usually two settle it), the rest halve what is left. Empty when two measurements break
    // the bound.
    std::optional<std::size_t> bisect(const std::string& fullText, const std::vector<std::size_t>& ends,
                                      std::size_t hi, std::optional<float> hiWidth, double limit, double shrink,
                                      std::optional<float>& shownWidth) {
        std::size_t lo = 0;
        std::optional<float> loWidth;
        for (int probe = 0; hi - lo > 1; ++probe) {
            const std::size_t mid = probe < GuessedProbes ? guessedProbe(lo, loWidth, hi, hiWidth, limit + shrink)
                                                          : lo + (hi - lo) / 2;
            const float measured = prefixWidth(fullText, ends, mid);
            if ((loWidth && measured < *loWidth - shrink) || (hiWidth && measured > *hiWidth + shrink)) {
                return std::nullopt;
            }
            // Written so that a width that is not a number counts as a miss, as it fits nowhere.
            if (measured < limit + shrink) {
                lo = mid;
                loWidth = measured;
            } else {
                hi = mid;
                hiWidth = measured;
            }
        }
        return oneAtATime(fullText, ends, lo, loWidth, limit, shownWidth);
    }

    // The prefix strictly between lo and hi (hi - lo > 1) whose width a straight line through the
    // widths known at both ends (0 at lo without one) puts last below target; the middle when
    // there is no such line.
    static std::size_t guessedProbe(std::size_t lo, std::optional<float> loWidth, std::size_t hi,
                                    std::optional<float> hiWidth, double target) {
        const std::size_t middle = lo + (hi - lo) / 2;
        if (!hiWidth) {
            return middle;
        }
        const double w0 = loWidth ? static_cast<double>(*loWidth) : 0.0;
        const double perCharacter = (static_cast<double>(*hiWidth) - w0) / static_cast<double>(hi - lo);
        const double at = static_cast<double>(lo) + (target - w0) / perCharacter;
        if (!(perCharacter > 0.0) || !std::isfinite(at)) {
            return middle;
        }
        if (!(at >= static_cast<double>(lo + 1))) {
            return lo + 1;
        }
        if (at >= static_cast<double>(hi - 1)) {
            return hi - 1;
        }
        return static_cast<std::size_t>(at);
    }

    // The longest prefix of at most `from` characters that fits, trying each from there down;
    // fromWidth is the width of the first one when it was already measured.
    std::size_t oneAtATime(const std::string& fullText, const std::vector<std::size_t>& ends, std::size_t from,
                           std::optional<float> fromWidth, double limit, std::optional<float>& shownWidth) {
        for (std::size_t k = from; k > 0; --k) {
            const float measured = k == from && fromWidth ? *fromWidth : prefixWidth(fullText, ends, k);
            if (measured < limit) {
                shownWidth = measured;
                return k;
            }
        }
        shownWidth.reset();
        return 0;
    }

    void placeY(float textHeight) {
        const double y = (rowHeight_ - static_cast<double>(textHeight)) / 2.0 + bandTop_ + pixelY_;
        printer_.setCurrentY(single(y));
    }

    // Left and right keep an inset of five device pixels; any other alignment value sets no X,
    // so the text starts wherever the last box left the current position.
    void placeX(HorizontalAlign alignment, double w, std::string_view text, std::optional<float> knownWidth) {
        auto textWidth = [&] {
            return static_cast<double>(knownWidth ? *knownWidth : printer_.textWidth(text));
        };
        switch (alignment) {
        case align::Left:
            printer_.setCurrentX(static_cast<float>(checked::add32(cellLeft_, checked::mul16(5, pixelX_))));
            break;
        case align::Center:
            printer_.setCurrentX(single(cellLeft_ + (w - textWidth()) / 2.0));
            break;
        case align::Right: {
            const double tw = textWidth();
            printer_.setCurrentX(single(cellLeft_ + w - tw - checked::mul16(5, pixelX_)));
            break;
        }
        default:
            break;
        }
    }

    void printFooter() {
        pageNumber_ = checked::add32(pageNumber_, 1);
        const std::string footer = "Page " + std::to_string(pageNumber_);
        printer_.setCurrentX(single(m_.contentWidth / 2.0 - static_cast<double>(printer_.textWidth(footer)) / 2.0));
        printer_.setCurrentY(static_cast<float>(checked::sub32(m_.contentHeight, rowHeight_)));
        printer_.print(footer);
    }

    void box(LineStyle style, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, Colour colour) {
        printer_.line(style, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                      static_cast<float>(y2), colour);
    }

    Printer& printer_;
    GridComponent& grid_;
    const PageMetrics& m_;
    std::optional<StartFont>& startFont_;

    std::vector<std::int32_t> printColumns_;
    double widthScale_ = 0;
    std::int32_t headerTop_ = 0;
    std::int16_t rowHeight_ = 0;
    std::int16_t pixelX_ = 0;
    std::int16_t pixelY_ = 0;
    std::int32_t cellLeft_ = 0;
    std::int32_t bandTop_ = 0;
    std::int32_t bandBottom_ = 0;
    std::int32_t pageNumber_ = 0;
};

// The end of every failed report, whatever else fails meanwhile.
void cleanUpAfterFailure(PrinterDevice& device, const std::optional<StartFont>& startFont) noexcept {
    // Nothing of a failed report may reach paper, nor ride along with the next document.
    try {
        device.printer().abandonDoc();
    } catch (...) {
        // The user hears about the failure that stopped the report, not about its clean-up.
    }
    // A report stopped while its title or header font was set would otherwise hand that font to
    // every later report as its base font.
    if (startFont) {
        try {
            Printer& printer = device.printer();
            printer.setFontSize(startFont->size);
            printer.setFontBold(startFont->bold);
            printer.setFontUnderline(startFont->underline);
        } catch (...) {
        }
    }
    try {
        device.screen().setMousePointer(MousePointer::Default);
    } catch (...) {
    }
}

// The failure is shown once.
void showFailure(MessageBox& messages, const Failure& failure) noexcept {
    try {
        messages.show(failure.messageText(), ApplicationTitle);
    } catch (...) {
        // No way is left to tell the user.
    }
}

} // namespace

GridReport::GridReport(PrinterDevice& device, MessageBox& messages, SelectPrinterDialogFactory& dialogs)
    : device_(device)
    , messages_(messages)
    , dialogs_(dialogs) {}

bool GridReport::printGrid(GridComponent& grid, const std::string& title) {
    bool printRequested = false;
    {
        const std::unique_ptr<SelectPrinterDialog> dialog = dialogs_.create();
        if (!dialog) {
            throw std::logic_error("the printer selection dialog could not be created");
        }
        dialog->showModal();
        printRequested = dialog->printRequested();
    } // No dialog exists while the report prints.
    if (!printRequested) {
        return false;
    }
    return printReport(grid, title);
}

bool GridReport::printReport(GridComponent& grid, std::string title) {
    const std::optional<Failure> failure = printReportQuietly(grid, std::move(title));
    if (failure)
        showFailure(messages_, *failure);
    return !failure;
}

std::optional<Failure> GridReport::printReportQuietly(GridComponent& grid, std::string title) noexcept {
    std::optional<Failure> failure;
    std::optional<StartFont> startFont;
    try {
        device_.screen().setMousePointer(MousePointer::Busy);
        computePageMetrics();
        Printer& printer = device_.printer();
        ReportRun run(printer, grid, metrics_, startFont);
        run.planColumnsAndScale();
        run.printTitleAndHeader(title);
        run.printRows();
        printer.endDoc();
        device_.screen().setMousePointer(MousePointer::Default);
        return std::nullopt;
    } catch (...) {
        // Whatever stopped the report is the one failure told; exceptions of other kinds too.
        failure = failures::ofCurrentException();
    }
    cleanUpAfterFailure(device_, startFont);
    return failure;
}

void GridReport::computePageMetrics() {
    Printer& printer = device_.printer();
    printer.setScaleMode(ScaleMode::Twips);
    metrics_.topMargin = TopMargin;
    metrics_.leftMargin = LeftMargin;
    metrics_.rightMargin = RightMargin;
    metrics_.bottomMargin = BottomMargin;

    const std::int32_t offsetX = device_.getDeviceCaps(printer.hDC(), PHYSICALOFFSETX);
    metrics_.physOffsetX =
        checked::toInt32(printer.scaleX(static_cast<float>(offsetX), ScaleMode::Pixels, ScaleMode::Twips));
    const std::int32_t offsetY = device_.getDeviceCaps(printer.hDC(), PHYSICALOFFSETY);
    metrics_.physOffsetY =
        checked::toInt32(printer.scaleY(static_cast<float>(offsetY), ScaleMode::Pixels, ScaleMode::Twips));

    metrics_.contentLeft = checked::sub32(metrics_.leftMargin, metrics_.physOffsetX);
    metrics_.contentTop = checked::sub32(metrics_.topMargin, metrics_.physOffsetY);
    if (metrics_.contentLeft < 0) {
        metrics_.contentLeft = 0;
    }
    if (metrics_.contentTop < 0) {
        metrics_.contentTop = 0;
    }
    // Width and Height measure the paper from its own corner, drawing starts at the printable
    // area's corner: the offsets come off the right and bottom edges too.
    metrics_.contentRight =
        checked::sub32(checked::sub32(printer.width(), metrics_.rightMargin), metrics_.physOffsetX);
    metrics_.contentBottom =
        checked::sub32(checked::sub32(printer.height(), metrics_.bottomMargin), metrics_.physOffsetY);
    metrics_.contentWidth = checked::sub32(metrics_.contentRight, metrics_.contentLeft);
    metrics_.contentHeight = checked::sub32(metrics_.contentBottom, metrics_.contentTop);
}

} // namespace zp

#pragma once

#include "platform/core/Colour.h"
#include "platform/core/PageRecord.h"
#include "platform/core/PrinterResolution.h"
#include "platform/core/TextFont.h"
#include "platform/text/TextShaper.h"

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace zp {

// What every output of ours does between a page's record and what it draws on, the canvas: texts
// shaped on the canvas and measured in twips, boxes turned into canvas boxes by the one-pixel
// rule, the device pixel and the physical offsets in twips. The outputs differ only in where
// documents go, so they draw alike: the report's PDF writer (PdfRecordDocument) and Qt's painter
// (RecordPainter) take their boxes, colours and shaped texts from here. The device's resolution
// (across and down the page as it is turned) is asked for at each conversion, as it may change
// with the orientation. One canvas pixel is one twip. One pen is used by one thread at a time.
class CanvasPen final {
public:
    // One canvas pixel per twip: fine enough that fonts keep their point sizes (Qt sizes a font
    // in whole canvas pixels) whatever the printer's own resolution.
    static constexpr int CanvasDotsPerInch = 1440;

    explicit CanvasPen(std::function<PrinterResolution()> deviceResolution);

    // One device pixel, and a number of device pixels, in twips.
    float pixelX() const;
    float pixelY() const;
    // One device pixel in canvas pixels: the width of every outline.
    QSizeF devicePixel() const;
    float pixelsToTwipsX(std::int32_t pixels) const;
    float pixelsToTwipsY(std::int32_t pixels) const;

    static void checkFont(const TextFont& font); // 380 unless 0 < size <= 2048
    float textWidth(std::string_view text, const TextFont& font);
    float textHeight(const TextFont& font);
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font);
    // Portrait or landscape as Qt's page layout names them; 380 for any other value.
    static QPageLayout::Orientation pageOrientation(std::int16_t orientation);
    static void checkCopies(std::int16_t copies); // 1 to MaxCopies; 380 otherwise

    // A record's text shaped to draw: its runs placed for a top-left corner at (0, 0), and its
    // underline; InvalidPropertyValue for a font the printers do not take. Valid until the next
    // shaping.
    const TextShaper::Shaped& shape(const PageRecord& page, const PageRecord::Text& text);
    // Where a record's text is drawn: the top-left of its line, in canvas pixels.
    static QPointF topLeft(const PageRecord::Text& text) { return {double(text.x), double(text.y)}; }
    // A record's box in canvas pixels: from the top-left of its first corner's device pixel to the
    // far edge of its second corner's, whichever way round the corners are given.
    QRectF rect(const PageBox& box) const;
    // TextMeasure::keepShaped for the devices that measure with this pen and draw with it, kept
    // until releaseKept, which such an output calls once it has drawn a page: the glyphs of a
    // text laid out straight from its face (one run, each glyph its character), in blocks of the
    // pen's own; a text shaped with a layout whole, as drawn, with what its glyphs print.
    std::uint64_t keepShaped(std::string_view text, const TextFont& font);
    struct KeptRun {
        QRawFont face;
        const quint32* glyphs;
        const QPointF* positions; // for a top-left corner at (0, 0)
        std::uint32_t count;
        QRectF underline;                            // empty when not underlined
        const TextShaper::Shaped* laidOut = nullptr; // instead, for a text shaped with a layout
    };
    // What keepShaped kept of a record's text, if this pen kept it for this page.
    std::optional<KeptRun> kept(const PageRecord::Text& text) const;
    void releaseKept();

    // A record's image as Qt draws it, wrapping its pixels without a copy: the same QImage, so
    // the same cache key, for the same pixels as long as the pen keeps it (the last few dozen
    // images), so that Qt's PDF writer writes an icon drawn on many rows and pages once.
    QImage image(const std::shared_ptr<const PageImage>& pixels);

    // A colour as printed (PrintPalette).
    static QColor colour(Colour colour);
    // Every font of the record checked as drawing it checks them: what a printer asks before a
    // record opens a document, so that a refused value opens none.
    static void check(const PageRecord& page);

    TextShaper& shaper() { return shaper_; }

private:
    std::function<PrinterResolution()> resolution_;
    TextShaper shaper_{CanvasDotsPerInch};
    // What keepShaped kept since the last release, under a generation no other pen's tokens carry;
    // the glyphs of all in two blocks, so a page's worth costs no allocation once they have grown.
    struct Kept {
        QRawFont face;
        std::uint32_t from, count;
        QRectF underline;
        std::int32_t laidOut; // into keptLaidOut_, -1 for glyphs in the blocks
    };
    std::vector<Kept> kept_;
    std::vector<TextShaper::Shaped> keptLaidOut_;
    std::vector<quint32> keptGlyphs_;
    std::vector<QPointF> keptPositions_;
    std::uint64_t keptGeneration_;
    std::vector<std::pair<std::shared_ptr<const PageImage>, QImage>> images_; // newest last
};

} // namespace zp

#pragma once

#include "platform/core/Failure.h"
#include "platform/core/Printer.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class QPagedPaintDevice;

namespace zp {

// A Printer over a paged paint device that the application set up: a QPrinter (after
// QPrintDialog chose printer, paper, orientation and copies, or the one QPrintPreviewDialog
// hands to paintRequested) or a QPdfWriter (over a file or a QBuffer). Text and lines are drawn
// the way the built-in printers draw them: shaped by the same text shaper on the same fine canvas
// (the painter is scaled to the device), outlines one report pixel wide, boxes reaching to the
// far edge of their second corner's report pixel. Each page's record reaches the device batched
// as RecordPainter's PerPage draws it, whole before the next page begins.
//
// The report's pixel is the device's, but never finer than 1/300 inch: the resolution the report
// is told is the device's across and down, at most MaxReportDotsPerInch. So the one-pixel rules,
// the five-pixel text insets and the header band's raised edges are at least what Save as PDF
// prints (0.24 pt, 1.2 pt), whatever resolution the application chose (a QPdfWriter's default
// 1200 dpi, a QPrinter in high-resolution mode); the canvas the texts and boxes are drawn on
// stays as fine as ever.
//
// Geometry comes from the device's page layout and resolution at the time of asking: the paper
// (the page size as defined, turned) in twips, the physical offsets the left and top edges of the
// paint rectangle (where the device's engine starts painting: the margins, 0 in full-page mode)
// in whole report pixels, given in twips, the device pixel 1440 / the report's resolution
// across and down, twips, and the layout's margins (PageGeometry::layoutMargins, twips), which
// the report keeps where they are at least its own on every side (layout::pageMetrics).
//
// The first page rendered begins a QPainter on the device (each later one adds a page to the
// device first), finish ends it (the QPrinter prints, the
// QPdfWriter writes its end); the device is borrowed and must outlive the document. setOrientation
// sets the device's page orientation; copies are the device's own (QPrinter's copy count), so
// setCopies only checks its value (1 to 9999). On abandon the abandon action runs (for a
// QPrinter, its abort()) before the painter ends; what a QPdfWriter already received stays in its
// output. Failures are zp::Failure: when the painter cannot begin, the one the cannotStart action
// gives (the owner knows the device's file and can say why), else 482; 482 when a page cannot be
// added or the document cannot be ended, 380 for values the properties do not take. Use on the device's
// thread only; one document at a time.
class PaintDevicePrinter final : public Printer {
public:
    PaintDevicePrinter(QPagedPaintDevice& device, std::string name, std::function<void()> abandon = {},
                       std::function<Failure()> cannotStart = {});
    ~PaintDevicePrinter() override; // ends an open document's painter
    PaintDevicePrinter(const PaintDevicePrinter&) = delete;
    PaintDevicePrinter& operator=(const PaintDevicePrinter&) = delete;

    static constexpr int MaxReportDotsPerInch = 300;

    bool hasDocument() const;

    // Printer
    std::string deviceName() override;
    void setOrientation(std::int16_t orientation) override;
    void setCopies(std::int16_t copies) override;
    PageGeometry pageGeometry() override;
    float textWidth(std::string_view text, const TextFont& font) override;
    float textHeight(std::string_view text, const TextFont& font) override;
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override;
    void render(const PageRecord& page) override;
    void finish() override;
    void abandon() override;

    // The characters of the texts printed since the last call that no installed font has, each
    // once (the report's warning, FontCoverage::warning); empty again afterwards.
    QString takeUncoveredCharacters();

private:
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace zp

#pragma once

#include "platform/core/PageDevice.h"
#include "platform/printing/CanvasPen.h"
#include "platform/printing/PaintCanvas.h"

#include <QPainter>
#include <string_view>

namespace zp {

// One page painted on a painter that someone else opened (a preview's page on the screen), as
// the printer whose geometry and text measuring it is given prints it: through the printers' own
// drawing path (CanvasPen, then PaintCanvas batching the page), so the same boxes, one-pixel rules
// and shaped texts in the same places. The painter must map the canvas: one pixel per twip, the
// origin at the printable area's top-left. Geometry is drawn without anti-aliasing, as on paper;
// text keeps the painter's hint. Texts are measured by measure, which the page was laid out with.
//
// A page, not a document: what is held is drawn by finish or when the device goes; newPage fails
// with ArgumentNotOptional (the painter holds one page), abandon leaves what is held to the end. Borrows
// painter and measure.
class PainterPageDevice final : public PageDevice {
public:
    PainterPageDevice(QPainter& painter, const PageGeometry& geometry, TextMeasure& measure);
    ~PainterPageDevice() override; // draws what is held
    PainterPageDevice(const PainterPageDevice&) = delete;
    PainterPageDevice& operator=(const PainterPageDevice&) = delete;

    PageGeometry pageGeometry() override { return geometry_; }
    float textWidth(std::string_view text, const TextFont& font) override;
    float textHeight(std::string_view text, const TextFont& font) override;
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override;
    void fillBox(const PageBox& box, Colour colour) override;
    void outlineBox(const PageBox& box, Colour colour) override;
    void drawText(float x, float y, std::string_view text, const TextFont& font) override;
    void newPage() override;
    void finish() override;
    void abandon() override;

private:
    QPainter& painter_;
    PageGeometry geometry_;
    TextMeasure& measure_;
    CanvasPen pen_;
    PaintCanvas canvas_;
};

} // namespace zp

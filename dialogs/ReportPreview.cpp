#include "dialogs/ReportPreview.h"

#include "dialogs/WindowReport.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/PrinterResolution.h"
#include "platform/core/Twips.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/RecordPainter.h"
#include "report/GridReport.h"
#include "report/PagePainter.h"
#include "report/PagePlan.h"

#include <QPainter>

namespace zp {

namespace {

constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;

// The printer's resolution, from its device pixel in twips.
PrinterResolution resolutionOf(const PageGeometry& g) {
    return {qRound(TwipsPerInch / double(g.pixelX)), qRound(TwipsPerInch / double(g.pixelY))};
}

// The painter as every document starts, but for the text hint its owner chose.
void prepare(QPainter& painter) {
    const bool smoothText = painter.testRenderHint(QPainter::TextAntialiasing);
    RecordPainter::prepare(painter);
    painter.setRenderHint(QPainter::TextAntialiasing, smoothText);
}

// The printer's measuring, without keeping what it shaped: the preview draws with a pen of its
// own, so what the printer kept for its own pages would only pile up.
class MeasureOnly final : public TextMeasure {
public:
    explicit MeasureOnly(TextMeasure& measure)
        : measure_(measure) {}
    float textWidth(std::string_view text, const TextFont& font) override {
        return measure_.textWidth(text, font);
    }
    float textHeight(std::string_view text, const TextFont& font) override {
        return measure_.textHeight(text, font);
    }
    float widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) override {
        return measure_.widthShrinkBound(text, ending, font);
    }

private:
    TextMeasure& measure_;
};

class ReportPages final : public PreviewPages {
public:
    ReportPages(PrinterCatalog& device, GridComponent& grid, const std::string& title)
        : printer_(device.printer())
        , source_(grid)
        , geometry_(printer_.pageGeometry())
        , plan_(planGridReport(source_, title, printer_, windowReport()))
        , pen_([r = resolutionOf(geometry_)] { return r; }) {}
    ~ReportPages() override = default;
    ReportPages(const ReportPages&) = delete;
    ReportPages& operator=(const ReportPages&) = delete;

    int pageCount() const override { return plan_.pageCount(); }
    QSizeF pageSize() const override {
        return QSizeF(geometry_.paperWidth, geometry_.paperHeight) / TwipsPerPoint;
    }
    void paintPage(int index, QPainter& painter) override {
        painter.save();
        // Twips from the printable area's corner, where the printer starts drawing.
        painter.translate(double(geometry_.offsetX) / TwipsPerPoint,
                          double(geometry_.offsetY) / TwipsPerPoint);
        painter.scale(1 / TwipsPerPoint, 1 / TwipsPerPoint);
        try {
            // Painted as the printer prints it: measured by the printer, drawn through the
            // printers' own painter path with its device pixel.
            prepare(painter);
            MeasureOnly measure(printer_);
            RecordPainter::paint(painter, PagePainter(plan_, source_, measure).paint(index + 1), pen_);
        } catch (...) {
            painter.restore();
            throw;
        }
        painter.restore();
    }

private:
    PageDevice& printer_; // the current printer, for its geometry and measuring only
    GridComponentSource source_;
    PageGeometry geometry_;
    PagePlan plan_;
    CanvasPen pen_; // shapes as the printer does, at its resolution
};

} // namespace

std::unique_ptr<PreviewPages> previewReport(PrinterCatalog& device, GridComponent& grid,
                                            const std::string& title) {
    return std::make_unique<ReportPages>(device, grid, title);
}

} // namespace zp

#include "dialogs/ReportPreview.h"

#include "platform/core/GridComponentSource.h"
#include "platform/core/Twips.h"
#include "platform/printing/PainterPageDevice.h"
#include "report/GridReport.h"
#include "report/PagePainter.h"
#include "report/PagePlan.h"

#include <QPainter>

namespace zp {

namespace {

constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;

class ReportPages final : public PreviewPages {
public:
    ReportPages(PrinterDevice& device, GridComponent& grid, const std::string& title)
        : printer_(device.printer())
        , source_(grid)
        , geometry_(printer_.pageGeometry())
        , plan_(planGridReport(source_, title, printer_)) {}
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
            PainterPageDevice page(painter, geometry_, printer_);
            PagePainter(plan_, source_, page).paint(index + 1);
            page.finish();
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
};

} // namespace

std::unique_ptr<PreviewPages> previewReport(PrinterDevice& device, GridComponent& grid,
                                            const std::string& title) {
    return std::make_unique<ReportPages>(device, grid, title);
}

} // namespace zp

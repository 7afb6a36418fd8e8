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
#include "report/RowPages.h"
#include "report/WrappedRow.h"

#include <QElapsedTimer>
#include <QPainter>
#include <algorithm>
#include <optional>

namespace zp {

namespace {

constexpr double TwipsPerPoint = TwipsPerInch / PointsPerInch;
// How long one slice of laying out wrapped rows from the top may keep the preview's events waiting.
constexpr qint64 SliceMs = 20;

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
    ReportPages(PrinterCatalog& device, GridComponent& grid, const std::string& title,
                const ReportOptions& options)
        : printer_(device.printer())
        , source_(grid)
        , geometry_(printer_.pageGeometry())
        , plan_(planGridReportColumns(source_, title, printer_, options))
        , pen_([r = resolutionOf(geometry_)] { return r; }) {
        if (plan_.wraps() && plan_.rowCount > 0) {
            // Wrapped rows are laid out from the top as far as the pages shown need.
            paging_.emplace(plan_.rows.room());
            plan_.pagesCounted = false;
            takePages(); // none yet: not the plain rows' pages
            layOutTo(1);
        }
    }
    int pageCount() const override { return plan_.pageCount(); }
    bool counted() const override { return plan_.pagesCounted; }
    void layOutMore() override {
        QElapsedTimer slice;
        slice.start();
        while (!plan_.pagesCounted && slice.elapsed() < SliceMs)
            measureBlock();
        takePages();
    }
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
            layOutTo(index + 1);
            MeasureOnly measure(printer_);
            RecordPainter::paint(painter, PagePainter(plan_, source_, measure).paint(index + 1), pen_);
        } catch (...) {
            painter.restore();
            throw;
        }
        painter.restore();
    }

private:
    // Measures the next block of wrapped rows into the pages.
    void measureBlock() {
        const std::int32_t first = paging_->rowsAdded();
        const std::int32_t count = std::min(WrappedRowsPerBlock, plan_.rowCount - first);
        MeasureOnly measure(printer_);
        const PageCells cells(plan_, source_, first, count, PageCells::Purpose::Heights);
        for (const std::int32_t height : wrappedHeights(plan_, cells, first, count, measure))
            paging_->add(height);
        if (paging_->rowsAdded() == plan_.rowCount)
            plan_.pagesCounted = true;
    }
    // The pages summed so far into the plan: every one while counting, but the last one begun.
    void takePages() {
        if (!paging_)
            return;
        plan_.takeRows(paging_->pages());
        if (!plan_.pagesCounted)
            plan_.pages = std::max(1, paging_->pagesDone());
    }
    // Lays out until page number is known whole, or every page is.
    void layOutTo(std::int32_t number) {
        if (!paging_ || plan_.pagesCounted || paging_->pagesDone() >= number)
            return;
        while (!plan_.pagesCounted && paging_->pagesDone() < number)
            measureBlock();
        takePages();
    }

    PageDevice& printer_; // the current printer, for its geometry and measuring only
    GridComponentSource source_;
    PageGeometry geometry_;
    PagePlan plan_;
    CanvasPen pen_;                   // shapes as the printer does, at its resolution
    std::optional<RowPaging> paging_; // wrapped rows: their pages so far
};

} // namespace

std::unique_ptr<PreviewPages> previewReport(PrinterCatalog& device, GridComponent& grid,
                                            const std::string& title, const ReportOptions& options) {
    return std::make_unique<ReportPages>(device, grid, title, options);
}

} // namespace zp

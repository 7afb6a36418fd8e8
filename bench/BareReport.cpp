#include "bench/BareReport.h"

#include "bench/PdfDeviceSettings.h"
#include "platform/core/Colour.h"
#include "platform/core/GridComponentSource.h"
#include "platform/core/PageRecord.h"
#include "platform/core/TextMeasure.h"
#include "platform/devices/CanvasPen.h"
#include "platform/devices/PdfRecordDocument.h"
#include "platform/devices/PrintPalette.h"
#include "platform/devices/QtPdfWriterDocument.h"
#include "platform/text/TextShaper.h"
#include "report/ReportLayout.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace zp::bench {

namespace {

double roundEven(double v) {
    return std::nearbyint(v);
}

// One printed column in twips, taken from the plan once and reused for every row. Boxes are drawn
// between the edges, while texts are placed by width, so the two need not agree to the last
// fraction.
struct Column {
    // Counts from 1, as the grid's cell calls expect.
    std::int32_t index = 0;
    double width = 0;      // twips, unconverted
    double headerLeft = 0; // header band edges (the sum converted)
    double headerRight = 0;
    double rowLeft = 0; // row band edges (the product converted, then added)
    double rowRight = 0;
    HorizontalAlign headerAlign = align::Left;
    HorizontalAlign cellAlign = align::Left;
    std::string caption;
};

// One text of a given length in a given column always shortens and measures the same way, since
// the sample texts differ only in their digits, which all have the same advance.
struct Fitted {
    // Bytes of the UTF-8 text, without the three dots that follow when shortened is set.
    std::size_t shownLength = 0;
    bool shortened = false;
    double width = 0; // twips
};

// A printer font as both drawings need it: the QFont drawText uses and the device's state of it.
struct BareFont {
    QFont font;
    FontState state;
};

// The drawing calls, as the device makes them: twips to canvas pixels, boxes reaching to the far
// edge of their second corner's device pixel, outlines one device pixel wide inside the box,
// texts by their top-left corner. DrawText draws on its own painter and lays each text out
// again; the glyph-run drawings record each page and render the record with the device's pen
// (its shaper) on the device's writer.
class Bare {
public:
    Bare(QFile& file, const PdfDeviceSettings& settings, const QString& title, BareDrawing drawing)
        : twipsPerPixel_(1440.0 / settings.dotsPerInch)
        , devicePixel_(double(settings.dotsPerInch) / settings.pixelDotsPerInch)
        , canvasPen_([dpi = settings.pixelDotsPerInch] {
            return PrinterResolution{dpi, dpi};
        }) {
        metrics_.setResolution(settings.dotsPerInch);
        if (drawing == BareDrawing::DrawText) {
            writer_.emplace(&file);
            writer_->setResolution(settings.dotsPerInch);
            writer_->setPageLayout(settings.layout);
            writer_->setTitle(title);
            writer_->setCreator(QStringLiteral("ZorvanePrint"));
            if (!painter_.begin(&*writer_)) {
                throw std::runtime_error("cannot start the PDF");
            }
            painter_.setRenderHint(QPainter::Antialiasing, false);
            painter_.setBrush(Qt::NoBrush);
        } else if (drawing == BareDrawing::GlyphRunsBatched) {
            own_.emplace(file, settings.layout, title);
            pages_.emplace(*own_, canvasPen_);
        } else {
            qt_.emplace(file, settings.layout, title, QtPdfWriterDocument::Batching::PerItem);
            if (!qt_->isActive()) {
                throw std::runtime_error("cannot start the PDF");
            }
        }
        QPaintDevice* device = writer_ ? static_cast<QPaintDevice*>(&*writer_) : &metrics_;
        base_ = {deviceFont(10, false, false, device), FontState{10, false, false}};
        bold_ = {deviceFont(10, true, false, device), FontState{10, true, false}};
        title_ = {deviceFont(12, false, true, device), FontState{12, false, true}};
    }

    double px(double twips) const { return twips / twipsPerPixel_; }
    double twips(double pixels) const { return pixels * twipsPerPixel_; }

    QFontMetricsF metrics(const BareFont& font) const {
        return writer_ ? QFontMetricsF(font.font, &*writer_) : QFontMetricsF(font.font, &metrics_);
    }

    double textWidth(const BareFont& font, const QString& text) {
        if (writer_) {
            return twips(metrics(font).horizontalAdvance(text));
        }
        const QByteArray utf8 = text.toUtf8();
        return twips(canvasPen_.shaper()
                         .shape(font.state, std::string_view(utf8.constData(), std::size_t(utf8.size())))
                         .widthPx);
    }

    bool recording() const { return own_ || qt_; }
    static PageBox pageBox(double x1, double y1, double x2, double y2) {
        return {float(x1), float(y1), float(x2), float(y2)};
    }

    void fill(double x1, double y1, double x2, double y2, Colour colour) {
        if (recording()) {
            page_.fill(pageBox(x1, y1, x2, y2), colour);
        } else {
            painter_.fillRect(box(x1, y1, x2, y2), PrintPalette::colour(colour));
        }
    }
    void outline(double x1, double y1, double x2, double y2, Colour colour) {
        if (recording()) {
            page_.outline(pageBox(x1, y1, x2, y2), colour);
            return;
        }
        usePen(PrintPalette::colour(colour));
        const double half = devicePixel_ / 2;
        painter_.drawRect(box(x1, y1, x2, y2).adjusted(half, half, -half, -half));
    }
    void text(const BareFont& font, double ascentTwips, double x, double y, const QString& s) {
        if (recording()) {
            page_.text(float(x), float(y), s.toStdString(), font.state);
            return;
        }
        usePen(Qt::black);
        if (&font != currentFont_) {
            painter_.setFont(font.font);
            currentFont_ = &font;
        }
        painter_.drawText(QPointF(px(x), px(y + ascentTwips)), s);
    }
    void newPage() {
        if (recording()) {
            renderPage();
        } else {
            writer_->newPage();
        }
    }
    void finish() {
        if (recording())
            renderPage();
        if (own_) {
            own_->finish();
        } else if (qt_) {
            qt_->finish();
        } else {
            painter_.end();
        }
    }
    void renderPage() {
        if (own_)
            own_->add(pages_->make(page_));
        else
            qt_->render(page_, canvasPen_);
        page_ = PageRecord();
    }

    // The second corner names the last device pixel covered, so one pixel is added to it. A box
    // whose corners coincide is therefore still one device pixel wide and high.
    QRectF box(double x1, double y1, double x2, double y2) const {
        return QRectF(QPointF(px(x1), px(y1)), QPointF(px(x2) + devicePixel_, px(y2) + devicePixel_));
    }

    // Sets the pen only when the colour changes. pen_ starts as an invalid colour, which equals no
    // valid one, so the first call always sets it. Any other change to the painter's pen would
    // have to update pen_ too.
    void usePen(const QColor& colour) {
        if (colour != pen_) {
            painter_.setPen(QPen(colour, devicePixel_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            pen_ = colour;
        }
    }

    double twipsPerPixel_;
    double devicePixel_;  // canvas pixels
    CanvasPen canvasPen_; // the device's shaper and device pixel
    // Fonts are measured on the writer that draws them, or on a writer of the same resolution
    // that draws nothing.
    std::optional<QPdfWriter> writer_;
    QPainter painter_;
    std::optional<PdfRecordDocument> own_;
    std::optional<PdfRecordDocument::Pages> pages_; // of own_, with canvasPen_
    std::optional<QtPdfWriterDocument> qt_;
    PageRecord page_; // being recorded
    QBuffer nowhere_;
    // Takes the address of nowhere_, which must therefore stay declared before it.
    QPdfWriter metrics_{&nowhere_};
    BareFont base_;
    BareFont bold_;
    BareFont title_;
    const BareFont* currentFont_ = nullptr;
    QColor pen_;
};

// The bare program's fonts as the report's layout measures them: the title's 12 points, bold
// captions, the base font.
class BareMeasure final : public TextMeasure {
public:
    explicit BareMeasure(Bare& bare)
        : bare_(bare) {}
    float textWidth(std::string_view text, const TextFont& font) override {
        return static_cast<float>(bare_.textWidth(
            fontOf(font), QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))));
    }
    float textHeight(std::string_view, const TextFont& font) override {
        return static_cast<float>(bare_.twips(bare_.metrics(fontOf(font)).height()));
    }

private:
    // Size is tested before bold: any size other than 10 gets the title font, whatever its bold
    // flag says.
    const BareFont& fontOf(const TextFont& font) const {
        return font.size != 10.0f ? bare_.title_ : font.bold ? bare_.bold_ : bare_.base_;
    }
    Bare& bare_;
};

} // namespace

BareReportOutcome printBareReport(GridComponent& grid, const std::string& titleText, const QString& pdfFile,
                                  BareDrawing drawing) {
    const PdfDeviceSettings settings = pdfDeviceSettings();
    QFile file(pdfFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + pdfFile.toStdString());
    }
    Bare bare(file, settings, QString::fromStdString(titleText), drawing);

    // The page geometry and every band's place come from the report's own layout over this
    // program's fonts, with no unprintable border: no margins or page rules of its own.
    const QSizeF paperMm = settings.layout.fullRect(QPageLayout::Millimeter).size();
    PageGeometry page;
    page.paperWidth = static_cast<std::int32_t>(roundEven(paperMm.width() / 25.4 * 1440));
    page.paperHeight = static_cast<std::int32_t>(roundEven(paperMm.height() / 25.4 * 1440));
    page.pixelX = page.pixelY = static_cast<float>(1440.0 / settings.pixelDotsPerInch);
    BareMeasure measure(bare);
    GridComponentSource source(grid);
    ReportLayoutInput input;
    input.page = page;
    input.columns = layout::printedColumns(source);
    input.title = titleText;
    input.rowCount = grid.rowCount();
    const PagePlan plan = layout::plan(input, measure);
    const double contentWidth = plan.metrics.contentWidth;

    const QFontMetricsF baseMetrics = bare.metrics(bare.base_);
    const QFontMetricsF boldMetrics = bare.metrics(bare.bold_);
    const double baseHeight = bare.twips(baseMetrics.height());
    const double boldHeight = bare.twips(boldMetrics.height());
    const double baseAscent = bare.twips(baseMetrics.ascent());
    const double boldAscent = bare.twips(boldMetrics.ascent());
    const double rowHeight = plan.rowHeight;
    const double pixelX = plan.pixelX;
    const double pixelY = plan.pixelY;

    std::vector<Column> columns;
    for (const PlannedColumn& planned : plan.columns) {
        Column column;
        column.index = planned.source;
        column.width = planned.width;
        column.headerAlign = planned.captionAlign;
        column.cellAlign = grid.rowCount() > 0 ? grid.cellAlign(0, column.index) : align::Left;
        column.caption = planned.caption;
        column.headerLeft = planned.headerLeft;
        column.headerRight = planned.headerRight;
        column.rowLeft = planned.cellLeft;
        column.rowRight = planned.cellRight;
        columns.push_back(column);
    }

    const auto placeX = [&](HorizontalAlign alignment, double left, double width, double textWidth,
                            double fallback) {
        switch (alignment) {
        case align::Left:
            return left + 5 * pixelX;
        case align::Center:
            return left + (width - textWidth) / 2;
        case align::Right:
            return left + width - textWidth - 5 * pixelX;
        default:
            return fallback;
        }
    };

    const Colour shadow = colour::ButtonShadow;
    const Colour light = colour::rgb(245, 245, 245);
    const Colour face = colour::ButtonFace;
    const Colour rule = colour::rgb(1, 0, 0);

    // Title and header band, page 1 only.
    const auto titleAndHeader = [&] {
        if (plan.title) {
            const QString title = QString::fromStdString(plan.title->text);
            bare.text(bare.title_, bare.twips(bare.metrics(bare.title_).ascent()), plan.title->x,
                      plan.title->y, title);
        }
        const double bandTop0 = plan.headerTop;
        const double bandBottom0 = plan.headerTop + rowHeight;
        for (const Column& column : columns) {
            const double l = column.headerLeft;
            const double r = column.headerRight;
            bare.fill(l, bandTop0, r, bandBottom0, shadow);
            bare.fill(l, bandTop0, r - pixelX, bandBottom0, light);
            bare.fill(l + pixelX, bandTop0 + pixelY, r, bandBottom0, shadow);
            bare.fill(l + pixelX, bandTop0 + pixelY, r - pixelX, bandBottom0 - pixelY, face);
            const QString caption = QString::fromStdString(column.caption);
            const double y = (rowHeight - boldHeight) / 2 + bandTop0 + pixelY;
            const double x =
                placeX(column.headerAlign, l, column.width, bare.textWidth(bare.bold_, caption), r - pixelX);
            bare.text(bare.bold_, boldAscent, x, y, caption);
        }
    };

    // Texts measured once per column and length (the footers under column 0).
    std::map<std::pair<std::size_t, std::size_t>, Fitted> fitted;
    const auto fit = [&](std::size_t columnSlot, double limit, const std::string& full) -> const Fitted& {
        auto [it, inserted] = fitted.try_emplace({columnSlot, full.size()});
        if (inserted) {
            Fitted& f = it->second;
            const auto widthOf = [&](std::size_t n, bool dots) {
                QString s = QString::fromUtf8(full.data(), static_cast<qsizetype>(n));
                if (dots) {
                    s += QStringLiteral("...");
                }
                return bare.textWidth(bare.base_, s);
            };
            f.shownLength = full.size();
            f.width = widthOf(full.size(), false);
            if (limit >= 0 && !full.empty() && !(f.width < limit)) {
                // The longest prefix that fits with "..." (widths grow with the prefix).
                std::size_t lo = 0;
                std::size_t hi = full.size() - 1;
                while (lo < hi) {
                    const std::size_t mid = (lo + hi + 1) / 2;
                    if (widthOf(mid, true) < limit) {
                        lo = mid;
                    } else {
                        hi = mid - 1;
                    }
                }
                f.shownLength = lo;
                f.shortened = true;
                f.width = widthOf(lo, true);
            }
        }
        return it->second;
    };

    std::int32_t pageNumber = 0;
    const auto footer = [&] {
        ++pageNumber;
        const std::string text = "Page " + std::to_string(pageNumber);
        const Fitted& f = fit(0, -1, text);
        bare.text(bare.base_, baseAscent, plan.metrics.contentLeft + contentWidth / 2 - f.width / 2,
                  plan.footerTop, QString::fromStdString(text));
    };

    for (std::int32_t n = 1; n <= plan.pageCount(); ++n) {
        if (n > 1) {
            footer();
            bare.newPage();
        }
        const PageBands bands = plan.page(n);
        if (n == 1)
            titleAndHeader();
        for (std::int32_t i = 0; i < bands.rowCount; ++i) {
            const std::int32_t r = bands.firstRow + i;
            const double bandTop = bands.firstRowTop + i * rowHeight;
            const double bandBottom = bandTop + rowHeight;
            const double textTop = (rowHeight - baseHeight) / 2 + bandTop + pixelY;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                const Column& column = columns[k];
                const std::string full = grid.cellValue(r, column.index).toText();
                bare.outline(column.rowLeft, bandTop, column.rowRight, bandBottom, rule);
                if (full.empty()) {
                    continue;
                }
                const Fitted& f = fit(k + 1, (column.rowRight - column.rowLeft) - 5 * pixelX, full);
                QString shown = QString::fromUtf8(full.data(), static_cast<qsizetype>(f.shownLength));
                if (f.shortened) {
                    shown += QStringLiteral("...");
                }
                const double x =
                    placeX(column.cellAlign, column.rowLeft, column.width, f.width, column.rowRight);
                bare.text(bare.base_, baseAscent, x, textTop, shown);
            }
        }
    }
    footer();
    bare.finish();
    return {pageNumber};
}

} // namespace zp::bench

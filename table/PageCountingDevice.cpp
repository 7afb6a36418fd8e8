/*
 * Stands between a caller and another printer device: calls are forwarded, and the printer wrapper
 * keeps a page count on the way. printer() hands out the one wrapper after pointing it at the
 * device's current printer, so it has to be called before the wrapper is used, and again after the
 * device changes printers. Printing text or a line begins the first page, newPage() adds one, and
 * ending or abandoning the document, or choosing a printer, sets the count back to 0.
 */
#include "table/PageCountingDevice.h"

namespace zp::table {

class PageCountingDevice::CountingPrinter final : public Printer {
public:
    // Not owned. Null until PageCountingDevice::printer() has run, and the forwarding calls
    // dereference it unchecked.
    Printer* inner = nullptr;
    std::int32_t pages = 0;

    std::string deviceName() override { return inner->deviceName(); }
    void setOrientation(std::int16_t o) override { inner->setOrientation(o); }
    void setCopies(std::int16_t c) override { inner->setCopies(c); }
    void setScaleMode(ScaleMode m) override { inner->setScaleMode(m); }
    std::int32_t hDC() override { return inner->hDC(); }
    float scaleX(float v, ScaleMode f, ScaleMode t) override { return inner->scaleX(v, f, t); }
    float scaleY(float v, ScaleMode f, ScaleMode t) override { return inner->scaleY(v, f, t); }
    std::int32_t width() override { return inner->width(); }
    std::int32_t height() override { return inner->height(); }
    float fontSize() override { return inner->fontSize(); }
    void setFontSize(float p) override { inner->setFontSize(p); }
    void setFontBold(bool b) override { inner->setFontBold(b); }
    void setFontUnderline(bool u) override { inner->setFontUnderline(u); }
    bool fontBold() override { return inner->fontBold(); }
    bool fontUnderline() override { return inner->fontUnderline(); }
    void setCurrentX(float x) override { inner->setCurrentX(x); }
    void setCurrentY(float y) override { inner->setCurrentY(y); }
    float currentY() override { return inner->currentY(); }
    float textWidth(std::string_view t) override { return inner->textWidth(t); }
    float textHeight(std::string_view t) override { return inner->textHeight(t); }
    float widthShrinkBound(std::string_view t, std::string_view e) override {
        return inner->widthShrinkBound(t, e);
    }
    // The first output begins page 1 and later output leaves the count alone, so print, newPage,
    // print gives 2.
    void print(std::string_view t) override {
        pages = pages == 0 ? 1 : pages;
        inner->print(t);
    }
    void setDrawMode(std::int16_t m) override { inner->setDrawMode(m); }
    float twipsPerPixelX() override { return inner->twipsPerPixelX(); }
    float twipsPerPixelY() override { return inner->twipsPerPixelY(); }
    void line(LineStyle s, float x1, float y1, float x2, float y2, Colour c) override {
        pages = pages == 0 ? 1 : pages;
        inner->line(s, x1, y1, x2, y2, c);
    }
    // Counted after the inner call, so a page break that throws is not counted.
    void newPage() override {
        inner->newPage();
        ++pages;
    }
    void endDoc() override {
        inner->endDoc();
        pages = 0;
    }
    void abandonDoc() override {
        inner->abandonDoc();
        pages = 0;
    }
};

// device is held by reference and has to outlive this object.
PageCountingDevice::PageCountingDevice(PrinterDevice& device)
    : device_(device)
    , printer_(std::make_unique<CountingPrinter>()) {}

// Defaulted here, where CountingPrinter is a complete type, as the unique_ptr needs in order to
// delete it.
PageCountingDevice::~PageCountingDevice() = default;

std::int32_t PageCountingDevice::pages() const { return printer_->pages; }
std::vector<PrinterInfo> PageCountingDevice::printers() { return device_.printers(); }

Printer& PageCountingDevice::printer() {
    printer_->inner = &device_.printer(); // the device may have made another printer current
    return *printer_;
}

void PageCountingDevice::setPrinter(const PrinterInfo& printer) {
    device_.setPrinter(printer);
    printer_->pages = 0;
}

// The wrapper's hDC() returns the inner printer's own handle, so hdc can go to the device
// unchanged.
std::int32_t PageCountingDevice::getDeviceCaps(std::int32_t hdc, std::int32_t index) {
    return device_.getDeviceCaps(hdc, index);
}

Screen& PageCountingDevice::screen() { return device_.screen(); }

} // namespace zp::table

#include "platform/printing/TextShaper.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

#include <climits>

namespace zp {

namespace {
constexpr std::size_t MaxFonts = 16; // the report uses three or four
}

// A paint device that only reports a resolution, so that fonts and layouts are made for the
// printer before (and independently of) any document.
class TextShaper::Resolution final : public QPaintDevice {
public:
    explicit Resolution(int dpi) : dpi_(dpi) {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return dpi_;
        case PdmDevicePixelRatio:
        case PdmDevicePixelRatioScaled:
            return m == PdmDevicePixelRatio ? 1 : int(devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 1000;
        }
    }

private:
    int dpi_;
};

TextShaper::TextShaper(int dotsPerInch) : device_(std::make_unique<Resolution>(dotsPerInch)) {}

TextShaper::~TextShaper() = default;

const TextShaper::Prepared& TextShaper::prepared(const FontState& font) {
    for (const Prepared& p : fonts_)
        if (p.state == font)
            return p;
    if (fonts_.size() >= MaxFonts)
        fonts_.erase(fonts_.begin());
    QFont f(QString::fromLatin1(Family));
    f.setPointSizeF(double(font.size));
    f.setBold(font.bold);
    f.setUnderline(font.underline);
    // Outline metrics scale linearly; hinting would make widths depend on the pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    Prepared p{font, QFont(f, device_.get()), 0};
    p.heightPx = QFontMetricsF(p.font, device_.get()).height();
    fonts_.push_back(std::move(p));
    return fonts_.back();
}

double TextShaper::lineHeightPx(const FontState& font) { return prepared(font).heightPx; }

const TextShaper::Shaped& TextShaper::shape(const FontState& font, std::string_view utf8) {
    ++clock_;
    Entry* oldest = &cache_[0];
    for (Entry& e : cache_) {
        if (e.valid && e.font == font && e.text == utf8) {
            e.used = clock_;
            return e.shaped;
        }
        if (!e.valid || e.used < oldest->used)
            oldest = &e;
    }
    const Prepared& p = prepared(font);
    QTextLayout layout(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), p.font, device_.get());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout.endLayout();

    Entry& e = *oldest;
    e.font = font;
    e.text.assign(utf8);
    e.shaped.widthPx = line.isValid() ? line.horizontalAdvance() : 0.0;
    e.shaped.runs = layout.glyphRuns();
    e.used = clock_;
    e.valid = true;
    return e.shaped;
}

} // namespace zp

#include "platform/devices/CanvasPen.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/core/Printer.h"
#include "platform/core/Twips.h"
#include "platform/devices/PrintPalette.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <string>
#include <variant>

namespace zp {

namespace {

constexpr float MaxFontSize = 2048.0f;

float toTwips(std::int32_t pixels, double dotsPerInch) {
    return static_cast<float>(double(static_cast<float>(pixels)) * TwipsPerInch / dotsPerInch);
}

} // namespace

namespace {

// Every pen's kept glyphs carry a generation of their own: a token read by another pen, or after
// its page was drawn, names nothing.
std::uint64_t nextGeneration() {
    static std::atomic<std::uint64_t> generations{0};
    return ++generations;
}

// A token: the generation in the high half, the kept text's number in the low one.
constexpr int IndexBits = 32;
constexpr std::uint64_t IndexMask = 0xFFFFFFFFu;
constexpr std::size_t MostKeptGlyphs = 1 << 18;
constexpr std::size_t MostKeptLaidOut = 1 << 12;

} // namespace

CanvasPen::CanvasPen(std::function<PrinterResolution()> deviceResolution)
    : resolution_(std::move(deviceResolution))
    , keptGeneration_(nextGeneration()) {}

float CanvasPen::pixelX() const {
    return static_cast<float>(TwipsPerInch / resolution_().x);
}
float CanvasPen::pixelY() const {
    return static_cast<float>(TwipsPerInch / resolution_().y);
}
QSizeF CanvasPen::devicePixel() const {
    const PrinterResolution r = resolution_();
    return {CanvasDotsPerInch / double(r.x), CanvasDotsPerInch / double(r.y)};
}
float CanvasPen::pixelsToTwipsX(std::int32_t pixels) const {
    return toTwips(pixels, resolution_().x);
}
float CanvasPen::pixelsToTwipsY(std::int32_t pixels) const {
    return toTwips(pixels, resolution_().y);
}

void CanvasPen::checkFont(const TextFont& font) {
    if (!(font.size > 0.0f) || font.size > MaxFontSize)
        throw failures::invalidPropertyValue("Font.Size", std::to_string(font.size));
}

float CanvasPen::textWidth(std::string_view text, const TextFont& font) {
    checkFont(font);
    return static_cast<float>(shaper_.shape(font, text).widthPx);
}

float CanvasPen::textHeight(const TextFont& font) {
    checkFont(font);
    return static_cast<float>(shaper_.lineHeightPx(font));
}

// Texts laid out straight from the face are checked; shaped ones (joining scripts, marks,
// fallback fonts) can narrow as they grow, but shaping only changes the forms of the last few
// letters before the cut, which three line heights cover with room to spare.
float CanvasPen::widthShrinkBound(std::string_view text, std::string_view ending, const TextFont& font) {
    if (!(font.size > 0.0f) || font.size > MaxFontSize)
        return std::numeric_limits<float>::infinity();
    if (shaper_.prefixesNeverNarrow(font, text, ending))
        return 0.0f;
    return 3.0f * textHeight(font);
}

QPageLayout::Orientation CanvasPen::pageOrientation(std::int16_t orientation) {
    if (orientation != OrientationPortrait && orientation != OrientationLandscape)
        throw failures::invalidPropertyValue("Orientation", std::to_string(orientation));
    return orientation == OrientationLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void CanvasPen::checkCopies(std::int16_t copies) {
    if (copies < 1 || copies > MaxCopies)
        throw failures::invalidPropertyValue("Copies", std::to_string(copies));
}

const TextShaper::Shaped& CanvasPen::shape(const PageRecord& page, const PageRecord::Text& text) {
    checkFont(text.font);
    return shaper_.shape(text.font, page.text(text), TextShaper::Purpose::Draw);
}

std::uint64_t CanvasPen::keepShaped(std::string_view text, const TextFont& font) {
    checkFont(font);
    const TextShaper::Shaped& shaped = shaper_.shape(font, text);
    if (kept_.size() >= IndexMask || keptGeneration_ > (std::uint64_t(1) << (64 - IndexBits)) - 1)
        return 0;
    if (!shaped.fromFace || shaped.runs.size() != 1) {
        // Pages are drawn as they are painted: far more than a page's texts means they are kept
        // for no one (a measure whose pages another pen draws), and their tokens may go stale.
        if (keptLaidOut_.size() >= MostKeptLaidOut)
            releaseKept();
        keptLaidOut_.push_back(shaper_.shape(font, text, TextShaper::Purpose::Draw));
        kept_.push_back({QRawFont(), 0, 0, QRectF(), std::int32_t(keptLaidOut_.size() - 1)});
        return keptGeneration_ << IndexBits | (kept_.size() - 1);
    }
    const QGlyphRun& run = shaped.runs.front();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const std::size_t n = std::size_t(std::min(glyphs.size(), positions.size()));
    if (n > MostKeptGlyphs)
        return 0;
    if (keptGlyphs_.size() + n > MostKeptGlyphs)
        releaseKept();
    kept_.push_back(
        {run.rawFont(), std::uint32_t(keptGlyphs_.size()), std::uint32_t(n), shaped.underline, -1});
    keptGlyphs_.insert(keptGlyphs_.end(), glyphs.begin(), glyphs.begin() + qsizetype(n));
    keptPositions_.insert(keptPositions_.end(), positions.begin(), positions.begin() + qsizetype(n));
    return keptGeneration_ << IndexBits | (kept_.size() - 1);
}

std::optional<CanvasPen::KeptRun> CanvasPen::kept(const PageRecord::Text& text) const {
    if (text.shaped >> IndexBits != keptGeneration_ || (text.shaped & IndexMask) >= kept_.size())
        return std::nullopt;
    const Kept& k = kept_[std::size_t(text.shaped & IndexMask)];
    if (k.laidOut >= 0)
        return KeptRun{k.face, nullptr, nullptr, 0, k.underline, &keptLaidOut_[std::size_t(k.laidOut)]};
    return KeptRun{k.face, keptGlyphs_.data() + k.from, keptPositions_.data() + k.from, k.count, k.underline,
                   nullptr};
}

void CanvasPen::releaseKept() {
    if (kept_.empty())
        return;
    kept_.clear();
    keptLaidOut_.clear();
    keptGlyphs_.clear();
    keptPositions_.clear();
    keptGeneration_ = nextGeneration();
}

QRectF CanvasPen::rect(const PageBox& box) const {
    const QSizeF pixel = devicePixel();
    const double left = std::min(box.x1, box.x2), right = std::max(box.x1, box.x2);
    const double top = std::min(box.y1, box.y2), bottom = std::max(box.y1, box.y2);
    return {QPointF(left, top), QPointF(right + pixel.width(), bottom + pixel.height())};
}

QImage CanvasPen::image(const std::shared_ptr<const PageImage>& pixels) {
    constexpr std::size_t KeptImages = 64;
    for (auto it = images_.rbegin(); it != images_.rend(); ++it)
        if (it->first == pixels || *it->first == *pixels)
            return it->second;
    if (images_.size() >= KeptImages)
        images_.erase(images_.begin());
    // The pen keeps the pixels as long as it keeps the image that reads them.
    const QImage wrapped(reinterpret_cast<const uchar*>(pixels->pixels().data()), pixels->width(),
                         pixels->height(), qsizetype(pixels->width()) * 4, QImage::Format_ARGB32);
    images_.emplace_back(pixels, wrapped);
    return wrapped;
}

QColor CanvasPen::colour(Colour colour) {
    return PrintPalette::colour(colour);
}

void CanvasPen::check(const PageRecord& page) {
    for (const PageRecord::Item& item : page.items())
        if (const auto* text = std::get_if<PageRecord::Text>(&item))
            checkFont(text->font);
}

} // namespace zp

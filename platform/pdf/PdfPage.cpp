#include "platform/pdf/PdfPage.h"

#include "platform/pdf/PdfContent.h"
#include "platform/pdf/PdfFont.h"
#include "platform/pdf/PdfFonts.h"
#include "platform/pdf/PdfImages.h"
#include "platform/pdf/PdfSyntax.h"

#include <algorithm>
#include <cmath>

namespace zp {

namespace {

// A baseline moved by less than this (thousandths of a point) is the same baseline.
constexpr std::int64_t SameBaseline = 1;

} // namespace

PdfPage::PdfPage(PdfFonts& fonts, const Geometry& geometry)
    : fonts_(&fonts)
    , geometry_(geometry) {}

std::int64_t PdfPage::pdfX(double x) const {
    return PdfSyntax::toMilli(geometry_.origin.x() + x * geometry_.pointsPerUnit);
}

std::int64_t PdfPage::pdfY(double y) const {
    return PdfSyntax::toMilli(geometry_.paper.height() - geometry_.origin.y() - y * geometry_.pointsPerUnit);
}

void PdfPage::addBox(Kind kind, const QRectF& box, const QColor& colour) {
    // Corners rounded, then the size taken from them, so that boxes sharing an edge meet exactly.
    const std::int64_t left = pdfX(box.left()), right = pdfX(box.right());
    const std::int64_t top = pdfY(box.top()), bottom = pdfY(box.bottom());
    Op op{};
    op.kind = kind;
    op.colour = colour.rgb();
    op.x = left;
    op.y = bottom;
    op.w = right - left;
    op.h = top - bottom;
    ops_.push_back(op);
}

void PdfPage::fill(const QRectF& box, const QColor& colour) {
    addBox(Kind::Fill, box, colour);
}

void PdfPage::outline(const QRectF& box, const QColor& colour, QSizeF lineWidth) {
    const double w = lineWidth.width(), h = lineWidth.height();
    if (qFuzzyCompare(w, h)) {
        // A stroke is centred on its path: half a line inwards keeps it inside the box.
        addBox(Kind::Stroke, box.adjusted(w / 2, h / 2, -w / 2, -h / 2), colour);
        ops_.back().w2 = PdfSyntax::toMilli(w * geometry_.pointsPerUnit);
        return;
    }
    addBox(Kind::Frame, box, colour);
    const QRectF inner = box.adjusted(w, h, -w, -h);
    Op& op = ops_.back();
    if (inner.isValid()) {
        op.x2 = pdfX(inner.left());
        op.y2 = pdfY(inner.bottom());
        op.w2 = pdfX(inner.right()) - op.x2;
        op.h2 = pdfY(inner.top()) - op.y2;
    }
}

void PdfPage::line(const QLineF& line, double width, const QColor& colour) {
    Op op{};
    op.kind = Kind::Line;
    op.colour = colour.rgb();
    op.x = pdfX(line.x1());
    op.y = pdfY(line.y1());
    op.x2 = pdfX(line.x2());
    op.y2 = pdfY(line.y2());
    op.w2 = PdfSyntax::toMilli(width * geometry_.pointsPerUnit);
    ops_.push_back(op);
}

void PdfPage::image(const QRectF& box, std::shared_ptr<const PageImage> pixels) {
    auto use = std::find_if(images_.begin(), images_.end(), [&](const PageImageUse& u) {
        return u.pixels == pixels || *u.pixels == *pixels;
    });
    if (use == images_.end())
        use = images_.insert(images_.end(), PageImageUse{std::move(pixels)});
    addBox(Kind::Image, box, QColor(Qt::black));
    ops_.back().font = int(use - images_.begin());
}

void PdfPage::numberImages(PdfImages& images) {
    for (PageImageUse& use : images_) {
        const PdfImages::Numbered numbered = images.number(use.pixels);
        use.number = numbered.number;
        use.first = numbered.first;
    }
}

PdfPage PdfPage::successor() {
    PdfPage next(*fonts_, geometry_);
    next.faces_ = std::move(faces_);
    faces_.clear();
    return next;
}

const PdfFont* PdfPage::faceOf(const QRawFont& raw) {
    for (const auto& [known, font] : faces_)
        if (known == raw)
            return font;
    constexpr std::size_t RecentFaces = 16;
    if (faces_.size() >= RecentFaces)
        faces_.erase(faces_.begin());
    faces_.emplace_back(raw, fonts_->face(raw));
    return faces_.back().second;
}

int PdfPage::pageFont(const PdfFont* font) {
    for (std::size_t i = 0; i < pageFonts_.size(); ++i)
        if (pageFonts_[i].font == font)
            return int(i);
    pageFonts_.push_back({-1, font});
    return int(pageFonts_.size() - 1);
}

void PdfPage::numberFaces() {
    for (PageFont& f : pageFonts_)
        f.index = fonts_->number(f.font);
}

void PdfPage::text(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
                   const QColor& colour) {
    const auto first = std::uint32_t(glyphs_.size());
    std::vector<std::uint32_t> opOf; // of each glyph, when there are clusters to check
    for (const QGlyphRun& run : runs) {
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype n = std::min(ids.size(), positions.size());
        if (n == 0)
            continue;
        if (!clusters.empty())
            opOf.insert(opOf.end(), std::size_t(n), std::uint32_t(ops_.size()));
        addRun(topLeft, run.rawFont(), ids.constData(), positions.constData(), std::uint32_t(n), colour);
    }
    if (!clusters.empty())
        addSpans(first, opOf, clusters);
}

void PdfPage::run(const QPointF& topLeft, const QRawFont& face, const quint32* glyphs,
                  const QPointF* positions, std::uint32_t count, const QColor& colour) {
    if (count > 0)
        addRun(topLeft, face, glyphs, positions, count, colour);
}

void PdfPage::addRun(const QPointF& topLeft, const QRawFont& face, const quint32* ids,
                     const QPointF* positions, std::uint32_t n, const QColor& colour) {
    const PdfFont* font = faceOf(face);
    Op op{};
    op.kind = Kind::Text;
    op.colour = colour.rgb();
    op.font = pageFont(font);
    op.size = PdfSyntax::toMilli(face.pixelSize() * geometry_.pointsPerUnit);
    op.first = std::uint32_t(glyphs_.size());
    op.count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        const QPointF at = topLeft + positions[i];
        glyphs_.push_back({ids[i], pdfX(at.x()), pdfY(at.y())});
    }
    ops_.push_back(op);
}

// A cluster needs a span unless it is one glyph for one character that its face's ToUnicode
// map gives back; glyphs that print nothing of their own are a span of no text. Clusters that do
// not cover the glyphs drawn, glyph for glyph, say nothing.
//
// Readers (poppler) place a span's characters evenly from its first glyph's origin to its last
// glyph's advance, on the first one's baseline, and turn right-to-left text back into logical
// order themselves. So the glyphs of a cluster in one run are written from the one on the
// baseline furthest left to the one reaching furthest right; where one glyph is both (a letter
// with marks over it), the others go to the end of the run, in a span of no text, as a glyph
// that starts a word where it stands would cut the word in two. The characters of a
// right-to-left cluster are given in the order they are seen. Glyphs drawn over each other in
// another order look the same.
void PdfPage::addSpans(std::uint32_t first, const std::vector<std::uint32_t>& opOf,
                       const GlyphClusters& clusters) {
    std::size_t total = 0;
    for (const GlyphClusters::Cluster& c : clusters.clusters)
        total += c.glyphs;
    const QString& text = clusters.text;
    if (total != opOf.size())
        return;
    std::vector<Glyph> rebuilt;
    rebuilt.reserve(total);
    std::vector<Glyph> tail; // of the current run, to go at its end
    std::uint32_t run = opOf.front();
    std::size_t joinable = 0; // spans_.size() while its last span may take the next cluster's glyphs
    const auto at = [&] { return first + std::uint32_t(rebuilt.size()); };
    const auto endRun = [&] {
        if (tail.empty())
            return;
        spans_.push_back({at(), std::uint32_t(tail.size()), std::uint32_t(spanText_.size()), 0});
        rebuilt.insert(rebuilt.end(), tail.begin(), tail.end());
        tail.clear();
    };
    std::uint32_t glyph = first;
    for (const GlyphClusters::Cluster& c : clusters.clusters) {
        const std::uint32_t start = glyph;
        glyph += c.glyphs;
        if (c.glyphs == 0)
            continue;
        const bool oneRun = opOf[start - first] == opOf[glyph - 1 - first];
        if (opOf[start - first] != run || !oneRun) {
            endRun();
            run = opOf[glyph - 1 - first];
            joinable = 0;
        }
        const auto keep = [&] {
            rebuilt.insert(rebuilt.end(), glyphs_.begin() + start, glyphs_.begin() + glyph);
            joinable = 0;
        };
        if (qsizetype(c.from) + qsizetype(c.length) > text.size()) {
            keep();
            continue;
        }
        const QStringView characters = QStringView(text).mid(c.from, c.length);
        const QList<uint> codes = characters.toUcs4();
        const Op& op = ops_[opOf[start - first]];
        const PdfFont& font = *pageFonts_[std::size_t(op.font)].font;
        if (c.glyphs == 1 && codes.size() == 1 &&
            font.character(glyphs_[start].id) == char32_t(codes.front())) {
            keep();
            continue;
        }
        std::uint32_t spanFirst = at(), spanCount = c.glyphs;
        if (c.glyphs > 1 && oneRun) {
            const std::int64_t baseline = glyphs_[start].y;
            const auto reach = [&](const Glyph& g) {
                return g.x + PdfSyntax::rounded(double(font.widthMilli(g.id)) * double(op.size) / 1e6);
            };
            std::uint32_t left = start, right = start;
            for (std::uint32_t k = start; k < glyph; ++k) {
                if (std::llabs(glyphs_[k].y - baseline) > SameBaseline)
                    continue;
                if (glyphs_[k].x < glyphs_[left].x)
                    left = k;
                if (reach(glyphs_[k]) > reach(glyphs_[right]))
                    right = k;
            }
            std::vector<Glyph>& others = left == right ? tail : rebuilt;
            if (left != right)
                rebuilt.push_back(glyphs_[left]);
            else
                spanCount = 1;
            for (std::uint32_t k = start; k < glyph; ++k)
                if (k != left && k != right)
                    others.push_back(glyphs_[k]);
            rebuilt.push_back(glyphs_[right]);
            if (left == right)
                spanFirst = at() - 1;
        } else {
            keep();
        }
        // Left-to-right clusters side by side in one run are one span: its characters spread
        // over the glyphs of both as well, in fewer bytes.
        if (!c.rightToLeft && !characters.isEmpty() && joinable == spans_.size() && joinable > 0 &&
            spans_.back().first + spans_.back().count == spanFirst) {
            spans_.back().count += spanCount;
            spans_.back().length += std::uint32_t(characters.size());
        } else {
            spans_.push_back(
                {spanFirst, spanCount, std::uint32_t(spanText_.size()), std::uint32_t(characters.size())});
        }
        joinable = c.rightToLeft || characters.isEmpty() ? 0 : spans_.size();
        if (c.rightToLeft) {
            for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
                const char32_t one = char32_t(*code);
                if (QChar::requiresSurrogates(one)) {
                    spanText_ += char16_t(QChar::highSurrogate(one));
                    spanText_ += char16_t(QChar::lowSurrogate(one));
                } else {
                    spanText_ += char16_t(one);
                }
            }
        } else {
            spanText_.append(reinterpret_cast<const char16_t*>(characters.utf16()),
                             std::size_t(characters.size()));
        }
    }
    endRun();
    std::copy(rebuilt.begin(), rebuilt.end(), glyphs_.begin() + first);
}

// Room around a glyph's origin that its ink keeps within, in ems: far more than any face's
// ascent, descent, advance or overhang, since too wide a guess only writes what is held early.
constexpr std::int64_t InkReachEm = 2;

struct PdfPage::Bounds {
    std::int64_t left = 0, bottom = 0, right = 0, top = 0;
    bool empty = true;
    void add(std::int64_t l, std::int64_t b, std::int64_t r, std::int64_t t) {
        if (empty) {
            left = l, bottom = b, right = r, top = t;
            empty = false;
            return;
        }
        left = std::min(left, l), bottom = std::min(bottom, b), right = std::max(right, r),
        top = std::max(top, t);
    }
    bool overlaps(const Bounds& o) const {
        return !empty && !o.empty && left < o.right && o.left < right && bottom < o.top && o.bottom < top;
    }
};

PdfPage::Bounds PdfPage::boundsOf(const Op& op) const {
    Bounds b;
    if (op.kind == Kind::Text) {
        const std::int64_t reach = InkReachEm * op.size;
        for (std::uint32_t i = op.first; i < op.first + op.count; ++i)
            b.add(glyphs_[i].x - reach, glyphs_[i].y - reach, glyphs_[i].x + reach, glyphs_[i].y + reach);
    } else if (op.kind == Kind::Line) {
        const std::int64_t half = op.w2 / 2 + 1;
        b.add(std::min(op.x, op.x2) - half, std::min(op.y, op.y2) - half, std::max(op.x, op.x2) + half,
              std::max(op.y, op.y2) + half);
    } else {
        const std::int64_t half = op.kind == Kind::Stroke ? op.w2 / 2 + 1 : 0;
        b.add(op.x - half, op.y - half, op.x + op.w + half, op.y + op.h + half);
    }
    return b;
}

// The order the operations are written in: a page with as few state changes and text objects as
// show it. Held fills are written first, then outlines, then texts, each in call order; that is
// what the calls show as long as a fill covers no earlier outline or text (what is held is
// written before such a fill) and an outline crosses no text (a rule through a glyph is under it
// rather than over it), as Qt's painter batches a page for the printers.
std::vector<std::uint32_t> PdfPage::order() const {
    std::vector<std::uint32_t> order;
    order.reserve(ops_.size());
    std::vector<std::uint32_t> fills, outlines, marks, texts;
    Bounds outlineBounds, markBounds, textBounds;
    const auto flushFills = [&] {
        order.insert(order.end(), fills.begin(), fills.end());
        fills.clear();
    };
    const auto flushAll = [&] {
        flushFills();
        order.insert(order.end(), outlines.begin(), outlines.end());
        order.insert(order.end(), marks.begin(), marks.end());
        order.insert(order.end(), texts.begin(), texts.end());
        outlines.clear();
        marks.clear();
        texts.clear();
        outlineBounds = markBounds = textBounds = Bounds();
    };
    for (std::uint32_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        const Bounds bounds = boundsOf(op);
        switch (op.kind) {
        case Kind::Fill:
            if (bounds.overlaps(outlineBounds) || bounds.overlaps(markBounds) || bounds.overlaps(textBounds))
                flushAll();
            else if (!fills.empty() && ops_[fills.back()].colour != op.colour)
                flushFills();
            fills.push_back(i);
            break;
        case Kind::Stroke:
        case Kind::Frame:
            if (!outlines.empty()) {
                const Op& last = ops_[outlines.back()];
                if (last.colour != op.colour || last.kind != op.kind || last.w2 != op.w2) {
                    // Held fills lie under every held outline, so they go first.
                    flushFills();
                    order.insert(order.end(), outlines.begin(), outlines.end());
                    outlines.clear();
                }
            }
            outlines.push_back(i);
            outlineBounds.add(bounds.left, bounds.bottom, bounds.right, bounds.top);
            break;
        case Kind::Line:
        case Kind::Image:
            marks.push_back(i);
            markBounds.add(bounds.left, bounds.bottom, bounds.right, bounds.top);
            break;
        case Kind::Text:
            texts.push_back(i);
            textBounds.add(bounds.left, bounds.bottom, bounds.right, bounds.top);
            break;
        }
    }
    flushAll();
    return order;
}

void PdfPage::releaseDrawing() {
    std::vector<Op>().swap(ops_);
    std::vector<Glyph>().swap(glyphs_);
    std::vector<Span>().swap(spans_);
    std::u16string().swap(spanText_);
    std::vector<PageFont>().swap(pageFonts_);
    std::vector<PageImageUse>().swap(images_);
}

// Writes a page's content stream: the operations in order(), each by what it is, with the
// graphics state (colours, line width, font) and the open path, text object and marked span
// carried from one to the next, so that each is set or opened only when it changes.
class PdfPage::Writer final {
public:
    Writer(const PdfPage& page, std::string& out)
        : page_(page)
        , content_(out) {}

    void write() {
        for (const std::uint32_t index : page_.order()) {
            const Op& op = page_.ops_[index];
            switch (op.kind) {
            case Kind::Fill:
            case Kind::Stroke:
                box(op);
                break;
            case Kind::Frame:
                frame(op);
                break;
            case Kind::Text:
                text(op);
                break;
            case Kind::Line:
                line(op);
                break;
            case Kind::Image:
                image(op);
                break;
            }
        }
        endPath();
        endText();
    }

private:
    enum class Path { None, Fill, Stroke };

    void box(const Op& op) {
        endText();
        const Path wanted = op.kind == Kind::Fill ? Path::Fill : Path::Stroke;
        if (wanted == Path::Fill) {
            useFill(op.colour);
        } else if (op.colour != strokeColour_ || op.w2 != lineWidth_) {
            endPath();
            if (op.colour != strokeColour_)
                content_.strokeRgb(op.colour);
            if (op.w2 != lineWidth_)
                content_.lineWidth(op.w2);
            strokeColour_ = op.colour;
            lineWidth_ = op.w2;
        }
        if (path_ != wanted)
            endPath();
        path_ = wanted;
        content_.rect(op.x, op.y, op.w, op.h);
    }

    // A frame of unequal sides is the box less its inner box, filled by the even-odd rule.
    void frame(const Op& op) {
        endText();
        useFill(op.colour);
        endPath();
        content_.rect(op.x, op.y, op.w, op.h);
        if (op.w2 > 0 && op.h2 > 0) {
            content_.rect(op.x2, op.y2, op.w2, op.h2);
            content_.fillEvenOdd();
        } else {
            content_.fill();
        }
    }

    // Its own graphics state, so the colours and width the page carries stay as they were.
    void line(const Op& op) {
        endText();
        endPath();
        content_.save();
        content_.roundEnds();
        content_.strokeRgb(op.colour);
        content_.lineWidth(op.w2);
        content_.moveTo(op.x, op.y);
        content_.lineTo(op.x2, op.y2);
        content_.stroke();
        content_.restore();
    }

    void image(const Op& op) {
        endText();
        endPath();
        content_.save();
        content_.placeUnitSquare(op.x, op.y, op.w, op.h);
        content_.image(page_.images_[std::size_t(op.font)].number);
        content_.restore();
    }

    void text(const Op& op) {
        endPath();
        useFill(op.colour);
        if (!inText_) {
            content_.beginText();
            inText_ = true;
            lineX_ = lineY_ = 0;
        }
        if (op.font != textFont_ || op.size != textSize_) {
            content_.font(page_.pageFonts_[std::size_t(op.font)].index, op.size);
            textFont_ = op.font;
            textSize_ = op.size;
        }
        // The glyphs of a run no span touches are written without a look at the spans.
        if (inSpan_ || event_ < op.first + op.count)
            glyphs<true>(op);
        else
            glyphs<false>(op);
        // A span that ends with this run ends here, not after whatever the next one sets.
        if (inSpan_ && event_ == op.first + op.count)
            endSpan();
    }

    template <bool Spans> void glyphs(const Op& op) {
        const PdfFont& font = *page_.pageFonts_[std::size_t(op.font)].font;
        const double size = double(op.size); // thousandths of a point
        double pen = 0;                      // where the next glyph goes, thousandths of a point
        std::int64_t baseline = 0;
        std::uint32_t spanAt = event_;
        for (std::uint32_t i = op.first; i < op.first + op.count; ++i) {
            const Glyph& g = page_.glyphs_[i];
            if (!content_.inShow() || std::llabs(g.y - baseline) > SameBaseline) {
                content_.endShow();
                content_.moveText(g.x - lineX_, g.y - lineY_);
                lineX_ = g.x;
                lineY_ = baseline = g.y;
                pen = double(g.x);
                if (!Spans || i != spanAt)
                    content_.beginShow();
            }
            if constexpr (Spans) {
                if (i == spanAt) {
                    // The array ends and goes on after the span's mark, from where the glyphs
                    // left the pen: no move is written.
                    content_.endShow();
                    spanAt = spansAt(i);
                    content_.beginShow();
                }
            }
            // TJ moves back by a thousandth of the font size per unit. Whole units keep each
            // glyph within half a unit (5 thousandths of a point at 10 points) of its place,
            // and the pen follows what was written, so the error never adds up; the place's own
            // rounding (Qt keeps 64ths of a canvas pixel) makes no adjustment of its own.
            const std::int64_t adjust = PdfSyntax::rounded((pen - double(g.x)) * 1000.0 / size);
            if (adjust != 0) {
                content_.showAdjust(adjust);
                pen -= double(adjust) * size / 1000.0;
            }
            content_.showGlyph(g.id);
            pen += double(font.widthMilli(g.id)) * size / 1e6;
        }
        content_.endShow();
    }

    // The glyph at which the open span ends or the next one begins: one comparison a glyph.
    std::uint32_t nextEvent() const {
        const std::vector<Span>& spans = page_.spans_;
        if (span_ >= spans.size())
            return UINT32_MAX;
        return inSpan_ ? spans[span_].first + spans[span_].count : spans[span_].first;
    }

    // At glyph i a span ends or begins (or both): where the next change is.
    std::uint32_t spansAt(std::uint32_t i) {
        const std::vector<Span>& spans = page_.spans_;
        if (inSpan_ && i == spans[span_].first + spans[span_].count) {
            content_.endMarked();
            inSpan_ = false;
            ++span_;
        }
        while (!inSpan_ && span_ < spans.size() && spans[span_].first + spans[span_].count <= i)
            ++span_; // cut short by the end of a text object
        if (!inSpan_ && span_ < spans.size() && spans[span_].first == i) {
            content_.beginActualText(page_.spanText_.data() + spans[span_].text, spans[span_].length);
            inSpan_ = true;
        }
        return event_ = nextEvent();
    }

    void endSpan() {
        content_.endMarked();
        inSpan_ = false;
        ++span_;
        event_ = nextEvent();
    }

    void endPath() {
        if (path_ == Path::Fill)
            content_.fill();
        else if (path_ == Path::Stroke)
            content_.stroke();
        path_ = Path::None;
    }

    void endText() {
        // A marked span lies inside one text object: one cut by the end of the text keeps the
        // glyphs before the cut.
        if (inSpan_)
            endSpan();
        if (inText_)
            content_.endText();
        inText_ = false;
    }

    void useFill(QRgb colour) {
        if (colour != fillColour_) {
            endPath();
            content_.fillRgb(colour);
            fillColour_ = colour;
        }
    }

    const PdfPage& page_;
    PdfContent content_;
    Path path_ = Path::None;
    bool inText_ = false;
    QRgb fillColour_ = qRgb(0, 0, 0), strokeColour_ = qRgb(0, 0, 0);
    std::int64_t lineWidth_ = -1;
    int textFont_ = -1;
    std::int64_t textSize_ = -1;
    std::int64_t lineX_ = 0, lineY_ = 0; // the start of the text line, as Td moves it
    std::size_t span_ = 0;               // the next span, or the one open
    bool inSpan_ = false;
    std::uint32_t event_ = nextEvent();
};

void PdfPage::content(Content& out) const {
    out.stream.clear();
    // Some 40 bytes an operation; growing as it goes would copy the stream a dozen times.
    out.stream.reserve(ops_.size() * 40 + glyphs_.size() * 5 + 64);
    Writer(*this, out.stream).write();
    usedGlyphs(out);
    newImages(out);
}

void PdfPage::newImages(Content& out) const {
    out.images.clear();
    for (const PageImageUse& use : images_) {
        if (!use.first)
            continue;
        const PageImage& image = *use.pixels;
        NewImage made{use.number, image.width(), image.height(), {}, {}};
        made.rgb.reserve(image.pixels().size() * 3);
        for (const std::uint32_t p : image.pixels()) {
            made.rgb += char((p >> 16) & 0xFFu);
            made.rgb += char((p >> 8) & 0xFFu);
            made.rgb += char(p & 0xFFu);
        }
        if (!image.opaque()) {
            made.alpha.reserve(image.pixels().size());
            for (const std::uint32_t p : image.pixels())
                made.alpha += char(p >> 24);
        }
        out.images.push_back(std::move(made));
    }
}

// The glyphs each face drew, by marking them: a page has thousands of glyphs of a few dozen
// kinds.
void PdfPage::usedGlyphs(Content& out) const {
    out.glyphs.clear();
    for (std::size_t f = 0; f < pageFonts_.size(); ++f) {
        std::vector<std::uint8_t> seen(pageFonts_[f].font->glyphCount(), 0);
        for (const Op& op : ops_)
            if (op.kind == Kind::Text && op.font == int(f))
                for (std::uint32_t i = op.first; i < op.first + op.count; ++i)
                    if (glyphs_[i].id < seen.size())
                        seen[glyphs_[i].id] = 1;
        std::vector<std::uint32_t> ids;
        for (std::uint32_t g = 0; g < seen.size(); ++g)
            if (seen[g])
                ids.push_back(g);
        out.glyphs.emplace_back(pageFonts_[f].index, std::move(ids));
    }
}

} // namespace zp

#include "platform/pdf/PdfPage.h"

#include <algorithm>
#include <cmath>

#include "platform/pdf/PdfFont.h"
#include "platform/pdf/PdfFonts.h"
#include "platform/pdf/PdfSyntax.h"

namespace zp {

namespace {

// A baseline moved by less than this (thousandths of a point) is the same baseline.
constexpr std::int64_t SameBaseline = 1;

void appendColour(std::string& out, QRgb rgb, const char* op) {
    for (int c : {qRed(rgb), qGreen(rgb), qBlue(rgb)}) {
        PdfSyntax::appendMilli(out, std::llround(c * 1000.0 / 255.0));
        out += ' ';
    }
    out += op;
    out += '\n';
}

void appendNumbers(std::string& out, std::initializer_list<std::int64_t> milli, const char* op) {
    for (std::int64_t m : milli) {
        PdfSyntax::appendMilli(out, m);
        out += ' ';
    }
    out += op;
    out += '\n';
}

} // namespace

PdfPage::PdfPage(PdfFonts& fonts, const Geometry& geometry) : fonts_(&fonts), geometry_(geometry) {}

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

void PdfPage::fill(const QRectF& box, const QColor& colour) { addBox(Kind::Fill, box, colour); }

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

void PdfPage::text(const QPointF& topLeft, const QList<QGlyphRun>& runs, const QColor& colour) {
    for (const QGlyphRun& run : runs) {
        const QList<quint32> ids = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const qsizetype n = std::min(ids.size(), positions.size());
        if (n == 0)
            continue;
        const QRawFont face = run.rawFont();
        const PdfFont* font = faceOf(face);
        Op op{};
        op.kind = Kind::Text;
        op.colour = colour.rgb();
        op.font = pageFont(font);
        op.size = PdfSyntax::toMilli(face.pixelSize() * geometry_.pointsPerUnit);
        op.first = std::uint32_t(glyphs_.size());
        op.count = std::uint32_t(n);
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF at = topLeft + positions[i];
            glyphs_.push_back({ids[i], pdfX(at.x()), pdfY(at.y())});
        }
        ops_.push_back(op);
        if (run.underline()) {
            // From the first glyph's origin to the last one's advance, the face's own line under
            // the baseline of the first.
            const double size = face.pixelSize() * geometry_.pointsPerUnit / 1000.0;
            const Glyph& start = glyphs_[op.first];
            const Glyph& end = glyphs_.back();
            Op line{};
            line.kind = Kind::Fill;
            line.colour = op.colour;
            line.x = start.x;
            line.w = end.x + std::llround(double(font->widthMilli(end.id)) * size) - start.x;
            const double centre = double(start.y) - font->underlineOffset() * size * 1000.0;
            const double thickness = font->underlineThickness() * size * 1000.0;
            line.y = std::llround(centre - thickness / 2);
            line.h = std::llround(centre + thickness / 2) - line.y;
            ops_.push_back(line);
        }
    }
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
        left = std::min(left, l), bottom = std::min(bottom, b), right = std::max(right, r), top = std::max(top, t);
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
    std::vector<std::uint32_t> fills, outlines, texts;
    Bounds outlineBounds, textBounds;
    const auto flushFills = [&] {
        order.insert(order.end(), fills.begin(), fills.end());
        fills.clear();
    };
    const auto flushAll = [&] {
        flushFills();
        order.insert(order.end(), outlines.begin(), outlines.end());
        order.insert(order.end(), texts.begin(), texts.end());
        outlines.clear();
        texts.clear();
        outlineBounds = textBounds = Bounds();
    };
    for (std::uint32_t i = 0; i < ops_.size(); ++i) {
        const Op& op = ops_[i];
        const Bounds bounds = boundsOf(op);
        switch (op.kind) {
        case Kind::Fill:
            if (bounds.overlaps(outlineBounds) || bounds.overlaps(textBounds))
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
    std::vector<PageFont>().swap(pageFonts_);
}

void PdfPage::content(Content& out) const {
    out.glyphs.clear();
    std::string& s = out.stream;
    s.clear();
    // Some 40 bytes an operation; growing as it goes would copy the stream a dozen times.
    s.reserve(ops_.size() * 40 + glyphs_.size() * 5 + 64);

    enum class Path { None, Fill, Stroke };
    Path path = Path::None;
    bool inText = false;
    QRgb fillColour = qRgb(0, 0, 0), strokeColour = qRgb(0, 0, 0);
    std::int64_t lineWidth = -1;
    int textFont = -1;
    std::int64_t textSize = -1;
    std::int64_t lineX = 0, lineY = 0; // the start of the text line, as Td moves it

    const auto endPath = [&] {
        if (path == Path::Fill)
            s += "f\n";
        else if (path == Path::Stroke)
            s += "S\n";
        path = Path::None;
    };
    const auto endText = [&] {
        if (inText)
            s += "ET\n";
        inText = false;
    };
    const auto useFill = [&](QRgb c) {
        if (c != fillColour) {
            endPath();
            appendColour(s, c, "rg");
            fillColour = c;
        }
    };

    for (const std::uint32_t index : order()) {
        const Op& op = ops_[index];
        switch (op.kind) {
        case Kind::Fill:
        case Kind::Stroke: {
            endText();
            const Path wanted = op.kind == Kind::Fill ? Path::Fill : Path::Stroke;
            if (wanted == Path::Fill) {
                useFill(op.colour);
            } else if (op.colour != strokeColour || op.w2 != lineWidth) {
                endPath();
                if (op.colour != strokeColour)
                    appendColour(s, op.colour, "RG");
                if (op.w2 != lineWidth)
                    appendNumbers(s, {op.w2}, "w");
                strokeColour = op.colour;
                lineWidth = op.w2;
            }
            if (path != wanted)
                endPath();
            path = wanted;
            appendNumbers(s, {op.x, op.y, op.w, op.h}, "re");
            break;
        }
        case Kind::Frame:
            endText();
            useFill(op.colour);
            endPath();
            appendNumbers(s, {op.x, op.y, op.w, op.h}, "re");
            if (op.w2 > 0 && op.h2 > 0) {
                appendNumbers(s, {op.x2, op.y2, op.w2, op.h2}, "re");
                s += "f*\n";
            } else {
                s += "f\n";
            }
            break;
        case Kind::Text: {
            endPath();
            useFill(op.colour);
            if (!inText) {
                s += "BT\n";
                inText = true;
                lineX = lineY = 0;
            }
            if (op.font != textFont || op.size != textSize) {
                s += "/F";
                PdfSyntax::appendInt(s, pageFonts_[std::size_t(op.font)].index);
                s += ' ';
                PdfSyntax::appendMilli(s, op.size);
                s += " Tf\n";
                textFont = op.font;
                textSize = op.size;
            }
            const PdfFont& font = *pageFonts_[std::size_t(op.font)].font;
            const double size = double(op.size); // thousandths of a point
            double pen = 0; // where the next glyph goes, thousandths of a point
            bool open = false;   // inside a TJ array
            bool inHex = false;  // inside one of its strings
            std::int64_t baseline = 0;
            for (std::uint32_t i = op.first; i < op.first + op.count; ++i) {
                const Glyph& g = glyphs_[i];
                if (!open || std::llabs(g.y - baseline) > SameBaseline) {
                    if (open)
                        s += inHex ? ">] TJ\n" : "] TJ\n";
                    appendNumbers(s, {g.x - lineX, g.y - lineY}, "Td");
                    lineX = g.x;
                    lineY = baseline = g.y;
                    pen = double(g.x);
                    s += '[';
                    open = true;
                    inHex = false;
                }
                // TJ moves back by a thousandth of the font size per unit. Whole units keep each
                // glyph within half a unit (5 thousandths of a point at 10 points) of its place,
                // and the pen follows what was written, so the error never adds up; the place's
                // own rounding (Qt keeps 64ths of a canvas pixel) makes no adjustment of its own.
                const std::int64_t adjust = std::llround((pen - double(g.x)) * 1000.0 / size);
                if (adjust != 0) {
                    if (inHex)
                        s += '>';
                    PdfSyntax::appendInt(s, adjust);
                    inHex = false;
                    pen -= double(adjust) * size / 1000.0;
                }
                if (!inHex) {
                    s += '<';
                    inHex = true;
                }
                PdfSyntax::appendHex4(s, g.id);
                pen += double(font.widthMilli(g.id)) * size / 1e6;
            }
            if (open)
                s += inHex ? ">] TJ\n" : "] TJ\n";
            break;
        }
        }
    }
    endPath();
    endText();

    // The glyphs each face drew, by marking them: a page has thousands of glyphs of a few dozen
    // kinds.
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

#include "platform/pdf/PdfPage.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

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

// Ends a TJ array, if one is open.
inline void closeArray(std::string& s, bool& open, bool& inHex) {
    if (open) {
        if (inHex)
            s.append(">] TJ\n", 6);
        else
            s.append("] TJ\n", 5);
    }
    open = inHex = false;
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
        if (!clusters.empty())
            opOf.insert(opOf.end(), std::size_t(n), std::uint32_t(ops_.size()));
        ops_.push_back(op);
    }
    if (!clusters.empty())
        addSpans(first, opOf, clusters);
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
void PdfPage::addSpans(std::uint32_t first, const std::vector<std::uint32_t>& opOf, const GlyphClusters& clusters) {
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
        if (c.glyphs == 1 && codes.size() == 1 && font.character(glyphs_[start].id) == char32_t(codes.front())) {
            keep();
            continue;
        }
        std::uint32_t spanFirst = at(), spanCount = c.glyphs;
        if (c.glyphs > 1 && oneRun) {
            const std::int64_t baseline = glyphs_[start].y;
            const auto reach = [&](const Glyph& g) {
                return g.x + std::llround(double(font.widthMilli(g.id)) * double(op.size) / 1e6);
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
            spans_.push_back({spanFirst, spanCount, std::uint32_t(spanText_.size()), std::uint32_t(characters.size())});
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
            spanText_.append(reinterpret_cast<const char16_t*>(characters.utf16()), std::size_t(characters.size()));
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
    std::vector<Span>().swap(spans_);
    std::u16string().swap(spanText_);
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
    std::size_t span = 0;  // the next span, or the one open
    bool inSpan = false;
    // The glyph at which the open span ends or the next one begins: one comparison a glyph.
    const auto nextEvent = [&]() -> std::uint32_t {
        if (span >= spans_.size())
            return UINT32_MAX;
        return inSpan ? spans_[span].first + spans_[span].count : spans_[span].first;
    };
    std::uint32_t event = nextEvent();

    const auto endPath = [&] {
        if (path == Path::Fill)
            s += "f\n";
        else if (path == Path::Stroke)
            s += "S\n";
        path = Path::None;
    };
    const auto endText = [&] {
        // A marked span lies inside one text object: one cut by the end of the text keeps the
        // glyphs before the cut.
        if (inSpan) {
            s += "EMC\n";
            inSpan = false;
            ++span;
            event = nextEvent();
        }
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
            // At glyph i a span ends or begins (or both): where the next change is.
            const auto spansAt = [&](std::uint32_t i) {
                if (inSpan && i == spans_[span].first + spans_[span].count) {
                    s += "EMC\n";
                    inSpan = false;
                    ++span;
                }
                while (!inSpan && span < spans_.size() && spans_[span].first + spans_[span].count <= i)
                    ++span; // cut short by the end of a text object
                if (!inSpan && span < spans_.size() && spans_[span].first == i) {
                    s += "/Span <</ActualText <FEFF";
                    for (std::uint32_t k = 0; k < spans_[span].length; ++k)
                        PdfSyntax::appendHex4(s, spanText_[spans_[span].text + k]);
                    s += ">>> BDC\n";
                    inSpan = true;
                }
                return event = nextEvent();
            };
            // The glyphs of a run no span touches are written without a look at the spans.
            const auto writeGlyphs = [&](auto withSpans) {
                constexpr bool Spans = decltype(withSpans)::value;
                double pen = 0;      // where the next glyph goes, thousandths of a point
                bool open = false;   // inside a TJ array
                bool inHex = false;  // inside one of its strings
                std::int64_t baseline = 0;
                std::uint32_t spanAt = event;
                for (std::uint32_t i = op.first; i < op.first + op.count; ++i) {
                    const Glyph& g = glyphs_[i];
                    if (!open || std::llabs(g.y - baseline) > SameBaseline) {
                        closeArray(s, open, inHex);
                        appendNumbers(s, {g.x - lineX, g.y - lineY}, "Td");
                        lineX = g.x;
                        lineY = baseline = g.y;
                        pen = double(g.x);
                        if (!Spans || i != spanAt) {
                            s += '[';
                            open = true;
                        }
                    }
                    if constexpr (Spans) {
                        if (i == spanAt) {
                            // The array ends and goes on after the span's mark, from where the
                            // glyphs left the pen: no move is written.
                            closeArray(s, open, inHex);
                            spanAt = spansAt(i);
                            s += '[';
                            open = true;
                        }
                    }
                    // TJ moves back by a thousandth of the font size per unit. Whole units keep
                    // each glyph within half a unit (5 thousandths of a point at 10 points) of its
                    // place, and the pen follows what was written, so the error never adds up;
                    // the place's own rounding (Qt keeps 64ths of a canvas pixel) makes no
                    // adjustment of its own.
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
                closeArray(s, open, inHex);
            };
            if (inSpan || event < op.first + op.count)
                writeGlyphs(std::true_type());
            else
                writeGlyphs(std::false_type());
            // A span that ends with this run ends here, not after whatever the next one sets.
            if (inSpan && event == op.first + op.count) {
                s += "EMC\n";
                inSpan = false;
                ++span;
                event = nextEvent();
            }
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

#include "platform/text/TextShaper.h"

#include "platform/core/ErrorNumbers.h"
#include "platform/pdf/PdfFont.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

namespace zp {

namespace {
constexpr std::size_t MaxFonts = 16; // the report uses three or four
constexpr QRawFont::LayoutFlags SimpleLayout(QRawFont::KernedAdvances | QRawFont::UseDesignMetrics);
constexpr std::size_t MaxFaces = 32; // the report's fonts and the fallbacks of a few scripts

// Blanks, marks, controls and format characters: no box stands for them where no face has them.
bool hasNoBox(char32_t c) {
    const QChar::Category category = QChar::category(c);
    return QChar::isSpace(c) || category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing;
}

bool isControl(QChar c) {
    return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() < 0xA0);
}

// A cell has no tab stops: a tab is one blank. The other control characters have no glyph to
// show; they are left out and told of (into left).
void leaveOutControls(QString& text, QString& left) {
    if (std::none_of(text.begin(), text.end(), isControl))
        return;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\t')
            kept += u' ';
        else if (isControl(c))
            TextShaper::addCharacters(left, QString(c));
        else
            kept += c;
    }
    text = std::move(kept);
}

// Runs (none empty) in the order they stand on the line: QTextLayout hands them over in an
// order of its own that changes from process to process.
bool standsBefore(const QGlyphRun& a, const QGlyphRun& b) {
    const QList<QPointF> pa = a.positions(), pb = b.positions();
    if (pa.front().x() != pb.front().x())
        return pa.front().x() < pb.front().x();
    if (pa.front().y() != pb.front().y())
        return pa.front().y() < pb.front().y();
    const QList<quint32> ga = a.glyphIndexes(), gb = b.glyphIndexes();
    if (ga != gb)
        return std::lexicographical_compare(ga.begin(), ga.end(), gb.begin(), gb.end());
    return std::pair(a.rawFont().familyName(), a.rawFont().styleName()) <
           std::pair(b.rawFont().familyName(), b.rawFont().styleName());
}
} // namespace

// A paint device that only reports a resolution, so that fonts and layouts are made for the
// printer before (and independently of) any document.
class TextShaper::Resolution final : public QPaintDevice {
public:
    explicit Resolution(int dpi)
        : dpi_(dpi) {}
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

TextShaper::TextShaper(int dotsPerInch)
    : device_(std::make_unique<Resolution>(dotsPerInch)) {}

TextShaper::~TextShaper() = default;

TextShaper::Prepared& TextShaper::prepared(const FontState& drawn) {
    FontState font = drawn;
    font.colour = FontState().colour;
    for (Prepared& p : fonts_)
        if (p.state == font)
            return p;
    if (fonts_.size() >= MaxFonts)
        fonts_.erase(fonts_.begin());
    QFont f(QString::fromLatin1(Family));
    f.setPointSizeF(double(font.size));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    // The underline is drawn under the whole text (shape), not by each run's font.
    // Outline metrics scale linearly; hinting would make widths depend on the pixel grid.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::StyleStrategy(QFont::ForceOutline | QFont::PreferQuality));
    // A word prints alike whatever else its text holds: texts laid out straight from the face
    // have no ligatures, so the shaped ones have none where the script does not need them. A
    // letter spacing of 100 % moves nothing and is how Qt 6.4 turns them off (liga, clig), for
    // every script but those whose ligatures are part of their writing (Indic, Syriac, Khmer).
    f.setLetterSpacing(QFont::PercentageSpacing, 100);
    Prepared p{font, QFont(f, device_.get()), QRawFont(), 0, 0, QRectF(), nullptr};
    const QFontMetricsF metrics(p.font, device_.get());
    p.heightPx = metrics.height();
    p.ascentPx = metrics.ascent();
    // Centred on the font's underline position below the baseline, as Qt draws an underline.
    const double thickness = std::max(metrics.lineWidth(), 1.0);
    p.underline = QRectF(0, p.ascentPx + metrics.underlinePos() - thickness / 2, 1, thickness);
    p.raw = QRawFont::fromFont(p.font, QFontDatabase::Latin);
    if (!PdfFont::embeddable(p.raw))
        throw failures::fontNotAvailable(Family);
    fonts_.push_back(std::move(p));
    return fonts_.back();
}

double TextShaper::lineHeightPx(const FontState& font) {
    return prepared(font).heightPx;
}

const TextShaper::Shaped& TextShaper::shape(const FontState& drawn, std::string_view utf8, Purpose purpose) {
    // A text shapes alike in every colour.
    FontState font = drawn;
    font.colour = FontState().colour;
    ++clock_;
    // A text is most often measured right before it is drawn: the entry answered last first.
    if (Entry& e = cache_[last_]; e.valid && e.text == utf8 && e.font == font) {
        e.used = clock_;
        noteUncovered(e.uncovered);
        noteClusters(e, purpose);
        return e.shaped;
    }
    Entry* oldest = &cache_[0];
    for (Entry& e : cache_) {
        if (e.valid && e.text == utf8 && e.font == font) {
            e.used = clock_;
            last_ = std::size_t(&e - cache_.data());
            noteUncovered(e.uncovered);
            noteClusters(e, purpose);
            return e.shaped;
        }
        if (!e.valid || e.used < oldest->used)
            oldest = &e;
    }
    Prepared& p = prepared(font);
    Entry& e = *oldest;
    last_ = std::size_t(&e - cache_.data());
    // Invalid until shaped: should shaping fail half-way, the entry must not answer for this text
    // with the glyphs of the one it replaced.
    e.valid = false;
    e.font = font;
    e.text.assign(utf8);
    e.used = clock_;
    e.uncovered.clear();
    e.layout.reset();
    e.laidOut.clear();
    e.baselineShift = 0;
    e.clustersPending = false;
    e.shaped.clusters.clear();
    e.shaped.fromFace = false;
    if (!shapeLatin1(p, utf8, e.shaped)) {
        QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        leaveOutControls(text, e.uncovered);
        if (!shapeSimple(p, text, e.shaped)) {
            e.layout = shapeComplex(p, text, e.shaped, e.uncovered, e.baselineShift);
            e.laidOut = text;
            e.clustersPending = true;
            // A long text (a note measured for fitting) is not looked at grapheme by grapheme, so
            // its layout need not stay.
            if (text.size() > MostClusteredUnits)
                e.layout.reset();
        }
    }
    e.shaped.underline = QRectF();
    if (font.underline && e.shaped.widthPx > 0) {
        e.shaped.underline = p.underline;
        e.shaped.underline.setWidth(e.shaped.widthPx);
    }
    noteUncovered(e.uncovered);
    e.valid = true;
    noteClusters(e, purpose);
    return e.shaped;
}

void TextShaper::findClusters(Entry& entry) {
    findClusters(entry.laidOut, entry.layout.get(), entry.baselineShift, entry.shaped);
    entry.layout.reset();
    entry.laidOut.clear();
    entry.clustersPending = false;
}

// A character is uncovered when none of the fonts the text is drawn in has it: the fallback
// found no usable installed font with it, and it prints as an empty box.
QString TextShaper::uncoveredIn(const QString& text, const QList<QGlyphRun>& runs) {
    bool missing = false;
    for (const QGlyphRun& run : runs)
        for (quint32 g : run.glyphIndexes())
            missing = missing || g == 0;
    if (!missing)
        return {};
    QString uncovered;
    for (const char32_t c : text.toUcs4()) {
        if (hasNoBox(c))
            continue;
        const bool covered = std::any_of(runs.begin(), runs.end(), [&](const QGlyphRun& run) {
            return run.rawFont().supportsCharacter(c);
        });
        const QString character = QString::fromUcs4(&c, 1);
        if (!covered && !uncovered.contains(character))
            uncovered += character;
    }
    return uncovered;
}

void TextShaper::noteUncovered(const QString& characters) {
    addCharacters(uncovered_, characters);
}

void TextShaper::addCharacters(QString& into, const QString& more) {
    if (more.isEmpty())
        return;
    for (const char32_t c : more.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        if (!into.contains(one))
            into += one;
    }
}

QString TextShaper::takeUncoveredCharacters() {
    return std::exchange(uncovered_, QString());
}

// Text below U+0300 (Latin, no combining marks, nothing right-to-left) and no control
// characters needs no shaping beyond kerning: its glyphs come straight from the face, which
// costs a fraction of a full layout. Anything else, or a glyph the face lacks (font fallback),
// takes the full layout.
bool TextShaper::simpleGlyphs(const Prepared& font, const QString& text, QList<quint32>& glyphs) {
    if (!font.raw.isValid())
        return false;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x0300 || (c.unicode() >= 0x7F && c.unicode() < 0xA0))
            return false;
    glyphs = font.raw.glyphIndexesForString(text);
    for (quint32 g : glyphs)
        if (g == 0)
            return false;
    return true;
}

bool TextShaper::shapeSimple(const Prepared& font, const QString& text, Shaped& out) {
    QList<quint32> glyphs;
    if (!simpleGlyphs(font, text, glyphs))
        return false;
    const QList<QPointF> advances = font.raw.advancesForGlyphIndexes(glyphs, SimpleLayout);
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    double x = 0;
    for (const QPointF& a : advances) {
        positions.push_back(QPointF(x, font.ascentPx));
        x += a.x();
    }
    setOneRun(font, glyphs, positions, x, out);
    return true;
}

// A text of the font's own face: one run (none for an empty text).
void TextShaper::setOneRun(const Prepared& font, const QList<quint32>& glyphs,
                           const QList<QPointF>& positions, double widthPx, Shaped& out) {
    out.widthPx = widthPx;
    out.fromFace = true;
    out.runs.clear();
    if (!glyphs.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(font.raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        out.runs.push_back(std::move(run));
    }
}

// Whether any text of printable Latin-1 characters the face has, with an ending of such
// characters after it, grows with every character: checked once per font and ending over every
// pair of those characters, so that a long text costs a scan of its bytes, not a look-up of
// each glyph. Where some pair of the set narrows, the text's own pairs are checked instead.
class TextShaper::Latin1Steps final {
public:
    explicit Latin1Steps(const QRawFont& raw) {
        slot_.fill(-1);
        QString chars;
        for (char16_t c = 0x20; c <= 0xFF; ++c)
            if (c < 0x7F || c >= 0xA0)
                chars.push_back(QChar(c));
        const QList<quint32> glyphs = raw.glyphIndexesForString(chars);
        QList<quint32> present;
        for (qsizetype i = 0; i < glyphs.size() && i < chars.size(); ++i) {
            if (glyphs[i] == 0)
                continue;
            slot_[chars[i].unicode()] = int(present.size());
            present.push_back(glyphs[i]);
        }
        n_ = present.size();
        // Asked a row of pairs at a time, into buffers of our own: Qt does not check its own
        // allocations, so the some 73,000 advances of all pairs at once would, where memory runs
        // out, crash in Qt instead of failing here.
        std::vector<quint32> pairs(std::size_t(2 * n_));
        std::vector<QPointF> paired(pairs.size());
        std::vector<QPointF> alone(static_cast<std::size_t>(n_));
        kerned_.reserve(std::size_t(n_ * n_));
        bool measured = raw.advancesForGlyphIndexes(present.constData(), alone.data(), int(n_),
                                                    QRawFont::UseDesignMetrics);
        for (qsizetype a = 0; a < n_ && measured; ++a) {
            for (qsizetype b = 0; b < n_; ++b) {
                pairs[std::size_t(2 * b)] = present[a];
                pairs[std::size_t(2 * b + 1)] = present[b];
            }
            measured =
                raw.advancesForGlyphIndexes(pairs.data(), paired.data(), int(pairs.size()), SimpleLayout);
            for (std::size_t i = 0; i < paired.size(); i += 2)
                kerned_.push_back(paired[i].x());
        }
        if (!measured) {
            n_ = 0;
            slot_.fill(-1);
            kerned_.clear();
            return;
        }
        glyphs_ = present;
        for (const QPointF& a : alone)
            alone_.push_back(a.x());
    }

    // Whether every character of utf8 is in the set; first receives the slot of its first one.
    bool covers(std::string_view utf8, std::optional<int>& first) const {
        first.reset();
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            unsigned code = b;
            if (b >= 0x80) {
                if ((b != 0xC2 && b != 0xC3) || i + 1 >= utf8.size() ||
                    (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) != 0x80)
                    return false;
                code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3Fu);
            }
            if (slot_[code] < 0)
                return false;
            if (!first)
                first = slot_[code];
        }
        return true;
    }

    // The glyphs of a text of the set, placed as the face's kerned advances place them (each
    // glyph's advance kerned with the next, as QRawFont kerns a run: pair by pair), on a baseline
    // at y; false when a character is outside the set.
    bool place(std::string_view utf8, double y, QList<quint32>& glyphs, QList<QPointF>& positions,
               double& width) const {
        if (n_ == 0)
            return false;
        std::array<int, 256> stretch; // the text's slots, a stretch at a time
        glyphs.clear();
        positions.clear();
        glyphs.reserve(qsizetype(utf8.size()));
        positions.reserve(qsizetype(utf8.size()));
        double x = 0;
        int previous = -1;
        std::size_t i = 0;
        while (i < utf8.size()) {
            std::size_t count = 0;
            for (; i < utf8.size() && count < stretch.size(); ++count) {
                const auto b = static_cast<unsigned char>(utf8[i++]);
                unsigned code = b;
                if (b >= 0x80) {
                    if ((b != 0xC2 && b != 0xC3) || i >= utf8.size() ||
                        (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
                        return false;
                    code = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3Fu);
                }
                if (slot_[code] < 0)
                    return false;
                stretch[count] = slot_[code];
            }
            for (std::size_t k = 0; k < count; ++k) {
                if (previous >= 0)
                    x += kerned_[std::size_t(previous * n_ + stretch[k])];
                positions.push_back(QPointF(x, y));
                glyphs.push_back(glyphs_[stretch[k]]);
                previous = stretch[k];
            }
        }
        if (previous >= 0)
            x += alone_[std::size_t(previous)];
        width = x;
        return true;
    }

    // True when adding any character of the set after any other never narrows a text followed by
    // the ending whose first character has the given slot (none: no ending). The step is the one
    // the per-text check takes: the kerned advance of the last character, less its advance
    // before the ending, plus the new character's advance before the ending.
    bool steady(std::optional<int> ending) {
        const int key = ending.value_or(-1);
        if (const auto known = steady_.find(key); known != steady_.end())
            return known->second;
        const auto before = [&](qsizetype a) {
            return ending ? kerned_[std::size_t(a * n_ + *ending)] : alone_[std::size_t(a)];
        };
        bool steady = n_ > 0;
        for (qsizetype a = 0; a < n_ && steady; ++a)
            for (qsizetype b = 0; b < n_; ++b)
                if (kerned_[std::size_t(a * n_ + b)] - before(a) + before(b) < 0) {
                    steady = false;
                    break;
                }
        steady_.emplace(key, steady);
        return steady;
    }

private:
    std::array<int, 256> slot_{};
    qsizetype n_ = 0;
    std::vector<double> kerned_; // advance of a before b, at a * n_ + b
    std::vector<double> alone_;
    QList<quint32> glyphs_; // by slot
    std::map<int, bool> steady_;
};

// Printable Latin-1 text, the most common by far, is placed from the font's tables of glyphs and
// kerned advances, as shapeSimple would place it, without converting it or asking the face.
bool TextShaper::shapeLatin1(Prepared& font, std::string_view utf8, Shaped& out) {
    if (!font.raw.isValid())
        return false;
    if (!font.latin1)
        font.latin1 = std::make_shared<Latin1Steps>(font.raw);
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double width = 0;
    if (!font.latin1->place(utf8, font.ascentPx, glyphs, positions, width))
        return false;
    setOneRun(font, glyphs, positions, width, out);
    return true;
}

bool TextShaper::prefixesNeverNarrow(const FontState& state, std::string_view text, std::string_view ending) {
    Prepared& font = prepared(state);
    if (font.raw.isValid()) {
        if (!font.latin1)
            font.latin1 = std::make_shared<Latin1Steps>(font.raw);
        std::optional<int> first, endingFirst;
        if (font.latin1->covers(text, first) && font.latin1->covers(ending, endingFirst) &&
            font.latin1->steady(endingFirst))
            return true;
    }
    return prefixesNeverNarrowByGlyphs(font, text, ending);
}

// A simple text is as wide as the sum of its kerned advances, so the growth of its prefixes can
// be checked from two lists of advances: each glyph kerned with its successor, and each glyph
// kerned with the ending's first glyph. Adding glyph k to a prefix changes its width by
// kernedNext(k-1) - kernedEnd(k-1) + kernedEnd(k). Shaped texts promise nothing.
bool TextShaper::prefixesNeverNarrowByGlyphs(const Prepared& font, std::string_view text,
                                             std::string_view ending) {
    QList<quint32> glyphs;
    QList<quint32> tail;
    if (!simpleGlyphs(font, QString::fromUtf8(text.data(), qsizetype(text.size())), glyphs) ||
        !simpleGlyphs(font, QString::fromUtf8(ending.data(), qsizetype(ending.size())), tail))
        return false;
    if (glyphs.size() < 2)
        return true;
    const QList<QPointF> next = font.raw.advancesForGlyphIndexes(glyphs, SimpleLayout);
    QList<QPointF> beforeEnd;
    if (tail.isEmpty()) {
        beforeEnd = font.raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    } else {
        QList<quint32> pairs;
        pairs.reserve(2 * glyphs.size());
        for (quint32 g : glyphs) {
            pairs.push_back(g);
            pairs.push_back(tail.front());
        }
        const QList<QPointF> paired = font.raw.advancesForGlyphIndexes(pairs, SimpleLayout);
        beforeEnd.reserve(glyphs.size());
        for (qsizetype i = 0; i < paired.size(); i += 2)
            beforeEnd.push_back(paired[i]);
    }
    if (next.size() != glyphs.size() || beforeEnd.size() != glyphs.size())
        return false;
    for (qsizetype k = 1; k < glyphs.size(); ++k)
        if (next[k - 1].x() - beforeEnd[k - 1].x() + beforeEnd[k].x() < 0)
            return false;
    return true;
}

bool TextShaper::usable(const QRawFont& face) {
    for (const auto& [known, ok] : faces_)
        if (known == face)
            return ok;
    if (faces_.size() >= MaxFaces)
        faces_.erase(faces_.begin());
    faces_.emplace_back(face, PdfFont::embeddable(face));
    return faces_.back().second;
}

std::unique_ptr<QTextLayout> TextShaper::shapeComplex(const Prepared& font, const QString& text, Shaped& out,
                                                      QString& uncovered, double& baselineShift) {
    auto layout = std::make_unique<QTextLayout>(text, font.font, device_.get());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid())
        line.setPosition(QPointF(0, 0));
    layout->endLayout();
    out.widthPx = line.isValid() ? line.horizontalAdvance() : 0.0;
    QList<QGlyphRun> runs = layout->glyphRuns();
    if (!std::all_of(runs.begin(), runs.end(), [&](const QGlyphRun& run) { return usable(run.rawFont()); })) {
        // A character in a face no PDF can show (Qt's stand-in for text no font has, colour
        // bitmaps, a truncated file) is the report font's missing-glyph box where the layout put it.
        QList<quint32> boxes;
        QList<QPointF> at;
        for (qsizetype i = 0; i < text.size();) {
            const qsizetype length =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
            const char32_t c = length == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
            if (!hasNoBox(c))
                for (const QGlyphRun& piece : layout->glyphRuns(int(i), int(length)))
                    if (!piece.positions().isEmpty() && !usable(piece.rawFont())) {
                        boxes.push_back(0);
                        at.push_back(piece.positions().front());
                        break;
                    }
            i += length;
        }
        runs.removeIf([&](const QGlyphRun& run) { return !usable(run.rawFont()); });
        if (!boxes.isEmpty()) {
            QGlyphRun run;
            run.setRawFont(font.raw);
            run.setGlyphIndexes(boxes);
            run.setPositions(at);
            runs.push_back(std::move(run));
        }
    }
    runs.removeIf([](const QGlyphRun& run) { return run.positions().isEmpty(); });
    addCharacters(uncovered, uncoveredIn(text, runs));
    // The line stands on the tallest face's ascent; the report's rows stand on its own font's.
    baselineShift = line.isValid() ? font.ascentPx - line.ascent() : 0.0;
    if (baselineShift != 0)
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            for (QPointF& p : positions)
                p.ry() += baselineShift;
            run.setPositions(positions);
        }
    std::sort(runs.begin(), runs.end(), standsBefore);
    out.runs = std::move(runs);
    return layout;
}

namespace {

// The text as one cluster: what is said when its glyphs cannot be told apart.
void oneCluster(const QString& text, qsizetype glyphs, GlyphClusters& out) {
    out.clusters.assign(1, {std::uint32_t(glyphs), 0, std::uint32_t(text.size()), false});
}

// Whether the runs' glyphs are the text's characters one for one, in the text's order, each the
// glyph its face's character map gives: then each glyph is a cluster of its own.
bool oneForOne(const QString& text, const QList<QGlyphRun>& runs, GlyphClusters& out) {
    qsizetype at = 0;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> ids = run.glyphIndexes();
        qsizetype end = at;
        for (qsizetype n = 0; n < ids.size(); ++n) {
            if (end >= text.size())
                return false;
            end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2
                                                                                                          : 1;
        }
        if (run.rawFont().glyphIndexesForString(text.mid(at, end - at)) != ids)
            return false;
        const bool rtl = run.flags().testFlag(QGlyphRun::RightToLeft);
        for (qsizetype i = at; i < end;) {
            const std::uint32_t length = text[i].isHighSurrogate() && i + 1 < end ? 2 : 1;
            out.clusters.push_back({1, std::uint32_t(i), length, rtl});
            i += length;
        }
        at = end;
    }
    return at == text.size();
}

} // namespace

// Qt 6.4's glyph runs do not say which characters each glyph came from, but the layout gives the
// glyphs it draws for any range of the text: those of each grapheme, told apart by face, glyph
// and place, are its cluster. A glyph drawn for two graphemes (a ligature across them, a
// conjunct) joins them and those between into one cluster, and graphemes that no glyph draws
// (joiners, hidden characters) join the one before them. A glyph the layout does not give back
// for any grapheme, or no layout (a text so long that looking at each grapheme would cost more
// than the layout did), makes the whole text one cluster.
void TextShaper::findClusters(const QString& text, const QTextLayout* layout, double baselineShift,
                              Shaped& out) {
    GlyphClusters& result = out.clusters;
    result.clear();
    result.text = text;
    std::vector<quint32> ids;
    std::vector<QPointF> places;
    std::vector<int> runOf;
    for (qsizetype r = 0; r < out.runs.size(); ++r) {
        const QList<quint32> glyphs = out.runs[r].glyphIndexes();
        const QList<QPointF> positions = out.runs[r].positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            ids.push_back(glyphs[i]);
            places.push_back(positions[i]);
            runOf.push_back(int(r));
        }
    }
    const std::size_t glyphs = ids.size();
    if (glyphs == 0)
        return;
    if (oneForOne(text, out.runs, result))
        return;
    result.clusters.clear();
    if (!layout) {
        oneCluster(text, qsizetype(glyphs), result);
        return;
    }

    std::vector<int> starts; // of each grapheme, then the text's end
    for (int i = 0; i < text.size();) {
        starts.push_back(i);
        const int next = layout->nextCursorPosition(i, QTextLayout::SkipCharacters);
        i = next > i ? next : int(text.size());
    }
    starts.push_back(int(text.size()));
    const int graphemes = int(starts.size()) - 1;
    std::vector<int> head(static_cast<std::size_t>(graphemes)); // the first grapheme of each one's cluster
    for (int g = 0; g < graphemes; ++g)
        head[std::size_t(g)] = g;
    std::vector<bool> drawn(std::size_t(graphemes), false);
    std::vector<int> owner(glyphs, -1);
    std::size_t hint = 0;
    const auto join = [&](int from, int to) {
        const int h = head[std::size_t(from)];
        for (int g = h; g <= to; ++g)
            head[std::size_t(g)] = h;
    };
    // The line's own glyph runs of a range, which the layout's would gather by face at a cost.
    const QTextLine line = layout->lineAt(0);
    for (int g = 0; g < graphemes; ++g) {
        const QList<QGlyphRun> part =
            line.glyphRuns(starts[std::size_t(g)], starts[std::size_t(g) + 1] - starts[std::size_t(g)]);
        for (const QGlyphRun& run : part) {
            const QRawFont face = run.rawFont();
            const QList<quint32> partIds = run.glyphIndexes();
            const QList<QPointF> partPlaces = run.positions();
            for (qsizetype i = 0; i < partIds.size() && i < partPlaces.size(); ++i) {
                // Graphemes come in the text's order and so, mostly, do their glyphs: the search
                // starts where the last glyph was found.
                std::size_t found = glyphs;
                for (std::size_t step = 0; step < glyphs && found == glyphs; ++step) {
                    const std::size_t k = (hint + step) % glyphs;
                    if (ids[k] == partIds[i] && std::abs(places[k].x() - partPlaces[i].x()) < 1e-3 &&
                        std::abs(places[k].y() - baselineShift - partPlaces[i].y()) < 1e-3 &&
                        out.runs[runOf[k]].rawFont() == face)
                        found = k;
                }
                if (found == glyphs) {
                    oneCluster(text, qsizetype(glyphs), result);
                    return;
                }
                hint = found;
                drawn[std::size_t(g)] = true;
                if (owner[found] < 0)
                    owner[found] = g;
                else if (head[std::size_t(owner[found])] != head[std::size_t(g)])
                    join(owner[found], g);
            }
        }
    }
    int firstDrawn = 0;
    while (firstDrawn < graphemes && !drawn[std::size_t(firstDrawn)])
        ++firstDrawn;
    if (firstDrawn == graphemes) {
        oneCluster(text, qsizetype(glyphs), result);
        return;
    }
    if (firstDrawn > 0)
        join(0, firstDrawn);
    for (int g = firstDrawn + 1; g < graphemes; ++g)
        if (!drawn[std::size_t(g)])
            join(g - 1, g);
    std::vector<int> end(std::size_t(graphemes), 0); // of each cluster, by its head: its last grapheme
    for (int g = 0; g < graphemes; ++g)
        end[std::size_t(head[std::size_t(g)])] = g;
    // A cluster whose glyphs lie in several stretches of the runs (a mark from another face)
    // prints its characters with the stretch that holds its leftmost glyph; the others print
    // none.
    std::vector<std::size_t> leftmost(std::size_t(graphemes), glyphs); // of each cluster, by its head
    for (std::size_t k = 0; k < glyphs; ++k) {
        if (owner[k] < 0) {
            oneCluster(text, qsizetype(glyphs), result);
            return;
        }
        std::size_t& l = leftmost[std::size_t(head[std::size_t(owner[k])])];
        if (l == glyphs || places[k].x() < places[l].x())
            l = k;
    }
    for (std::size_t k = 0; k < glyphs; ++k) {
        const int cluster = head[std::size_t(owner[k])];
        const int from = starts[std::size_t(cluster)];
        if (k > 0 && head[std::size_t(owner[k - 1])] == cluster)
            ++result.clusters.back().glyphs;
        else
            result.clusters.push_back(
                {1, std::uint32_t(from), 0, out.runs[runOf[k]].flags().testFlag(QGlyphRun::RightToLeft)});
        if (leftmost[std::size_t(cluster)] == k)
            result.clusters.back().length =
                std::uint32_t(starts[std::size_t(end[std::size_t(cluster)]) + 1] - from);
    }
}

} // namespace zp

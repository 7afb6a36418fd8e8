#pragma once

#include "platform/core/GlyphClusters.h"
#include "platform/core/TextFont.h"

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPaintDevice>
#include <QRawFont>
#include <QRectF>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QTextLayout;

namespace zp {

// The report's font, in the shaper's family.
using FontState = TextFont;

// Shapes texts for a device of a given resolution and remembers the last few, because the report
// measures every text right before it prints that same text: the glyphs measured are the glyphs
// drawn, and Qt lays each text out once. Fonts are prepared once per font state.
//
// A character the report's font lacks comes from whichever installed font has it (Qt's font
// fallback), so one text may be several runs in several fonts; whoever draws or embeds a text
// takes every run, in the order they stand on the line (the same for the same text, whatever
// the process). Every run stands on the report font's baseline, whatever a fallback face's own
// ascent. Its underline is not the runs' (each font would draw its own, at its own depth): it
// is one line, in the report font's position and thickness, under the whole text.
// Only faces a PDF can show are used (PdfFont::embeddable: outlines, whole): characters that
// no such installed font has print as the report font's missing-glyph box. A tab prints as one
// blank; other control characters are left out. Both, boxes and controls, are remembered until
// taken (takeUncoveredCharacters). A report font with no usable face at all fails with
// FontNotAvailable.
class TextShaper final {
public:
    struct Shaped {
        double widthPx = 0;
        QList<QGlyphRun> runs;  // positioned for a top-left corner at (0, 0); never decorated
        QRectF underline;       // filled in black under the whole text; empty when not underlined
        GlyphClusters clusters; // what the runs' glyphs print, once shaped to draw; none from the fast paths
        bool fromFace = false;  // laid out straight from the report font's face: each glyph its character
    };
    // A text to draw also says what its glyphs print (clusters), which costs a look at each
    // grapheme of a shaped text: only what is drawn needs it, not every measured prefix.
    enum class Purpose { Measure, Draw };

    explicit TextShaper(int dotsPerInch);
    ~TextShaper();
    TextShaper(const TextShaper&) = delete;
    TextShaper& operator=(const TextShaper&) = delete;

    const Shaped& shape(const FontState& font, std::string_view utf8, Purpose purpose = Purpose::Measure);
    double lineHeightPx(const FontState& font);
    // True when each prefix of text that ends between two characters, with ending after it, is
    // at least as wide as every shorter one in this font; false when that is not certain.
    bool prefixesNeverNarrow(const FontState& font, std::string_view text, std::string_view ending);

    // The characters shaped since the last call that no installed font has, and the control
    // characters left out, each once, in the order they came; empty again afterwards.
    QString takeUncoveredCharacters();
    // Appends each character of more that into does not hold yet, in order: how lists of
    // uncovered characters are merged.
    static void addCharacters(QString& into, const QString& more);

    static constexpr const char* Family = "Arial";

private:
    class Latin1Steps;
    struct Prepared {
        FontState state;
        QFont font;
        QRawFont raw; // the font's own face, for texts that need no shaping
        double heightPx = 0;
        double ascentPx = 0;
        QRectF underline;                    // of a text 1 pixel wide
        std::shared_ptr<Latin1Steps> latin1; // made when first asked
    };
    struct Entry {
        FontState font;
        std::string text;
        Shaped shaped;
        QString uncovered;
        std::unique_ptr<QTextLayout> layout; // of a shaped text, until its clusters are found
        QString laidOut;                     // the text it was made of (control characters left out)
        double baselineShift = 0;            // how far its runs were moved from the layout's baseline
        bool clustersPending = false;
        std::uint64_t used = 0;
        bool valid = false;
    };
    class Resolution;

    Prepared& prepared(const FontState& font);
    static bool simpleGlyphs(const Prepared& font, const QString& text, QList<quint32>& glyphs);
    static bool shapeLatin1(Prepared& font, std::string_view utf8, Shaped& out);
    static bool shapeSimple(const Prepared& font, const QString& text, Shaped& out);
    static void setOneRun(const Prepared& font, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                          double widthPx, Shaped& out);
    // The layout of text, its runs (in faces a PDF shows, on the report font's baseline) into
    // out; the characters printed as boxes into uncovered; how far the runs were moved down.
    std::unique_ptr<QTextLayout> shapeComplex(const Prepared& font, const QString& text, Shaped& out,
                                              QString& uncovered, double& baselineShift);
    bool usable(const QRawFont& face);
    static constexpr qsizetype MostClusteredUnits = 4096; // UTF-16 units of a text with clusters of its own
    static void findClusters(const QString& text, const QTextLayout* layout, double baselineShift,
                             Shaped& out);
    static void findClusters(Entry& entry);
    // Asked at every shape, so in line: a text measured, or laid out straight from the face,
    // has nothing to find.
    static void noteClusters(Entry& entry, Purpose purpose) {
        if (purpose == Purpose::Draw && entry.clustersPending)
            findClusters(entry);
    }
    static QString uncoveredIn(const QString& text, const QList<QGlyphRun>& runs);
    void noteUncovered(const QString& characters);
    static bool prefixesNeverNarrowByGlyphs(const Prepared& font, std::string_view text,
                                            std::string_view ending);

    std::unique_ptr<Resolution> device_;
    std::vector<Prepared> fonts_;
    std::vector<std::pair<QRawFont, bool>> faces_; // the faces the layouts chose, and whether usable
    std::array<Entry, 8> cache_;
    std::size_t last_ = 0; // the entry answered last
    std::uint64_t clock_ = 0;
    QString uncovered_;
};

} // namespace zp

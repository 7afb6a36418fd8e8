#pragma once

#include "platform/core/GlyphClusters.h"
#include "platform/core/PageImage.h"

#include <QByteArray>
#include <QColor>
#include <QGlyphRun>
#include <QLineF>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zp {

class PdfFont;
class PdfFonts;
class PdfImages;

// One page of a PDF as it is drawn: boxes filled or outlined and shaped text, in canvas units
// with the origin at the top-left of the drawing area and y downwards, as the report measures.
// The page only records what it is given, on whatever thread draws it (one at a time); the
// document numbers its faces (numberFaces) when it takes the page, and its content stream is made
// later by content(), which may run on any thread and gives the same bytes for the same calls.
// Every length is written to the thousandth of a point.
//
// Text keeps the places its shaping gave each glyph: one TJ per run of glyphs on one baseline,
// whose adjustments are the differences between those places and the face's own advances
// (kerning, and whatever the shaping moved). A page is written with as few operations as show
// it: held fills first, then outlines, then lines and images, then text in one text object,
// each in call order, which shows what the calls show as long as a fill covers no earlier
// outline, line, image or text (what is held is written before such a fill) and an outline
// crosses no line, image or text (a rule through a glyph lies under it); fills or outlines of
// one colour are one path. Qt's painter batches the printers' pages by the same rule. An image
// is an image XObject of the document, written once however many pages draw the same pixels.
//
// A reader gets a glyph's text from its face's ToUnicode map, one character per glyph. Where a
// text's clusters say otherwise (a ligature, a syllable's reordered or stacked glyphs, a joining
// form, a glyph of a character its face maps to another), the cluster's glyphs are a marked
// span whose /ActualText is its characters, so that the text read back is the text printed and
// each word keeps its place.
class PdfPage final {
public:
    struct Geometry {
        QSizeF paper;         // points
        QPointF origin;       // where the canvas's (0, 0) lies, in points from the paper's top-left
        double pointsPerUnit; // the size of a canvas unit
    };

    PdfPage(PdfFonts& fonts, const Geometry& geometry);
    // A new empty page of the same document and geometry, which takes over the faces this one
    // met: this page keeps only its own fonts, so the text objects of the thread that drew it
    // stay with that thread's next page wherever this one goes.
    PdfPage successor();

    const Geometry& geometry() const { return geometry_; }
    void fill(const QRectF& box, const QColor& colour);
    // A frame inside the box, lineWidth across its left and right sides and lineWidth.height()
    // down its top and bottom: a stroke when the two are the same, else a filled frame.
    void outline(const QRectF& box, const QColor& colour, QSizeF lineWidth);
    // Glyph runs positioned for a top-left corner at (0, 0) (QGlyphRun positions are baseline
    // origins), each in its own face (fallback faces included). Runs are not decorated: an underline
    // is the caller's to fill, one line under a whole text whatever its faces.
    // clusters tells what the runs' glyphs print (none: each glyph is its face's character).
    // Fails with ErrorNumber::FontNotAvailable when a face's tables cannot be read.
    void text(const QPointF& topLeft, const QList<QGlyphRun>& runs, const GlyphClusters& clusters,
              const QColor& colour);
    // A straight stroke of the given width (canvas units) with round ends.
    void line(const QLineF& line, double width, const QColor& colour);
    // The image scaled into the box.
    void image(const QRectF& box, std::shared_ptr<const PageImage> pixels);
    // One run of count glyphs in one face, each its face's character, as text() draws a run.
    void run(const QPointF& topLeft, const QRawFont& face, const quint32* glyphs, const QPointF* positions,
             std::uint32_t count, const QColor& colour);

    // Gives the faces the page used their document numbers, in the order the page first used
    // them; content() needs them.
    void numberFaces();
    // Gives the images the page draws their document numbers; content() needs them, and makes
    // the pixels of those the document meets first on this page.
    void numberImages(PdfImages& images);

    // What the writer needs after the content: the faces used (by document number) and the
    // glyphs of each.
    // An image no earlier page drew: its colours (8-bit RGB) and, unless it is opaque, its
    // alpha (8-bit gray), uncompressed.
    struct NewImage {
        int number;
        std::int32_t width, height;
        std::string rgb;
        std::string alpha;
    };
    struct Content {
        std::string stream;                                             // uncompressed
        std::vector<std::pair<int, std::vector<std::uint32_t>>> glyphs; // sorted, without repeats
        std::vector<NewImage> images;
    };
    // Into out, whose stream's room is used again: a worker makes page after page in one.
    void content(Content& out) const;
    // Lets the drawing go, keeping the geometry: once its content is made, a page is freed where
    // it was made rather than by the one thread that writes the file.
    void releaseDrawing();

private:
    enum class Kind : std::uint8_t { Fill, Stroke, Frame, Text, Line, Image };
    struct Op {
        Kind kind;
        QRgb colour;
        std::int64_t x, y, w, h;     // PDF user space, thousandths of a point (a frame's line: w, h)
        std::int64_t x2, y2, w2, h2; // a frame's inner box; a line: from (x, y) to (x2, y2), w2 wide
        int font;                    // index into fonts_; an image: into images_
        std::int64_t size;           // text: the font size, thousandths of a point
        std::uint32_t first, count;  // text: glyphs_[first, first + count)
    };
    struct Glyph {
        std::uint32_t id;
        std::int64_t x, y;
    };
    // Glyphs whose text is not their faces' own: glyphs_[first, first + count) print
    // spanText_[text, text + length).
    struct Span {
        std::uint32_t first, count;
        std::uint32_t text, length;
    };
    struct PageImageUse {
        std::shared_ptr<const PageImage> pixels;
        int number = -1; // the document's, -1 until numbered
        bool first = false;
    };
    struct PageFont {
        int index; // the document's number, -1 until numbered
        const PdfFont* font;
    };
    struct Bounds;
    class Writer;
    Bounds boundsOf(const Op& op) const;
    std::vector<std::uint32_t> order() const;
    void usedGlyphs(Content& out) const;
    void newImages(Content& out) const;
    std::int64_t pdfX(double x) const;
    std::int64_t pdfY(double y) const;
    int pageFont(const PdfFont* font);
    const PdfFont* faceOf(const QRawFont& raw);
    void addBox(Kind kind, const QRectF& box, const QColor& colour);
    void addRun(const QPointF& topLeft, const QRawFont& face, const quint32* ids, const QPointF* positions,
                std::uint32_t n, const QColor& colour);
    void addSpans(std::uint32_t first, const std::vector<std::uint32_t>& opOf, const GlyphClusters& clusters);

    PdfFonts* fonts_;
    Geometry geometry_;
    std::vector<Op> ops_;
    std::vector<Glyph> glyphs_;
    std::vector<Span> spans_; // in glyph order
    std::u16string spanText_;
    std::vector<PageFont> pageFonts_;
    std::vector<PageImageUse> images_;
    // The faces met, by QRawFont identity: a page asks for the same few faces at every text, and
    // comparing QRawFonts costs far less than reading their headers.
    std::vector<std::pair<QRawFont, const PdfFont*>> faces_;
};

} // namespace zp

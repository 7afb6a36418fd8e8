#include "platform/devices/RecordPainter.h"

#include <QColor>
#include <QGlyphRun>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QRawFont>
#include <QRectF>
#include <QSizeF>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace zp {

namespace {

// Room around a glyph's origin that its ink keeps within, in ems: far more than any face's
// ascent, descent, advance or overhang, since too wide a guess only draws what is held early.
constexpr qreal InkReachEm = 2.0;

// One page's drawing on the painter, in canvas pixels, batched or item by item (see RecordPainter).
class PageBatch final {
public:
    using Batching = RecordPainter::Batching;

    PageBatch(QPainter& painter, QSizeF devicePixel, Batching batching);

    void fill(const QRectF& box, const QColor& colour);
    void outline(const QRectF& box, const QColor& colour); // one device pixel inside the box's edges
    void glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const QColor& colour);
    void line(const QLineF& line, qreal width, const QColor& colour); // round ends
    // The image scaled into the box; pixels keeps what the image reads alive until it is drawn.
    void image(const QRectF& box, const QImage& image, std::shared_ptr<const PageImage> pixels);
    void flush(); // draws what PerPage holds

private:
    // Glyphs of one font and colour at their places on the page, or one decorated run drawn as it
    // came.
    struct TextRun {
        QRawFont font;
        QColor colour;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QGlyphRun decorated;
        QPointF origin;
    };
    // A line or an image, held in order: drawn over the outlines, under the text.
    struct Mark {
        QLineF line;
        qreal width = 0;
        QColor colour;
        QRectF box;
        QImage image;
        std::shared_ptr<const PageImage> pixels;
    };
    // Rectangles of one colour: stroked, or filled.
    struct Boxes {
        QColor colour;
        QList<QRectF> rects;
        QRectF bounds;
        bool empty() const { return rects.isEmpty(); }
    };

    void usePen(const QColor& colour);
    void drawOutline(const QRectF& box, const QColor& colour);
    static void add(Boxes& boxes, const QRectF& rect, const QColor& colour, const QRectF& covers);
    void fillRects(const Boxes& boxes);
    void flushFills();
    void flushOutlines();
    void flushTexts();
    void flushMarks();
    void drawMark(const Mark& mark);

    QPainter& painter_;
    QSizeF pixel_;
    Batching batching_;
    QColor penColour_;
    Boxes fills_;
    Boxes outlines_;
    std::vector<TextRun> texts_;
    QRectF textBounds_;
    std::vector<Mark> marks_;
    QRectF markBounds_;
};

PageBatch::PageBatch(QPainter& painter, QSizeF devicePixel, Batching batching)
    : painter_(painter)
    , pixel_(devicePixel)
    , batching_(batching) {}

void PageBatch::usePen(const QColor& colour) {
    if (colour != penColour_ || !penColour_.isValid()) {
        // A rule is never thinner than one pixel of what the painter draws on: a printer's pixel
        // is one, a preview's screen may be coarser than the printer.
        const QTransform& t = painter_.combinedTransform();
        const qreal scale = std::min(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
        const qreal width = scale > 0 && pixel_.width() * scale < 0.999 ? 1 / scale : pixel_.width();
        painter_.setPen(QPen(colour, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        penColour_ = colour;
    }
}

void PageBatch::fill(const QRectF& box, const QColor& colour) {
    if (batching_ == Batching::PerItem) {
        painter_.fillRect(box, colour);
        return;
    }
    // Held outlines, marks and text came first: a fill over them must cover them.
    if (box.intersects(outlines_.bounds) || box.intersects(markBounds_) || box.intersects(textBounds_))
        flush();
    else if (!fills_.empty() && fills_.colour != colour)
        flushFills();
    add(fills_, box, colour, box);
}

void PageBatch::outline(const QRectF& box, const QColor& colour) {
    if (batching_ == Batching::PerItem) {
        drawOutline(box, colour);
        return;
    }
    if (!outlines_.empty() && outlines_.colour != colour) {
        // Held fills lie under every held outline, so they go first.
        flushFills();
        flushOutlines();
    }
    const qreal w = pixel_.width(), h = pixel_.height();
    if (qFuzzyCompare(w, h)) {
        add(outlines_, box.adjusted(w / 2, h / 2, -w / 2, -h / 2), colour, box);
        return;
    }
    const QRectF inner = box.adjusted(w, h, -w, -h);
    if (!inner.isValid()) {
        add(outlines_, box, colour, box);
        return;
    }
    // The frame's four sides.
    add(outlines_, QRectF(box.left(), box.top(), box.width(), h), colour, box);
    add(outlines_, QRectF(box.left(), inner.bottom(), box.width(), h), colour, box);
    add(outlines_, QRectF(box.left(), inner.top(), w, inner.height()), colour, box);
    add(outlines_, QRectF(inner.right(), inner.top(), w, inner.height()), colour, box);
}

void PageBatch::drawOutline(const QRectF& box, const QColor& colour) {
    const qreal w = pixel_.width(), h = pixel_.height();
    if (qFuzzyCompare(w, h)) {
        usePen(colour);
        // A stroke is centred on its path: half a pixel inwards keeps it inside the box.
        painter_.drawRect(box.adjusted(w / 2, h / 2, -w / 2, -h / 2));
        return;
    }
    // A pen is as wide across as down, so a pixel that is not square outlines as a filled frame.
    QPainterPath frame;
    frame.addRect(box);
    if (const QRectF inner = box.adjusted(w, h, -w, -h); inner.isValid())
        frame.addRect(inner);
    painter_.fillPath(frame, colour);
}

void PageBatch::add(Boxes& boxes, const QRectF& rect, const QColor& colour, const QRectF& covers) {
    boxes.colour = colour;
    boxes.rects.push_back(rect);
    boxes.bounds = boxes.bounds.united(covers);
}

void PageBatch::glyphs(const QPointF& topLeft, const QList<QGlyphRun>& runs, const QColor& colour) {
    if (batching_ == Batching::PerItem) {
        usePen(colour);
        for (const QGlyphRun& run : runs)
            painter_.drawGlyphRun(topLeft, run);
        return;
    }
    for (const QGlyphRun& run : runs) {
        const QList<QPointF> positions = run.positions();
        if (positions.isEmpty())
            continue;
        qreal left = positions.front().x(), right = left, top = positions.front().y(), bottom = top;
        for (const QPointF& p : positions) {
            left = std::min(left, p.x());
            right = std::max(right, p.x());
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        const qreal reach = InkReachEm * run.rawFont().pixelSize();
        textBounds_ = textBounds_.united(QRectF(QPointF(left, top), QPointF(right, bottom))
                                             .adjusted(-reach, -reach, reach, reach)
                                             .translated(topLeft));
        // The painter draws a decoration from the run's first glyph to its last on one baseline,
        // so a decorated run is never joined to another.
        if (run.flags() != QGlyphRun::GlyphRunFlags()) {
            texts_.push_back(TextRun{run.rawFont(), colour, {}, {}, run, topLeft});
            continue;
        }
        const QRawFont font = run.rawFont();
        auto batch = std::find_if(texts_.begin(), texts_.end(), [&](const TextRun& t) {
            return t.decorated.isEmpty() && t.font == font && t.colour == colour;
        });
        if (batch == texts_.end())
            batch = texts_.insert(texts_.end(), TextRun{font, colour, {}, {}, QGlyphRun(), QPointF()});
        batch->glyphs.append(run.glyphIndexes());
        for (const QPointF& p : positions)
            batch->positions.push_back(topLeft + p);
    }
}

void PageBatch::line(const QLineF& line, qreal width, const QColor& colour) {
    Mark mark{line, width, colour, QRectF(), QImage(), nullptr};
    if (batching_ == Batching::PerItem) {
        drawMark(mark);
        return;
    }
    const qreal half = width / 2;
    markBounds_ =
        markBounds_.united(QRectF(line.p1(), line.p2()).normalized().adjusted(-half, -half, half, half));
    marks_.push_back(std::move(mark));
}

void PageBatch::image(const QRectF& box, const QImage& image, std::shared_ptr<const PageImage> pixels) {
    Mark mark{QLineF(), 0, QColor(), box, image, std::move(pixels)};
    if (batching_ == Batching::PerItem) {
        drawMark(mark);
        return;
    }
    markBounds_ = markBounds_.united(box);
    marks_.push_back(std::move(mark));
}

void PageBatch::drawMark(const Mark& mark) {
    if (!mark.image.isNull()) {
        painter_.save();
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter_.drawImage(mark.box, mark.image);
        painter_.restore();
        return;
    }
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(QPen(mark.colour, mark.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter_.drawLine(mark.line);
    painter_.restore();
}

void PageBatch::flushMarks() {
    for (const Mark& mark : marks_)
        drawMark(mark);
    marks_.clear();
    markBounds_ = QRectF();
}

void PageBatch::fillRects(const Boxes& boxes) {
    // Filled rectangles overlap where neighbouring boxes share an edge; each is filled whole.
    const QPen pen = painter_.pen();
    painter_.setPen(Qt::NoPen);
    painter_.setBrush(boxes.colour);
    painter_.drawRects(boxes.rects);
    painter_.setBrush(Qt::NoBrush);
    painter_.setPen(pen);
}

void PageBatch::flushFills() {
    if (fills_.empty())
        return;
    fillRects(fills_);
    fills_ = Boxes();
}

void PageBatch::flushOutlines() {
    if (outlines_.empty())
        return;
    if (qFuzzyCompare(pixel_.width(), pixel_.height())) {
        usePen(outlines_.colour);
        painter_.drawRects(outlines_.rects);
    } else {
        fillRects(outlines_);
    }
    outlines_ = Boxes();
}

void PageBatch::flushTexts() {
    if (texts_.empty())
        return;
    for (const TextRun& t : texts_) {
        usePen(t.colour);
        if (!t.decorated.isEmpty()) {
            painter_.drawGlyphRun(t.origin, t.decorated);
            continue;
        }
        QGlyphRun run;
        run.setRawFont(t.font);
        run.setGlyphIndexes(t.glyphs);
        run.setPositions(t.positions);
        painter_.drawGlyphRun(QPointF(), run);
    }
    texts_.clear();
    textBounds_ = QRectF();
}

void PageBatch::flush() {
    flushFills();
    flushOutlines();
    flushMarks();
    flushTexts();
}

} // namespace

void RecordPainter::prepare(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::black, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
}

// Qt's painter finds the text of each glyph itself, so a text's clusters go unused.
void RecordPainter::paint(QPainter& painter, const PageRecord& page, CanvasPen& pen, Batching batching) {
    PageBatch canvas(painter, pen.devicePixel(), batching);
    for (const PageRecord::Item& item : page.items()) {
        std::visit(
            PageItemVisitor{
                [&](const PageRecord::Fill& f) { canvas.fill(pen.rect(f.box), CanvasPen::colour(f.colour)); },
                [&](const PageRecord::Outline& o) {
                    canvas.outline(pen.rect(o.box), CanvasPen::colour(o.colour));
                },
                [&](const PageRecord::Text& t) {
                    const QColor colour = CanvasPen::colour(t.font.colour);
                    const TextShaper::Shaped& shaped = pen.shape(page, t);
                    const QPointF at = CanvasPen::topLeft(t);
                    canvas.glyphs(at, shaped.runs, colour);
                    if (!shaped.underline.isEmpty())
                        canvas.fill(shaped.underline.translated(at), colour);
                },
                [&](const PageRecord::Line& l) {
                    canvas.line(QLineF(l.x1, l.y1, l.x2, l.y2), l.width, CanvasPen::colour(l.colour));
                },
                [&](const PageRecord::Image& i) {
                    canvas.image(pen.rect(i.box), pen.image(i.pixels), i.pixels);
                },
            },
            item);
    }
    canvas.flush();
}

} // namespace zp

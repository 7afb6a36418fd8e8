#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

namespace zp::test {

// Reads a PDF file with poppler's command line tools (pdfinfo, pdftotext), each run bounded by
// a timeout. Pages count from 1; sizes and boxes are in points, origin top-left. pageSize is the
// size as displayed (rotation applied); word boxes are on the unrotated page. Failures (a missing tool, an
// unreadable file) give -1, an empty size or no text.
class PdfFile final {
public:
    explicit PdfFile(QString path);

    struct Word {
        QString text;
        QRectF box;
    };

    int pageCount() const;
    QString title() const; // the document's Title entry
    QSizeF pageSize(int page) const;
    int pageRotation(int page) const;
    QString text(int page) const;
    QString textIn(int page, const QRectF& box) const; // only what lies inside the box
    QList<Word> words(int page) const;
    // The middle, across the page, of the line the first word of that text stands on (the words
    // on its baseline, from the leftmost's left edge to the rightmost's right), in points; NaN
    // when no word is that text.
    double lineMiddle(int page, const QString& first) const;
    // The part of a page inside box (points), rendered by pdftoppm at dotsPerInch without
    // anti-aliasing, so that every pixel has a colour the document drew; null on failure.
    QImage render(int page, const QRectF& box, int dotsPerInch) const;
    // The page's content streams, decoded and joined in their order (qpdf); empty on failure.
    QByteArray contentStream(int page) const;
    // The images the page draws, as pdfimages lists them: soft masks among them, each with the
    // number of the object that holds it (the same number wherever the same object is drawn).
    struct Image {
        QString type; // "image" or "smask"
        int width = 0;
        int height = 0;
        int object = 0;
    };
    QList<Image> images(int page) const;
    QString lastError() const { return error_; }
    // The number of dark pixels in either image with no dark pixel of the other at most one
    // pixel away, or -1 when the images cannot be compared.
    static long darkPixelsApart(const QImage& a, const QImage& b);

private:
    QString tool(const QString& name, const QStringList& args) const;
    QString info(int page) const;

    QString path_;
    mutable QString error_;
};

} // namespace zp::test

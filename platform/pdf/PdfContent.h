#pragma once

#include "platform/pdf/PdfSyntax.h"

#include <QColor>
#include <cstdint>
#include <initializer_list>
#include <string>

namespace zp {

// A content stream written operator by operator, one method each, into a buffer the caller
// keeps (a worker writes page after page into one). Lengths are thousandths of a point
// (PdfSyntax::appendMilli); colours are written as their components over 255, to the thousandth.
//
// A positioned show (TJ) is written glyph by glyph: beginShow opens its array, showAdjust moves
// the pen back by thousandths of the font size, showGlyph adds a two-byte glyph id, endShow
// closes it; consecutive glyphs share one hex string, consecutive adjustments are apart.
class PdfContent final {
public:
    explicit PdfContent(std::string& out)
        : out_(out) {}

    void fillRgb(QRgb colour) { colourOperator(colour, "rg"); }
    void strokeRgb(QRgb colour) { colourOperator(colour, "RG"); }
    void lineWidth(std::int64_t milli) { numbers({milli}, "w"); }
    void rect(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        numbers({x, y, width, height}, "re");
    }
    void moveTo(std::int64_t x, std::int64_t y) { numbers({x, y}, "m"); }
    void lineTo(std::int64_t x, std::int64_t y) { numbers({x, y}, "l"); }
    void roundEnds() { out_.append("1 J 1 j\n", 8); } // round caps and joins
    void save() { out_.append("q\n", 2); }
    void restore() { out_.append("Q\n", 2); }
    // cm of a scale to width by height and a move to (x, y): the unit square onto a box.
    void placeUnitSquare(std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        numbers({width, 0, 0, height, x, y}, "cm");
    }
    // Do of the XObject resource /Im<number>.
    void image(int number) {
        out_.append("/Im", 3);
        PdfSyntax::appendInt(out_, number);
        out_.append(" Do\n", 4);
    }
    void fill() { out_.append("f\n", 2); }
    void fillEvenOdd() { out_.append("f*\n", 3); }
    void stroke() { out_.append("S\n", 2); }

    void beginText() { out_.append("BT\n", 3); }
    void endText() { out_.append("ET\n", 3); }
    // Tf with the font resource /F<number>.
    void font(int number, std::int64_t sizeMilli) {
        out_.append("/F", 2);
        PdfSyntax::appendInt(out_, number);
        out_ += ' ';
        PdfSyntax::appendMilli(out_, sizeMilli);
        out_.append(" Tf\n", 4);
    }
    void moveText(std::int64_t dx, std::int64_t dy) { numbers({dx, dy}, "Td"); }

    void beginShow() {
        out_ += '[';
        inShow_ = true;
        afterNumber_ = false;
    }
    void showAdjust(std::int64_t thousandths) {
        if (inHex_)
            out_ += '>';
        else if (afterNumber_)
            out_ += ' ';
        PdfSyntax::appendInt(out_, thousandths);
        inHex_ = false;
        afterNumber_ = true;
    }
    void showGlyph(std::uint32_t glyph) {
        if (!inHex_) {
            out_ += '<';
            inHex_ = true;
        }
        PdfSyntax::appendHex4(out_, glyph);
    }
    bool inShow() const { return inShow_; }
    // Closes the array, if one is open.
    void endShow() {
        if (inShow_) {
            if (inHex_)
                out_.append(">] TJ\n", 6);
            else
                out_.append("] TJ\n", 5);
        }
        inShow_ = inHex_ = false;
    }

    // BDC of a /Span whose /ActualText is the UTF-16 units given; EMC ends it.
    void beginActualText(const char16_t* text, std::uint32_t length) {
        out_.append("/Span <</ActualText <FEFF", 25);
        for (std::uint32_t k = 0; k < length; ++k)
            PdfSyntax::appendHex4(out_, text[k]);
        out_.append(">>> BDC\n", 8);
    }
    void endMarked() { out_.append("EMC\n", 4); }

private:
    void colourOperator(QRgb colour, const char* op) {
        for (int c : {qRed(colour), qGreen(colour), qBlue(colour)}) {
            PdfSyntax::appendMilli(out_, PdfSyntax::rounded(c * 1000.0 / 255.0));
            out_ += ' ';
        }
        out_ += op;
        out_ += '\n';
    }
    void numbers(std::initializer_list<std::int64_t> milli, const char* op) {
        for (std::int64_t m : milli) {
            PdfSyntax::appendMilli(out_, m);
            out_ += ' ';
        }
        out_ += op;
        out_ += '\n';
    }

    std::string& out_;
    bool inShow_ = false;      // inside a TJ array
    bool inHex_ = false;       // inside one of its strings
    bool afterNumber_ = false; // an adjustment last: the next one needs a space
};

} // namespace zp

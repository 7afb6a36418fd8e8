#pragma once

#include <QByteArray>
#include <QRawFont>

#include <memory>
#include <vector>

#include "platform/pdf/PdfFont.h"

namespace zp {

// The faces one document uses, numbered in the order text first used them (the drawing order,
// so the same whatever thread builds a page). Used on the drawing thread only; a face, once
// added, stays where it is and never changes, so a page built on another thread reads it through
// the pointer it was given.
class PdfFonts final {
public:
    struct Use {
        int index;
        const PdfFont* font;
    };

    Use use(const QRawFont& face);
    int count() const;
    const PdfFont& font(int index) const;

private:
    std::vector<std::unique_ptr<PdfFont>> fonts_;
    std::vector<QByteArray> keys_;
    // The last faces asked for, by QRawFont identity: a page asks for the same few faces at
    // every text, and comparing QRawFonts costs far less than reading their headers.
    std::vector<std::pair<QRawFont, int>> recent_;
};

} // namespace zp

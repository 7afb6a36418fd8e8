#pragma once

#include "platform/pdf/PdfFont.h"

#include <QByteArray>
#include <QRawFont>
#include <memory>
#include <mutex>
#include <vector>

namespace zp {

// The faces of one document. face() finds or reads a face, on any thread at once; a face, once
// read, stays where it is and never changes, so pages read it through the pointer they were
// given. The document numbers the faces (number(), on its writing thread) in the order its pages,
// taken in page order, first used them: the same numbers whatever thread drew a page.
class PdfFonts final {
public:
    const PdfFont* face(const QRawFont& raw);
    // The face's number in the document, given when first asked.
    int number(const PdfFont* font);
    int count() const;                    // numbered faces
    const PdfFont& font(int index) const; // by number

private:
    std::mutex mutex_; // guards faces_ and keys_
    std::vector<std::unique_ptr<PdfFont>> faces_;
    std::vector<QByteArray> keys_;
    std::vector<const PdfFont*> numbered_;
};

} // namespace zp

#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zp {

// One font face as a PDF embeds it: made from the very face the text was shaped with (its
// tables, read through QRawFont), so the widths written are those measured. Its metrics and
// glyph widths are read once when it is made (on the drawing thread, as QRawFont wants) and
// never change after, so pages on other threads may read them at once. Glyph ids are the
// face's own and are written as the character ids of an Identity-H font. A variable face is
// embedded as the instance Qt shaped with (its style's named instance), not its default.
class PdfFont final {
public:
    enum class Outlines { TrueType, Cff };

    // Fails with ErrorNumber::FontNotAvailable when the face's tables cannot be read (not embeddable).
    explicit PdfFont(const QRawFont& face);
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    // Whether a PDF can show the face's glyphs: it has outlines (glyf and loca, or CFF), not
    // colour bitmaps alone, and they are whole (FreeType leaves out a table that a truncated
    // file cuts short). Safe on any QRawFont, also Qt's stand-in face for text no font covers.
    static bool embeddable(const QRawFont& face);

    // What tells two QRawFonts of the same face apart from those of another face, whatever
    // their sizes: the family and style, and the face's own header (dates and checksum). Fails
    // with ErrorNumber::FontNotAvailable on a face with no header (not embeddable).
    static QByteArray keyOf(const QRawFont& face);

    // A glyph's advance in thousandths of the PDF's 1000-unit text space (556.152 is 556152).
    std::int64_t widthMilli(std::uint32_t glyph) const { return glyph < widths_.size() ? widths_[glyph] : 0; }
    std::uint32_t glyphCount() const { return std::uint32_t(widths_.size()); }
    // The character the ToUnicode map gives a glyph; 0 for none.
    char32_t character(std::uint32_t glyph) const { return glyph < unicode_.size() ? unicode_[glyph] : 0; }
    Outlines outlines() const { return outlines_; }

    // The parts of the font's PDF objects for the glyphs used (used[g] for glyph g).
    struct Subset {
        QByteArray fontFile;   // the subset font program
        QByteArray cidToGid;   // two bytes per character id (TrueType only)
        QByteArray widths;     // the /W array's contents
        QByteArray toUnicode;  // the ToUnicode CMap
        QByteArray descriptor; // the FontDescriptor's entries but /FontFile*
        QByteArray baseName;   // subset tag + PostScript name
    };
    // Fails with ErrorNumber::FontNotAvailable when the subsetter fails, std::bad_alloc without memory.
    Subset subset(const std::vector<bool>& used) const;

private:
    void pinInstance(const QRawFont& raw);

    struct Face;
    std::unique_ptr<Face> face_;
    Outlines outlines_ = Outlines::TrueType;
    std::vector<std::int64_t> widths_;
    std::vector<char32_t> unicode_; // per glyph, 0 when the face maps no character to it
    std::vector<std::pair<std::uint32_t, float>> instance_; // a variable face's axes where it was shaped
    QByteArray postScriptName_;
    QByteArray descriptor_;
};

} // namespace zp

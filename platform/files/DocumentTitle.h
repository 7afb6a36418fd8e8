#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace zp {

// The one rule that turns a report title (UTF-8 as the user typed it, maybe invalid) into the
// three names it leaves the program under: the PDF printer's file name, the print job's name on
// the print server, and the PDF's Title entry. All three:
// - decode invalid UTF-8 as U+FFFD;
// - drop the bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069):
//   they reorder what a file manager, a queue listing or a viewer shows, so that
//   "invoice<U+202E>fdp.exe" reads as a PDF while it is not; dropped rather than replaced so an
//   honest right-to-left title stays readable;
// - lose surrounding blanks, are at most MaxBytes of UTF-8, cut only between characters as the
//   user sees them (grapheme clusters), and are "ZorvanePrint report" when nothing is left.
// The job name and the PDF title are the same text, with other control characters and line or
// paragraph separators as blanks. The file name stem (without ".pdf") turns those, the other
// format characters, path separators and the characters other systems reject (\ : * ? " < > |)
// into "_", leading dots too, and loses trailing dots, so it is always one plain, visible name
// inside the folder.
class DocumentTitle final {
public:
    // Leaves room for " (9999).pdf" within a file name's 255 bytes, and fits an IPP name.
    static constexpr qsizetype MaxBytes = 200;

    explicit DocumentTitle(std::string_view utf8);

    const QString& fileBaseName() const { return fileBaseName_; }
    std::string jobName() const { return display_.toStdString(); }
    const QString& metadataTitle() const { return display_; }

private:
    QString display_;
    QString fileBaseName_;
};

} // namespace zp

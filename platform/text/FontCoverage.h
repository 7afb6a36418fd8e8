#pragma once

#include <QString>

namespace zp {

// What the user is told of characters no installed font has, and of control characters left
// out (TextShaper::takeUncoveredCharacters):
// one warning per report, the same from the window, the table tool and the library.
class FontCoverage final {
public:
    // "No installed font has the characters "...", which print as empty boxes; the Debian
    // package <package> has them.", naming the packages of the characters' scripts (those it
    // knows: none for private-use or unassigned characters). Control characters (which the
    // shaper leaves out) are named by code first: "The control characters U+0001, U+001B are
    // left out of the printed text.", and where the first of them stands when the caller knows
    // (firstControl "on line 12": "... printed text (first on line 12)."). Empty when uncovered
    // is empty.
    static QString warning(const QString& uncovered, const QString& firstControl = {});
    // The Debian package with a font for c, empty when none is known.
    static QString debianPackageFor(char32_t c);

    static constexpr const char* CjkPackage = "fonts-wqy-microhei"; // compact: one face, 5 MB
};

} // namespace zp

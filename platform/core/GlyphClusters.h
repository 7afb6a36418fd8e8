#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace zp {

// What a shaped text's glyphs print: its characters, cluster by cluster, in the order its glyphs
// are drawn (run after run). A cluster is the least group of glyphs and characters that stand
// for each other: one glyph for one character in most scripts, one glyph for several (a
// ligature, an emoji sequence), several glyphs, reordered or stacked, for one syllable. Whoever
// writes the glyphs down for a reader (the PDF writer) gives back the text from it where the
// faces' own character maps cannot. No clusters: each glyph is the character at its place, one
// for one, in logical order (texts laid out straight from the face).
struct GlyphClusters {
    struct Cluster {
        std::uint32_t glyphs = 0;           // this many glyphs, after those of the clusters before
        std::uint32_t from = 0, length = 0; // the characters they print: UTF-16 units of text
                                            // (none: another stretch of the cluster prints them)
        bool rightToLeft = false;           // drawn right to left (its glyphs in logical order)
    };
    QString text;
    std::vector<Cluster> clusters;

    bool empty() const { return clusters.empty(); }
    void clear() {
        text.clear();
        clusters.clear();
    }
};

} // namespace zp

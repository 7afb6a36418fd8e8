#pragma once

#include <QString>
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

// A printer's default paper in portrait: its size and the unprintable margins at each edge, in
// millimetres, and the media keyword that names it to the print server.
struct PaperSpec {
    std::string mediaName;
    double widthMm = 210.0;
    double heightMm = 297.0;
    double leftMm = 0.0;
    double topMm = 0.0;
    double rightMm = 0.0;
    double bottomMm = 0.0;
};

// The papers a report may be asked to print on by name, in portrait, with their PWG media names.
struct NamedPaper {
    std::string_view name;
    std::string_view mediaName;
    double widthMm;
    double heightMm;
};
inline constexpr std::array<NamedPaper, 5> NamedPapers{{
    {"a4", "iso_a4_210x297mm", 210.0, 297.0},
    {"letter", "na_letter_8.5x11in", 215.9, 279.4},
    {"legal", "na_legal_8.5x14in", 215.9, 355.6},
    {"a3", "iso_a3_297x420mm", 297.0, 420.0},
    {"a5", "iso_a5_148x210mm", 148.0, 210.0},
}};

// The paper of that name (any case), without unprintable margins; none for another name.
inline std::optional<PaperSpec> namedPaper(std::string_view name) {
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size())).toLower();
    for (const NamedPaper& p : NamedPapers)
        if (wanted == QLatin1String(p.name.data(), qsizetype(p.name.size())))
            return PaperSpec{std::string(p.mediaName), p.widthMm, p.heightMm};
    return std::nullopt;
}

} // namespace zp

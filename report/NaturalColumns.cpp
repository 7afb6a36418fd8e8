#include "report/NaturalColumns.h"

#include "platform/core/ErrorNumbers.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace zp::layout {

namespace {

constexpr float LeastRowPoints = 6.0f;
constexpr double ShrinkStep = 0.98;
constexpr int ScaleSearchSteps = 30;

TextFont sized(TextFont font, float size) {
    font.size = size;
    return font;
}

// The widest of each caption and one "W", in the fonts given.
std::vector<double> textMinima(const std::vector<ReportColumn>& columns, const TextFont& header,
                               const TextFont& row, TextMeasure& measure) {
    const double w = measure.textWidth("W", row);
    std::vector<double> minima;
    minima.reserve(columns.size());
    for (const ReportColumn& c : columns)
        minima.push_back(std::max(static_cast<double>(measure.textWidth(c.caption, header)), w));
    return minima;
}

// Each column's pixels at pixelTwips, in whole twips, wider than its text minimum times textScale
// and the insets (a text fits only a room wider than itself, so that its caption shows whole).
std::vector<double> widthsOf(const std::vector<ReportColumn>& columns, double pixelTwips,
                             const std::vector<double>& minima, double textScale, double insets) {
    std::vector<double> widths;
    widths.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        widths.push_back(std::max(std::round(columns[i].width * pixelTwips),
                                  std::floor(minima[i] * textScale + insets) + 1));
    return widths;
}

} // namespace

NaturalColumns naturalColumns(const std::vector<ReportColumn>& columns, double pixelTwips,
                              const TextFont& header, const TextFont& row, const ReportOptions& options,
                              double room, double insets, TextMeasure& measure) {
    if (options.repeatColumns < 0)
        throw failures::invalidPropertyValue("Repeated columns", std::to_string(options.repeatColumns));
    const bool fitPages = options.width == ReportOptions::Width::FitPages;
    if (fitPages && options.pagesWide < 1)
        throw failures::invalidPropertyValue("Pages wide", std::to_string(options.pagesWide));
    const auto pagesOf = [&](std::vector<double> widths) {
        return splitColumns(widths, options.repeatColumns, room).size();
    };
    const std::vector<double> given = textMinima(columns, header, row, measure);
    const float size = row.size;
    double scale = 1.0;
    const auto wide = static_cast<std::size_t>(options.pagesWide);
    if (fitPages && size > LeastRowPoints &&
        pagesOf(widthsOf(columns, pixelTwips, given, 1.0, insets)) > wide) {
        // The largest scale whose estimated widths fit, by bisection between the least and 1.
        const double least = LeastRowPoints / size;
        const auto fitsAt = [&](double s) {
            return pagesOf(widthsOf(columns, pixelTwips * s, given, s, insets)) <= wide;
        };
        scale = least;
        if (fitsAt(least)) {
            double too = 1.0;
            for (int step = 0; step < ScaleSearchSteps; ++step) {
                const double mid = (scale + too) / 2;
                if (fitsAt(mid))
                    scale = mid;
                else
                    too = mid;
            }
        }
        // Text widths do not scale exactly with the font: measure at the scale found.
        while (scale > least) {
            const float at = std::max(LeastRowPoints, static_cast<float>(size * scale));
            const std::vector<double> measured =
                textMinima(columns, sized(header, at), sized(row, at), measure);
            if (pagesOf(widthsOf(columns, pixelTwips * scale, measured, 1.0, insets)) <= wide)
                break;
            scale = std::max(least, scale * ShrinkStep);
        }
    }
    NaturalColumns natural;
    natural.fontSize = scale < 1.0 ? std::max(LeastRowPoints, static_cast<float>(size * scale)) : size;
    natural.widths = scale < 1.0 ? widthsOf(columns, pixelTwips * scale,
                                            textMinima(columns, sized(header, natural.fontSize),
                                                       sized(row, natural.fontSize), measure),
                                            1.0, insets)
                                 : widthsOf(columns, pixelTwips, given, 1.0, insets);
    natural.pages = splitColumns(natural.widths, options.repeatColumns, room);
    return natural;
}

} // namespace zp::layout

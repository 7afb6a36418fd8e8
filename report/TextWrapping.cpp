#include "report/TextWrapping.h"

#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <cstddef>
#include <optional>
#include <utility>

namespace zp {

namespace {

class Wrapper {
public:
    Wrapper(double limit, TextMeasure& measure, const TextFont& font)
        : limit_(limit)
        , measure_(measure)
        , font_(font) {}

    // The width of a piece of a paragraph, when it fits.
    std::optional<float> fits(const QString& piece) {
        const float width = measure_.textWidth(piece.toStdString(), font_);
        if (width < limit_)
            return width;
        return std::nullopt;
    }

    // Where the line starting at start ends in para (past it: the next line's start), and its
    // shown text; the text is at least one grapheme cluster, whether it fits or not.
    std::pair<qsizetype, FittedText> line(const QString& para, qsizetype start) {
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, para);
        breaks.setPosition(start);
        std::optional<std::pair<qsizetype, FittedText>> best;
        // Break opportunities from start on: each line takes words while they fit.
        for (qsizetype at = breaks.toNextBoundary(); at > start; at = breaks.toNextBoundary()) {
            const QString shown = withoutTrailingSpaces(para.mid(start, at - start));
            const std::optional<float> width = fits(shown);
            if (!width)
                break;
            best = std::pair{at, FittedText{shown.toStdString(), width}};
            if (at >= para.size())
                break;
        }
        if (best)
            return std::move(*best);
        return brokenWord(para, start);
    }

    // A word wider than the room: the most grapheme clusters from start that fit, one at least.
    std::pair<qsizetype, FittedText> brokenWord(const QString& para, qsizetype start) {
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, para);
        graphemes.setPosition(start);
        qsizetype end = graphemes.toNextBoundary();
        if (end <= start)
            end = para.size(); // no boundary found: the rest, so that every line moves on
        FittedText kept{para.mid(start, end - start).toStdString(), std::nullopt};
        for (qsizetype next = graphemes.toNextBoundary(); next > end; next = graphemes.toNextBoundary()) {
            const QString piece = para.mid(start, next - start);
            const std::optional<float> width = fits(piece);
            if (!width)
                break;
            end = next;
            kept = FittedText{piece.toStdString(), width};
        }
        return {end, std::move(kept)};
    }

    static QString withoutTrailingSpaces(QString text) {
        qsizetype n = text.size();
        while (n > 0 && text.at(n - 1).isSpace())
            --n;
        text.truncate(n);
        return text;
    }

private:
    double limit_;
    TextMeasure& measure_;
    const TextFont& font_;
};

} // namespace

std::vector<FittedText> wrapToFit(const std::string& text, double limit, int maxLines, TextMeasure& measure,
                                  const TextFont& font) {
    std::vector<FittedText> lines;
    if (text.empty())
        return lines;
    // Most texts are one paragraph that fits its cell whole: one measurement, no segmenting.
    if (text.find('\n') == std::string::npos) {
        const float width = measure.textWidth(text, font);
        if (width < limit) {
            lines.push_back(FittedText{text, width});
            return lines;
        }
    }
    Wrapper wrapper(limit, measure, font);
    const QStringList paragraphs = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        const QString& para = paragraphs[p];
        if (para.isEmpty() &&
            !(maxLines > 0 && lines.size() + 1 == std::size_t(maxLines) && p + 1 < paragraphs.size())) {
            lines.push_back(FittedText{std::string(), 0.0f});
            continue;
        }
        qsizetype start = 0;
        do {
            const bool last = maxLines > 0 && lines.size() + 1 == std::size_t(maxLines);
            if (last) {
                // The rest of the text, from this line on, shortened: it ends in "..." even where
                // the rest of it fits, as more lines follow than the cell shows.
                QString rest = para.mid(start);
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    if (!paragraphs[q].isEmpty())
                        rest += (rest.isEmpty() ? QString() : QStringLiteral(" ")) + paragraphs[q];
                const auto [end, shown] = wrapper.line(para, start);
                if (end >= para.size() && p + 1 == paragraphs.size()) {
                    lines.push_back(shown);
                    return lines;
                }
                std::string restText = rest.toStdString();
                FittedText shortened = shortenToFit(restText, limit, measure, font);
                if (shortened.text == restText)
                    shortened = shortenToFit(restText + "...", limit, measure, font);
                lines.push_back(std::move(shortened));
                return lines;
            }
            if (start == 0 && paragraphs.size() > 1) { // a single paragraph was measured above
                // Most texts fit their cell whole: one measurement.
                if (const std::optional<float> width = wrapper.fits(para)) {
                    lines.push_back(FittedText{para.toStdString(), width});
                    break;
                }
            }
            auto [end, shown] = wrapper.line(para, start);
            lines.push_back(std::move(shown));
            start = end;
        } while (start < para.size());
    }
    return lines;
}

} // namespace zp

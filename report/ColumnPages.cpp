#include "report/ColumnPages.h"

#include <algorithm>
#include <numeric>

namespace zp::layout {

std::vector<ColumnPage> splitColumns(std::vector<double>& widths, std::int32_t repeat, double room) {
    const auto n = static_cast<std::int32_t>(widths.size());
    if (n == 0 || std::accumulate(widths.begin(), widths.end(), 0.0) <= room)
        return {ColumnPage{0, 0, n}};
    // The longest run of the first columns asked for that takes at most half the room.
    const std::int32_t asked = std::clamp(repeat, 0, n - 1);
    std::int32_t repeated = 0;
    double repeatedWidth = 0;
    while (repeated < asked && repeatedWidth + widths[std::size_t(repeated)] <= room / 2)
        repeatedWidth += widths[std::size_t(repeated++)];
    const double left = room - repeatedWidth;
    std::vector<ColumnPage> pages;
    double used = 0;
    for (std::int32_t i = repeated; i < n; ++i) {
        double& w = widths[std::size_t(i)];
        w = std::min(w, left);
        if (pages.empty() || used + w > left) {
            pages.push_back(ColumnPage{repeated, i, 0});
            used = 0;
        }
        ++pages.back().count;
        used += w;
    }
    return pages;
}

bool startsLaterColumnPage(const std::vector<ColumnPage>& pages, std::size_t index) {
    const auto later =
        std::lower_bound(pages.begin() + (pages.empty() ? 0 : 1), pages.end(), index,
                         [](const ColumnPage& page, std::size_t i) { return std::size_t(page.first) < i; });
    return later != pages.end() && std::size_t(later->first) == index;
}

PagePlace pagePlace(std::int32_t number, std::int32_t rowPages, std::int32_t columnPages,
                    ReportOptions::PageOrder order) {
    const std::int32_t index = number - 1;
    if (order == ReportOptions::PageOrder::AcrossThenDown)
        return PagePlace{index / columnPages + 1, index % columnPages};
    return PagePlace{index % rowPages + 1, index / rowPages};
}

std::int32_t pageNumber(PagePlace place, std::int32_t rowPages, std::int32_t columnPages,
                        ReportOptions::PageOrder order) {
    if (order == ReportOptions::PageOrder::AcrossThenDown)
        return (place.rowPage - 1) * columnPages + place.columnPage + 1;
    return place.columnPage * rowPages + place.rowPage;
}

} // namespace zp::layout

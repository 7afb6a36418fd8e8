#include "report/NumberFits.h"

#include "platform/core/Utf8Text.h"

#include <algorithm>
#include <set>
#include <vector>

namespace zp {

namespace {

constexpr std::size_t NamedCharacters = 40;

// A caption as a one-line warning names it.
std::string columnName(std::string caption, std::size_t place) {
    if (caption.empty())
        return "column " + std::to_string(place);
    // Cut on a character's end within a head, so that a huge caption is not segmented whole.
    constexpr std::size_t HeadBytes = NamedCharacters * 16;
    if (caption.size() > NamedCharacters) {
        const std::string_view head(caption.data(), std::min(caption.size(), HeadBytes));
        const std::vector<std::size_t> ends = utf8::characterEnds(head.substr(0, utf8::completeLength(head)));
        if (ends.size() > NamedCharacters) {
            caption.resize(ends[NamedCharacters - 1]);
            caption += "...";
        }
    }
    std::replace_if(
        caption.begin(), caption.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    return "\"" + caption + "\"";
}

} // namespace

void NumberFits::note(std::int32_t source, CellFit fit) {
    if (fit == CellFit::Smaller)
        ++counts_[source].smaller;
    else if (fit == CellFit::Marks)
        ++counts_[source].marks;
}

void NumberFits::add(const NumberFits& other) {
    for (const auto& [source, counts] : other.counts_) {
        Counts& mine = counts_[source];
        mine.smaller += counts.smaller;
        mine.marks += counts.marks;
    }
}

NumberFits::Counts NumberFits::of(std::int32_t source) const {
    const auto found = counts_.find(source);
    return found == counts_.end() ? Counts{} : found->second;
}

std::string NumberFits::warning(const PagePlan& plan, GridSource& grid) const {
    std::string columns;
    std::size_t count = 0;
    std::set<std::int32_t> told;
    for (std::size_t i = 0; i < plan.columns.size(); ++i) {
        const std::int32_t source = plan.columns[i].source;
        const Counts counts = of(source);
        if (counts == Counts{} || !told.insert(source).second)
            continue;
        columns += count++ == 0 ? "" : "; ";
        columns += columnName(grid.columnHeader(source), i + 1);
        if (counts.smaller > 0)
            columns.append(" ").append(std::to_string(counts.smaller)).append(" printed smaller");
        if (counts.marks > 0)
            columns.append(counts.smaller > 0 ? ", " : " ")
                .append(std::to_string(counts.marks))
                .append(" shown as ###");
    }
    if (count == 0)
        return {};
    return std::string("Numbers wider than their cells: ")
        .append(columns)
        .append(count == 1 ? ". Widen this column" : ". Widen these columns")
        .append(" or print in landscape.");
}

} // namespace zp

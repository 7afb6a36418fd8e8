/*
 * Keeps the first few places noted and a count of them all, then words them as one warning.
 */
#include "table/RepairWarning.h"

namespace zp::table {

void RepairWarning::note(std::int64_t where) {
    // Later places are only counted, which bounds the memory however many repairs there are.
    if (first_.size() < Named)
        first_.push_back(where);
    ++count_;
}

std::string RepairWarning::text(const std::string& file, Unit unit, const std::string& what) const {
    if (count_ == 0)
        return {};
    const std::string noun = unit == Unit::Line ? "line" : "row";
    // A line-numbered warning names its first line in front, so the list holds the others.
    const std::size_t skip = unit == Unit::Line ? 1 : 0;
    std::string list;
    for (std::size_t i = skip; i < first_.size(); ++i)
        list += (i == skip ? "" : ", ") + std::to_string(first_[i]);
    const std::int64_t more = count_ - std::int64_t(first_.size());
    if (more > 0)
        list += " and " + std::to_string(more) + " more " + noun + (more == 1 ? "" : "s");
    const std::int64_t listed = count_ - std::int64_t(skip);
    if (unit == Unit::Line) {
        // first_ has an entry whenever count_ is above 0, so front() is valid here.
        const std::string where = file + ":" + std::to_string(first_.front()) + ": " + what;
        return listed == 0 ? where : where + " (also " + noun + (listed == 1 ? " " : "s ") + list + ")";
    }
    return file + ": " + what + " (" + noun + (count_ == 1 ? " " : "s ") + list + ")";
}

} // namespace zp::table

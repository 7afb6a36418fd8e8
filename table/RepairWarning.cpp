#include "table/RepairWarning.h"

namespace zp::table {

void RepairWarning::note(std::int64_t where) {
    if (first_.size() < Named)
        first_.push_back(where);
    ++count_;
}

std::string RepairWarning::text(const std::string& file, Unit unit) const {
    if (count_ == 0)
        return {};
    const std::string noun = unit == Unit::Line ? "line" : "row";
    std::string list;
    for (std::size_t i = 0; i < first_.size(); ++i)
        list += (i == 0 ? "" : ", ") + std::to_string(first_[i]);
    const std::int64_t more = count_ - std::int64_t(first_.size());
    if (more > 0)
        list += " and " + std::to_string(more) + " more " + noun + (more == 1 ? "" : "s");
    const std::string where = unit == Unit::Line ? file + ":" + std::to_string(first_.front()) : file;
    return where + ": invalid UTF-8 repaired (" + noun + (count_ == 1 ? " " : "s ") + list + ")";
}

} // namespace zp::table

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp::table {

// Gathers the lines (or rows) whose text had invalid UTF-8 repaired, for one warning that names
// the first few and counts the rest.
class RepairWarning final {
public:
    enum class Unit { Line, Row };

    void note(std::int64_t where);
    bool empty() const { return count_ == 0; }

    // "file:3: invalid UTF-8 repaired (lines 3, 5, 7 and 2 more lines)"; rows are named after
    // the file instead ("file: ... (rows 3, 5)"), having no line of their own.
    std::string text(const std::string& file, Unit unit) const;

private:
    static constexpr std::size_t Named = 3;
    std::vector<std::int64_t> first_;
    std::int64_t count_ = 0;
};

} // namespace zp::table

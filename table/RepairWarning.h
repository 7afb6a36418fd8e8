#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zp::table {

// Gathers the lines (or rows) where the input was taken with a repair, for one warning that
// names the first few and counts the rest.
class RepairWarning final {
public:
    enum class Unit { Line, Row };

    void note(std::int64_t where);
    bool empty() const { return count_ == 0; }
    std::int64_t first() const { return first_.empty() ? 0 : first_.front(); }

    // "file:3: <what> (also lines 5, 7 and 2 more lines)", each line named once; rows are named
    // after the file instead ("file: <what> (rows 3, 5)"), having no line of their own.
    std::string text(const std::string& file, Unit unit, const std::string& what) const;

private:
    static constexpr std::size_t Named = 3;
    std::vector<std::int64_t> first_;
    std::int64_t count_ = 0;
};

} // namespace zp::table

#pragma once

#include "platform/core/GridSource.h"
#include "report/CellFitting.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <map>
#include <string>

namespace zp {

// The numbers of each column that a report printed smaller than their cells' font or showed as
// "#" marks (see fitCell), tallied page by page wherever the pages are painted and added up in
// page order, and what the reader is told of them: not a failure, a warning.
class NumberFits final {
public:
    struct Counts {
        std::int64_t smaller = 0;
        std::int64_t marks = 0;
        friend bool operator==(const Counts&, const Counts&) = default;
    };

    // A cell of the grid's column shown so; only Smaller and Marks count.
    void note(std::int32_t source, CellFit fit);
    void add(const NumberFits& other);
    bool empty() const { return counts_.empty(); }
    Counts of(std::int32_t source) const;

    // One sentence naming each column of the plan that holds such numbers once, in print order,
    // by its caption as the grid gives it (its first 40 characters; "column 3", its place among
    // the printed ones, when it has none), with its counts and what would help: "Numbers wider
    // than their cells: "Price" 12 printed smaller, 3 shown as ###; "Qty" 4 printed smaller.
    // Widen these columns or print in landscape." Empty when there is none. Reads the captions
    // of those columns; failures of the grid pass through.
    std::string warning(const PagePlan& plan, GridSource& grid) const;

private:
    std::map<std::int32_t, Counts> counts_;
};

} // namespace zp

#pragma once

#include "platform/core/GridSource.h"
#include "platform/core/PageDevice.h"
#include "platform/core/ParallelPages.h"
#include "report/NumberFits.h"
#include "report/PagePlan.h"

#include <cstdint>
#include <functional>

namespace zp {

// Paints pages first..last of a plan on a device's workers (see ParallelPages), one thread per
// worker, each page recorded and made into the device's form on one thread, and places them on
// the device in page order: the document the device gets is the one rendering the records of
// PagePainter in order would give. The grid is read on the caller's thread only, a page's cells
// before the page is painted (PageCells), and at most a few pages per thread are held at once
// (OrderedJobs), so memory stays that of a few pages however long the report. pageStarted, when
// set, is called on the caller's thread before each page's cells are read.
//
// The first failure, in page order, passes through (a failure of the grid, of a worker's
// painting or making, or of placing); then no more pages are placed, and the threads are stopped
// and joined before run() returns. The document is left to the caller to finish or abandon.
class ParallelPainter final {
public:
    ParallelPainter(const PagePlan& plan, GridSource& grid, ParallelPages& parallel);

    // The numbers the pages fitted smaller or as marks, added up in page order.
    NumberFits run(std::int32_t first, std::int32_t last, int threads,
                   const std::function<void(std::int32_t)>& pageStarted = {});

private:
    const PagePlan& plan_;
    GridSource& grid_;
    ParallelPages& parallel_;
};

} // namespace zp

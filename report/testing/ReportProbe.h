#pragma once

#include "report/PageMetrics.h"
#include "report/GridReport.h"

namespace zp::test {

// The one look inside the print module that tests get: the page metrics it worked out last,
// which the tests and the fuzzer compare with the paper. Nothing else reaches them.
class ReportProbe final {
public:
    static const PageMetrics& pageMetrics(const GridReport& module) { return module.metrics_; }
};

} // namespace zp::test

#pragma once

#include <string>

namespace zp {

// A printer's default paper in portrait: its size and the unprintable margins at each edge, in
// millimetres, and the media keyword that names it to the print server.
struct PaperSpec {
    std::string mediaName;
    double widthMm = 210.0;
    double heightMm = 297.0;
    double leftMm = 0.0;
    double topMm = 0.0;
    double rightMm = 0.0;
    double bottomMm = 0.0;
};

} // namespace zp

#pragma once

namespace zp {

// A printer's resolution in dots per inch across and down the paper in portrait: the size of
// its device pixel, which the report's one-pixel lines and insets are counted in. 300 dpi is
// what a printer reports when its driver names no resolution.
struct PrinterResolution {
    static constexpr int DefaultDotsPerInch = 300;
    int x = DefaultDotsPerInch;
    int y = DefaultDotsPerInch;
    friend bool operator==(const PrinterResolution&, const PrinterResolution&) = default;
};

} // namespace zp

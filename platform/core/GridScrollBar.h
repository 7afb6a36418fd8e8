#pragma once

#include <cstdint>

namespace zp {

// The grid's vertical scroll bar, read only.
class GridScrollBar {
public:
    virtual ~GridScrollBar() = default;

    virtual bool visible() const = 0;
    virtual std::int32_t width() const = 0; // pixels
};

} // namespace zp

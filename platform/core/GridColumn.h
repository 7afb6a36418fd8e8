#pragma once

#include "platform/core/HorizontalAlign.h"

namespace zp {

// One column's settings object, as the grid hands it out by key.
class GridColumn {
public:
    virtual ~GridColumn() = default;

    // Governs the alignment of the column's cells.
    virtual void setAlign(HorizontalAlign value) = 0;
};

} // namespace zp

#pragma once

#include "platform/core/PageCanvas.h"
#include "platform/core/PageGeometry.h"
#include "platform/core/ParallelPages.h"

namespace zp {

// What the report draws on: the only seam between the report and an output device, a canvas
// (see PageCanvas) that is a document of pages. The first output (a box, a text or a new page)
// opens a document; finish ends it and sends or saves it; abandon drops an unfinished one so that
// nothing of it is ever printed (nothing without one). Every call may fail with a zp::Failure,
// and a failed call leaves no document behind it but the one abandon drops.
//
// A new output device implements these nine calls (widthShrinkBound and parallelPages are
// optional).
class PageDevice : public PageCanvas {
public:
    virtual PageGeometry pageGeometry() = 0;
    virtual void newPage() = 0;
    virtual void finish() = 0;
    virtual void abandon() = 0;
    // Where pages can also be drawn on other threads (see ParallelPages); null where they are
    // drawn on the device itself only, as by default.
    virtual ParallelPages* parallelPages() { return nullptr; }
};

} // namespace zp

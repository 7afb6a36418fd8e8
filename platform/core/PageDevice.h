#pragma once

#include "platform/core/PageGeometry.h"
#include "platform/core/PageRecord.h"
#include "platform/core/ParallelPages.h"
#include "platform/core/TextMeasure.h"

namespace zp {

// What the report prints on: the only seam between the report and an output device, a document
// of pages, each given as its record (see PageRecord), with the text measuring the pages were
// laid out and painted with. The first page rendered opens a document; finish ends it and sends
// or saves it; abandon drops an unfinished one so that nothing of it is ever printed (nothing
// without one). Every call may fail with a zp::Failure, and a failed call leaves no document
// behind it but the one abandon drops.
//
// A new output device implements render, finish and abandon, with pageGeometry and the text
// measuring (widthShrinkBound and parallelPages are optional).
class PageDevice : public TextMeasure {
public:
    virtual PageGeometry pageGeometry() = 0;
    // Adds the page after the ones rendered before it in this document.
    virtual void render(const PageRecord& page) = 0;
    virtual void finish() = 0;
    virtual void abandon() = 0;
    // Where pages can also be made on other threads (see ParallelPages); null where they are
    // rendered on the device itself only, as by default.
    virtual ParallelPages* parallelPages() { return nullptr; }
};

} // namespace zp

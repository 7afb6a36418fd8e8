#pragma once

#include <functional>

namespace zp::test_seam {

// For tests only; an application never calls this. Memory running out part-way through a page
// cannot be brought about at a chosen point, so each drawing call on a page of the report's own
// PDF writer (PdfPageCanvas) first calls the hook, on the thread drawing the page: what it throws
// is what the drawing would have thrown. Not thread-safe: set it while nothing is printing. This
// header is not part of any installed interface.
using PdfDrawingHook = std::function<void()>;

// Replaces the hook; an empty function removes it.
void setPdfDrawingHook(PdfDrawingHook hook);

} // namespace zp::test_seam

#pragma once

#include <QSizeF>

class QPainter;

namespace zp {

// The pages a preview shows, each painted only when it comes into view: a preview holds no more
// than the pages on the screen. Every page has the one paper size.
class PreviewPages {
public:
    virtual ~PreviewPages() = default;

    virtual int pageCount() const = 0;   // at least 1
    virtual QSizeF pageSize() const = 0; // the paper as turned, in points
    // Paints page index (from 0) on white paper: the painter maps the paper's points (origin at
    // its top-left corner) onto its device and keeps its render hints. May throw zp::Failure.
    virtual void paintPage(int index, QPainter& painter) = 0;

    // Whether every page is known. Pages laid out from the top on demand (a wrapped report,
    // whose rows are measured one by one) are counted so far (pageCount) until then, and a page
    // numbered "Page N of M" shows "Page N" while M is not known.
    virtual bool counted() const { return true; }
    // Lays out some more pages (a slice of a few milliseconds' work), on the pages' thread;
    // nothing once counted. May throw zp::Failure.
    virtual void layOutMore() {}
};

} // namespace zp

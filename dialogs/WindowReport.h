#pragma once

#include <ZorvanePrint/ReportOptions.h>

namespace zp {

// The report the window prints and previews: the default report, with its title and centred
// footer text placed as the window has always placed them, centred over the content area's width
// from the printable area's edge (ReportOptions::Centring::Printable).
inline ReportOptions windowReport() {
    ReportOptions options;
    options.centring = ReportOptions::Centring::Printable;
    return options;
}

} // namespace zp

#pragma once

namespace zp {

// The unit of every position and size the report and the forms work in: a twentieth of a
// printer's point.
inline constexpr double TwipsPerInch = 1440.0;

} // namespace zp

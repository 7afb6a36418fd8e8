#pragma once

namespace zp {

// The unit of every position and size the report and the forms work in: a twentieth of a
// printer's point.
inline constexpr double TwipsPerInch = 1440.0;

// The units page layouts and fonts come in.
inline constexpr double PointsPerInch = 72.0;
inline constexpr double MmPerInch = 25.4;

} // namespace zp

#pragma once
/// The range of lengths the geometry layers can hold, in millimetres.
///
/// `kMaxCoordinateMM` is the largest coordinate magnitude a model, a region
/// or an operation's stored lengths may have. The STL welding grid holds
/// coordinates up to about 5.3e6 in 32-bit keys, and 200,000 file units
/// read as inches stay inside that after conversion; the region layer
/// (`clipper_poly2`) holds far more, so one bound serves every layer.
///
/// `kRegionUnitMM` is the integer unit of the region layer: coordinates and
/// offsets are rounded to it, so an offset smaller than half of it is no
/// offset.

#include <cmath>

namespace tl {

constexpr double kMaxCoordinateMM = 200000.0;
constexpr double kRegionUnitMM = 0.001;

/// Finite and not beyond `kMaxCoordinateMM` in magnitude.
inline bool IsInCoordinateRange(double v)
{
    return std::isfinite(v) && std::fabs(v) <= kMaxCoordinateMM;
}

} // namespace tl

#pragma once
/// "Extrude2D": turns the closed outlines of a DXF or SVG drawing into a flat
/// slab of a chosen thickness standing on Z = 0, which becomes the document's
/// part. The window-free steps are here for the command and its tests.
///
/// Thread rules: user-interface thread (the extrusion uses the process-wide
/// tessellator).

#include "tl/geometry/Polyline.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CPolygonModel2;

/// The two lines of the units question for a drawing whose outlines span
/// `sizeX` by `sizeY` (file numbers): its size in the display unit if the
/// numbers are millimetres (first) or inches (second).
std::array<std::string, 2> DrawingUnitChoices(double sizeX, double sizeY, bool displayMM);

/// The slab of a drawing as a model marked 2-D: one normal mesh object over
/// `curves` (in millimetres, closed, first point not repeated) from Z = 0 to
/// `thickness` mm, with each curve of at least two points as a closed edge
/// polyline at Z = 0 and another at the thickness. Null when the curves
/// enclose nothing (no triangle results).
std::shared_ptr<CPolygonModel2> MakeDrawingSlab(const std::vector<CPolyline>& curves, double thickness);

#pragma once
/// Reader of the outlines of an SVG drawing. NanoSVG parses the file into
/// cubic Bezier paths; each path is flattened into a `CPolyline`, scaled
/// from pixels at 72 per inch to inches and sorted into closed and open
/// polylines. y grows upwards: the drawing reads as any viewer shows it,
/// mirrored about the middle of its own box (where y grows down the page),
/// so it covers the same box as the file's numbers. All points have z = 0.
///
/// Thread rules: one thread per call; no shared state. `LoadSvgPolylines`
/// reports to the user through `GuiPlatform`, whose implementation must
/// accept reports from the calling thread.

#include "tl/geometry/Polyline.h"

#include <string>
#include <string_view>
#include <vector>

/// The unit family in which an SVG drawing declares its size.
enum class SvgDrawingUnit
{
    Undeclared,
    Metric,
    Inch,
};

/// Reads the SVG file at `path` and appends its closed paths to `closed` and
/// its open paths to `open`, in inches. A gzip-compressed file (.svgz) is
/// inflated first (to at most 256 MB of text); comments are removed before
/// NanoSVG parses the text. A viewBox whose shape differs from the root's
/// width and height is fitted whole and centred ("xMidYMid meet") unless the
/// root's preserveAspectRatio says otherwise. Shapes hidden with display:none
/// are left out. Closed polylines that repeat an earlier one within 0.02 inch
/// are dropped. Clones (<use>), text, images and flowed text, which NanoSVG
/// does not draw, transforms on elements other than <svg> elements, groups
/// and shapes, which it does not apply, and invalid transforms of those,
/// which it ignores as browsers do (a transform with a count of numbers its
/// kind does not take, as "rotate(90, 36)" or "scale"), are named with their
/// counts in the log and in a warning to the user (`GuiPlatform`), each with
/// what became of it: the first five kinds, each name cut as
/// `excerptForMessage` cuts it, and how many more. A drawing without shapes,
/// such as an empty root element (<svg .../>), gives true and both lists
/// unchanged; so does a root whose width, height or viewBox width or height
/// is zero, which any viewer shows as nothing, with the attribute named in
/// the log and in a warning to the user. Returns false, with both lists
/// unchanged, when the file cannot be read, inflated or parsed, when it ends
/// before the closing tag of its root element (a truncated file), when one
/// of those four sizes of the root is negative (an error in SVG), when a
/// number of its geometry, read the way NanoSVG reads it, lies beyond the
/// model's coordinate limit (1e7) or is not a number, or when a point of a
/// drawn shape lies beyond that limit once the drawing's transforms are
/// applied; each but a file that cannot be read or parsed is also reported
/// to the user through `GuiPlatform`, which may be called from a worker. When
/// `declaredUnit` is given it is set to the family of the unit of length with
/// which NanoSVG scaled the drawing (`SvgRootDeclaredUnit`); with a declared
/// unit the inches read are the drawing's true size.
bool LoadSvgPolylines(const std::string& path, std::vector<CPolyline>& closed, std::vector<CPolyline>& open,
                      SvgDrawingUnit* declaredUnit = nullptr);

/// The family of the unit of length with which NanoSVG scales the drawing:
/// that of the root <svg> element's width and height where, as NanoSVG reads
/// them, both are above zero and map a viewBox onto themselves in units of
/// length: with preserveAspectRatio meet (also where none is given) or slice
/// the one whose scale both directions take, with "none" the first of the
/// two. mm and cm are metric; in, pt and pc are inch units. Px, a
/// percentage, no unit, a unit NanoSVG does not know (q, MM, a unit after a
/// space) and a size without a viewBox, whose user units stay pixels, are
/// undeclared.
SvgDrawingUnit SvgRootDeclaredUnit(std::string_view text);

/// Flattens a NanoSVG path: `points` holds `count` x, y pairs forming
/// (count - 1) / 3 cubic segments. With `closed` the first point is appended
/// again at the end. `tolerance` is the largest distance, in the path's
/// units, of a curve's midpoint from its chord.
CPolyline FlattenSvgPath(const float* points, int count, bool closed, float tolerance);

/// Appends the points of the cubic Bezier segment p1..p4 (without p1),
/// subdividing at the half parameter until the curve's midpoint lies within
/// `tolerance` of the chord or 12 levels are passed. Single precision.
void FlattenCubicBezier(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        float tolerance, int depth, CPolyline& polyline);

/// The squared distance from (x, y) to the segment (px, py)-(qx, qy).
float DistancePointSegmentSquared(float x, float y, float px, float py, float qx, float qy);

/// Keeps a polyline unless it repeats one kept before it: every point of
/// each lies within `tolerance` of the other (XY). A shape inside another,
/// however close, is kept. Work grows with the number of polylines, not its
/// square. Always true.
bool RemoveDuplicateSvgPolylines(std::vector<CPolyline>& polylines, double tolerance);

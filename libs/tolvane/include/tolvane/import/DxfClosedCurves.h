#pragma once
/// The closed outlines of a DXF drawing, for extruding it into a slab. A
/// drawing arrives as separate pieces (lines, arcs, polylines); the pieces
/// that meet end to end are chained into closed loops, first within each
/// layer, then across all layers with growing gap tolerances (one, two, four
/// and eight times the base tolerance).
///
/// Coordinates stay in the drawing's units; `DxfDrawingUnits` says how to
/// turn them into millimetres. Pure functions over the caller's lists and
/// the file; any thread, one call per thread.

#include "tolvane/import/DxfReader.h"

#include "tl/geometry/Polyline.h"

#include <string>
#include <vector>

/// What the drawing's header says about its units.
struct DxfDrawingUnits
{
    /// The header declares a unit the reader knows ("$INSUNITS" or
    /// "$MEASUREMENT").
    bool known = false;
    /// A metric unit (only meaningful when `known`).
    bool metric = false;
    /// Millimetres per drawing unit (1 when not `known`).
    double mmPerUnit = 1.0;
};

/// The base gap tolerance of the chaining, in drawing units: 0.0254 mm
/// expressed in the drawing's declared unit, or 0.001 when the unit is not
/// known (a thousandth of an inch for the usual inch drawing).
double DxfChainTolerance(const DxfDrawingUnits& units);

/// Chains the polylines of `layers` (in their order) into closed outlines.
/// Each layer's pieces are simplified with `tolerance` / 5 and chained
/// among themselves at `tolerance`; duplicates within a layer are dropped.
/// The pieces still open after that are chained across layers at 1, 2, 4
/// and 8 times `tolerance`. Closed outlines are appended to `closed`
/// without repeating their first point at the end; `open` is replaced by the
/// pieces left open. Polylines without points are ignored.
void ChainDxfLayers(const std::vector<DxfEntity>& layers, double tolerance, std::vector<CPolyline>& closed,
                    std::vector<CPolyline>& open);

/// Reads the DXF file at `path` (circles, arcs and ellipses as polylines)
/// and chains its layers with `DxfChainTolerance`. False, with nothing
/// changed, when the reader cannot read the file (missing, binary or
/// truncated); true otherwise, also when no closed outline was found.
bool ReadDxfClosedCurves(const std::wstring& path, std::vector<CPolyline>& closed,
                         std::vector<CPolyline>& open, DxfDrawingUnits& units);

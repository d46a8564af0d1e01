#pragma once
/// Process-wide tuning values of the toolpath calculation. They are neither
/// saved nor shown; each starts at the value given here and is read at the
/// moment of use, so a change affects the next calculation step that reads it.
///
/// Thread rules: plain process-wide variables without locks. They are written
/// only at start-up (the command-line switch "--grid-drop-cutter" calls
/// SetUseBvh(false)) before any calculation thread exists, and read
/// concurrently afterwards; any later writer must make sure no calculation is
/// running.

#include "tl/core/dimension.h"

namespace CalcSettings {

/// Fewest bucket cells per axis of the bucketed drop target (30); the setter
/// stores max(3, n).
int GetMinBucketCells();
void SetMinBucketCells(int n);
/// Most bucket cells per axis (500); the setter stores max(4, n).
int GetMaxBucketCells();
void SetMaxBucketCells(int n);
/// Drops go through a bounding-volume hierarchy built when a bucketed target
/// is finalized (true), or through its bucket grid (false). Read when a target
/// is created.
bool GetUseBvh();
void SetUseBvh(bool useBvh);
/// Steep angle of path refinement in degrees (2.0).
double GetSteepAngle();
void SetSteepAngle(double degrees);
/// Rise per unit of XY length above which path refinement splits a segment (11.0).
double GetSlopeLimit();
void SetSlopeLimit(double limit);
/// Tolerance / divisor is the minimum refinement step (5.0).
double GetStepDivisor();
void SetStepDivisor(double divisor);
/// Factor * tolerance is the polyline simplification tolerance (0.2).
double GetSimplifyFactor();
void SetSimplifyFactor(double factor);
/// Paths shorter than factor * reference length are discarded (1.0).
double GetMinPathFactor();
void SetMinPathFactor(double factor);
/// Angle in degrees of the net's search for concave bends (15.0).
double GetBendAngle();
void SetBendAngle(double degrees);
/// Multiplier of a length setting of some operations (2.0).
double GetDepthFactor();
void SetDepthFactor(double factor);
/// Clearance of the clearance linker (0.1 inch); the getter returns a copy.
Dimension GetLinkClearance();
void SetLinkClearance(const Dimension& clearance);
/// Margin below the top of the machining bounds for "don't machine top" (1e-6).
double GetTopMargin();
void SetTopMargin(double margin);
/// Fewest points of a fitted arc (12); the setter stores max(10, n).
int GetArcFitMinPoints();
void SetArcFitMinPoints(int n);
/// Shortest fitted arc, times the reference radius (1.0).
double GetArcFitMinLength();
void SetArcFitMinLength(double factor);
/// Smallest sweep of a fitted arc in degrees (15.0).
double GetArcFitMinAngle();
void SetArcFitMinAngle(double degrees);
/// Smallest fitted radius, times the reference radius (0.5).
double GetArcFitMinRadius();
void SetArcFitMinRadius(double factor);
/// Largest fitted radius, times the reference radius (100.0).
double GetArcFitMaxRadius();
void SetArcFitMaxRadius(double factor);
/// Small facets of a polygon model enter a drop target as their vertices (true).
bool GetSmallFacetsAsPoints();
void SetSmallFacetsAsPoints(bool asPoints);
/// Relief grid nodes enter a drop target as points (true).
bool GetReliefAsPoints();
void SetReliefAsPoints(bool asPoints);
/// Below this many cells on the smaller side a relief uses triangles (300).
int GetReliefPointsMinCells();
void SetReliefPointsMinCells(int cells);
/// Times the roughing tolerance, the height jump that roughing corrects (250.0).
double GetRoughRiseFactor();
void SetRoughRiseFactor(double factor);
/// Times the roughing tolerance, the sideways probe distance (2.0).
double GetRoughProbeFactor();
void SetRoughProbeFactor(double factor);

} // namespace CalcSettings

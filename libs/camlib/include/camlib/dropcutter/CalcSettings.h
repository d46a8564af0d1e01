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

#include <algorithm>

class CalcSettings
{
public:
    /// Fewest bucket cells per axis of the bucketed drop target (30); the setter
    /// stores max(3, n).
    static int GetMinBucketCells() { return s_minBucketCells; }
    static void SetMinBucketCells(int n) { s_minBucketCells = std::max(3, n); }
    /// Most bucket cells per axis (500); the setter stores max(4, n).
    static int GetMaxBucketCells() { return s_maxBucketCells; }
    static void SetMaxBucketCells(int n) { s_maxBucketCells = std::max(4, n); }
    /// Drops go through a bounding-volume hierarchy built when a bucketed target
    /// is finalized (true), or through its bucket grid (false). Read when a target
    /// is created.
    static bool GetUseBvh() { return s_useBvh; }
    static void SetUseBvh(bool useBvh) { s_useBvh = useBvh; }
    /// Steep angle of path refinement in degrees (2.0).
    static double GetSteepAngle() { return s_steepAngle; }
    static void SetSteepAngle(double degrees) { s_steepAngle = degrees; }
    /// Rise per unit of XY length above which path refinement splits a segment (11.0).
    static double GetSlopeLimit() { return s_slopeLimit; }
    static void SetSlopeLimit(double limit) { s_slopeLimit = limit; }
    /// Tolerance / divisor is the minimum refinement step (5.0).
    static double GetStepDivisor() { return s_stepDivisor; }
    static void SetStepDivisor(double divisor) { s_stepDivisor = divisor; }
    /// Factor * tolerance is the polyline simplification tolerance (0.2).
    static double GetSimplifyFactor() { return s_simplifyFactor; }
    static void SetSimplifyFactor(double factor) { s_simplifyFactor = factor; }
    /// Paths shorter than factor * reference length are discarded (1.0).
    static double GetMinPathFactor() { return s_minPathFactor; }
    static void SetMinPathFactor(double factor) { s_minPathFactor = factor; }
    /// Angle in degrees of the net's search for concave bends (15.0).
    static double GetBendAngle() { return s_bendAngle; }
    static void SetBendAngle(double degrees) { s_bendAngle = degrees; }
    /// Multiplier of a length setting of some operations (2.0).
    static double GetDepthFactor() { return s_depthFactor; }
    static void SetDepthFactor(double factor) { s_depthFactor = factor; }
    /// Clearance of the clearance linker (0.1 inch); the getter returns a copy.
    static Dimension GetLinkClearance() { return LinkClearance(); }
    static void SetLinkClearance(const Dimension& clearance) { LinkClearance() = clearance; }
    /// Margin below the top of the machining bounds for "don't machine top" (1e-6).
    static double GetTopMargin() { return s_topMargin; }
    static void SetTopMargin(double margin) { s_topMargin = margin; }
    /// Fewest points of a fitted arc (12); the setter stores max(10, n).
    static int GetArcFitMinPoints() { return s_arcFitMinPoints; }
    static void SetArcFitMinPoints(int n) { s_arcFitMinPoints = std::max(10, n); }
    /// Shortest fitted arc, times the reference radius (1.0).
    static double GetArcFitMinLength() { return s_arcFitMinLength; }
    static void SetArcFitMinLength(double factor) { s_arcFitMinLength = factor; }
    /// Smallest sweep of a fitted arc in degrees (15.0).
    static double GetArcFitMinAngle() { return s_arcFitMinAngle; }
    static void SetArcFitMinAngle(double degrees) { s_arcFitMinAngle = degrees; }
    /// Smallest fitted radius, times the reference radius (0.5).
    static double GetArcFitMinRadius() { return s_arcFitMinRadius; }
    static void SetArcFitMinRadius(double factor) { s_arcFitMinRadius = factor; }
    /// Largest fitted radius, times the reference radius (100.0).
    static double GetArcFitMaxRadius() { return s_arcFitMaxRadius; }
    static void SetArcFitMaxRadius(double factor) { s_arcFitMaxRadius = factor; }
    /// Small facets of a polygon model enter a drop target as their vertices (true).
    static bool GetSmallFacetsAsPoints() { return s_smallFacetsAsPoints; }
    static void SetSmallFacetsAsPoints(bool asPoints) { s_smallFacetsAsPoints = asPoints; }
    /// Relief grid nodes enter a drop target as points (true).
    static bool GetReliefAsPoints() { return s_reliefAsPoints; }
    static void SetReliefAsPoints(bool asPoints) { s_reliefAsPoints = asPoints; }
    /// Below this many cells on the smaller side a relief uses triangles (300).
    static int GetReliefPointsMinCells() { return s_reliefPointsMinCells; }
    static void SetReliefPointsMinCells(int cells) { s_reliefPointsMinCells = cells; }
    /// Times the roughing tolerance, the height jump that roughing corrects (250.0).
    static double GetRoughRiseFactor() { return s_roughRiseFactor; }
    static void SetRoughRiseFactor(double factor) { s_roughRiseFactor = factor; }
    /// Times the roughing tolerance, the sideways probe distance (2.0).
    static double GetRoughProbeFactor() { return s_roughProbeFactor; }
    static void SetRoughProbeFactor(double factor) { s_roughProbeFactor = factor; }

private:
    /// Built on first use so that no other static initialiser can see it
    /// unbuilt.
    static Dimension& LinkClearance();

    static inline int s_minBucketCells = 30;
    static inline int s_maxBucketCells = 500;
    static inline bool s_useBvh = true;
    static inline double s_steepAngle = 2.0;
    static inline double s_slopeLimit = 11.0;
    static inline double s_stepDivisor = 5.0;
    static inline double s_simplifyFactor = 0.2;
    static inline double s_minPathFactor = 1.0;
    static inline double s_bendAngle = 15.0;
    static inline double s_depthFactor = 2.0;
    static inline double s_topMargin = 1e-6;
    static inline int s_arcFitMinPoints = 12;
    static inline double s_arcFitMinLength = 1.0;
    static inline double s_arcFitMinAngle = 15.0;
    static inline double s_arcFitMinRadius = 0.5;
    static inline double s_arcFitMaxRadius = 100.0;
    static inline bool s_smallFacetsAsPoints = true;
    static inline bool s_reliefAsPoints = true;
    static inline int s_reliefPointsMinCells = 300;
    static inline double s_roughRiseFactor = 250.0;
    static inline double s_roughProbeFactor = 2.0;
};

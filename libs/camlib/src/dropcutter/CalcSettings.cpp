#include "camlib/dropcutter/CalcSettings.h"

#include <algorithm>

namespace CalcSettings {
namespace {

int g_minBucketCells = 30;
int g_maxBucketCells = 500;
bool g_useBvh = true;
double g_steepAngle = 2.0;
double g_slopeLimit = 11.0;
double g_stepDivisor = 5.0;
double g_simplifyFactor = 0.2;
double g_minPathFactor = 1.0;
double g_bendAngle = 15.0;
double g_depthFactor = 2.0;
double g_topMargin = 1e-6;
int g_arcFitMinPoints = 12;
double g_arcFitMinLength = 1.0;
double g_arcFitMinAngle = 15.0;
double g_arcFitMinRadius = 0.5;
double g_arcFitMaxRadius = 100.0;
bool g_smallFacetsAsPoints = true;
bool g_reliefAsPoints = true;
int g_reliefPointsMinCells = 300;
double g_roughRiseFactor = 250.0;
double g_roughProbeFactor = 2.0;

// Built on first use so that no other static initialiser can see it unbuilt.
Dimension& LinkClearance()
{
    static Dimension clearance(Dimension::INCH, 0.1);
    return clearance;
}

} // namespace

int GetMinBucketCells()
{
    return g_minBucketCells;
}
void SetMinBucketCells(int n)
{
    g_minBucketCells = std::max(3, n);
}
int GetMaxBucketCells()
{
    return g_maxBucketCells;
}
void SetMaxBucketCells(int n)
{
    g_maxBucketCells = std::max(4, n);
}
bool GetUseBvh()
{
    return g_useBvh;
}
void SetUseBvh(bool useBvh)
{
    g_useBvh = useBvh;
}
double GetSteepAngle()
{
    return g_steepAngle;
}
void SetSteepAngle(double degrees)
{
    g_steepAngle = degrees;
}
double GetSlopeLimit()
{
    return g_slopeLimit;
}
void SetSlopeLimit(double limit)
{
    g_slopeLimit = limit;
}
double GetStepDivisor()
{
    return g_stepDivisor;
}
void SetStepDivisor(double divisor)
{
    g_stepDivisor = divisor;
}
double GetSimplifyFactor()
{
    return g_simplifyFactor;
}
void SetSimplifyFactor(double factor)
{
    g_simplifyFactor = factor;
}
double GetMinPathFactor()
{
    return g_minPathFactor;
}
void SetMinPathFactor(double factor)
{
    g_minPathFactor = factor;
}
double GetBendAngle()
{
    return g_bendAngle;
}
void SetBendAngle(double degrees)
{
    g_bendAngle = degrees;
}
double GetDepthFactor()
{
    return g_depthFactor;
}
void SetDepthFactor(double factor)
{
    g_depthFactor = factor;
}
Dimension GetLinkClearance()
{
    return LinkClearance();
}
void SetLinkClearance(const Dimension& clearance)
{
    LinkClearance() = clearance;
}
double GetTopMargin()
{
    return g_topMargin;
}
void SetTopMargin(double margin)
{
    g_topMargin = margin;
}
int GetArcFitMinPoints()
{
    return g_arcFitMinPoints;
}
void SetArcFitMinPoints(int n)
{
    g_arcFitMinPoints = std::max(10, n);
}
double GetArcFitMinLength()
{
    return g_arcFitMinLength;
}
void SetArcFitMinLength(double factor)
{
    g_arcFitMinLength = factor;
}
double GetArcFitMinAngle()
{
    return g_arcFitMinAngle;
}
void SetArcFitMinAngle(double degrees)
{
    g_arcFitMinAngle = degrees;
}
double GetArcFitMinRadius()
{
    return g_arcFitMinRadius;
}
void SetArcFitMinRadius(double factor)
{
    g_arcFitMinRadius = factor;
}
double GetArcFitMaxRadius()
{
    return g_arcFitMaxRadius;
}
void SetArcFitMaxRadius(double factor)
{
    g_arcFitMaxRadius = factor;
}
bool GetSmallFacetsAsPoints()
{
    return g_smallFacetsAsPoints;
}
void SetSmallFacetsAsPoints(bool asPoints)
{
    g_smallFacetsAsPoints = asPoints;
}
bool GetReliefAsPoints()
{
    return g_reliefAsPoints;
}
void SetReliefAsPoints(bool asPoints)
{
    g_reliefAsPoints = asPoints;
}
int GetReliefPointsMinCells()
{
    return g_reliefPointsMinCells;
}
void SetReliefPointsMinCells(int cells)
{
    g_reliefPointsMinCells = cells;
}
double GetRoughRiseFactor()
{
    return g_roughRiseFactor;
}
void SetRoughRiseFactor(double factor)
{
    g_roughRiseFactor = factor;
}
double GetRoughProbeFactor()
{
    return g_roughProbeFactor;
}
void SetRoughProbeFactor(double factor)
{
    g_roughProbeFactor = factor;
}

} // namespace CalcSettings

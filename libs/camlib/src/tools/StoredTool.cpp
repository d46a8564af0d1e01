#include "camlib/tools/StoredTool.h"

#include "camlib/tools/CTool.h"

#include <cmath>

namespace {

// The tolerance of CTool::IsSameCutter: wider than what a file's rounding
// does to a number (a few millionths of a millimetre), far narrower than any
// size or rate a user types.
bool NearInFile(double a, double b)
{
    return std::fabs(a - b) <= 0.0005;
}

} // namespace

bool HasSameCuttingData(const CTool& a, const CTool& b)
{
    return NearInFile(a.GetFeedrate().GetMM(), b.GetFeedrate().GetMM()) &&
           NearInFile(a.GetPlungeRate().GetMM(), b.GetPlungeRate().GetMM()) &&
           NearInFile(a.GetStepover().GetMM(), b.GetStepover().GetMM()) &&
           NearInFile(a.GetDepthPerPass().GetMM(), b.GetDepthPerPass().GetMM()) && a.GetRPM() == b.GetRPM();
}

bool IsSameStoredTool(const CTool& a, const CTool& b)
{
    return a.GetToolNumber() == b.GetToolNumber() && a.GetUnits() == b.GetUnits() &&
           a.GetAutomaticParameters() == b.GetAutomaticParameters() && a.GetUuid() == b.GetUuid() &&
           a.GetUserDescription() == b.GetUserDescription() && a.IsSameCutter(b) && HasSameCuttingData(a, b);
}

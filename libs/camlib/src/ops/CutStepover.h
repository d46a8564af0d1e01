#pragma once
// The stepover a calculation uses, in millimetres: the stored stepover
// limited to the cutter's diameter. A wider step leaves strips between the
// passes that no pass touches (a stepover kept from a larger cutter, say);
// the dialogs show the stepover as at most 100 % of the diameter too.

#include "camlib/tools/CTool.h"

#include <algorithm>

inline double CutStepoverMM(double stepoverMM, const CTool& tool)
{
    return std::min(stepoverMM, tool.GetDiameterMM());
}

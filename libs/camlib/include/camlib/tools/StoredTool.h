#pragma once
/// Whether two tools are one tool as a job or tool file stores it. A job
/// holds copies of the library's tools, and the file rounds an inch tool's
/// numbers (to seven decimals of an inch): a copy read back is the same tool
/// although its numbers differ from the library's in the last places.
///
/// Any thread; the tools are only read.

class CTool;

/// The same cutting data of the tools' own, whatever unit each is kept in:
/// feed rate, plunge rate, stepover and depth per pass each within 0.0005 mm
/// (per minute), as `CTool::IsSameCutter` compares the sizes, and the same
/// spindle speed. The automatic parameters flag takes no part.
bool HasSameCuttingData(const CTool& a, const CTool& b);
/// The same tool in every field a file stores, whatever rounding its
/// numbers took there: the same cutter (`CTool::IsSameCutter`) and cutting
/// data (HasSameCuttingData), and the same tool number, unit, automatic
/// parameters flag, id and description. The drill flag takes no part.
bool IsSameStoredTool(const CTool& a, const CTool& b);

// The tool list's cells: what each column shows for each kind of tool.
#include "dialogs/CdlgPickTool2.h"

#include "camlib/tools/CTool.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Builds one tool per row through its setters and compares all six cells at once. No row names its
// kind: the label follows from corner radius against diameter. On a 6 mm tool, corner 3 gives Ball
// Mill and corner 1 gives Bull Mill, while a zero corner gives End Mill.
TEST(ToolListCells, EachKindShowsItsOwnColumnsInItsOwnUnit)
{
    struct Case
    {
        const char* name;
        int units;
        double diameter, corner, fluteLength, taper;
        // Zero lengths and tapers are expected as blank cells, and a ball's corner stays blank
        // even though it is 3.
        std::array<std::wstring, 6> cells;
    };
    const std::vector<Case> cases = {
        {"ball 6 mm", 1, 6, 3, 20, 0, {L"4", L"Ball Mill", L"6.000 mm", L"", L"20.000 mm", L""}},
        {"bull mm", 1, 6, 1, 20, 0, {L"4", L"Bull Mill", L"6.000 mm", L"1.000 mm", L"20.000 mm", L""}},
        {"flat inch", 0, 0.25, 0, 1, 0, {L"4", L"End Mill", L"0.250 in", L"", L"1.000 in", L""}},
        {"tapered, no flute length", 1, 3, 0, 0, 5, {L"4", L"End Mill", L"3.000 mm", L"", L"", L"5.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTool tool;
        tool.SetUnits(c.units);
        tool.SetToolNumber(4);
        tool.SetDiameter(c.diameter);
        tool.SetCornerRadius(c.corner);
        tool.SetFluteLength(c.fluteLength);
        tool.SetTaperAngle(c.taper);
        EXPECT_EQ(ToolListCells(tool), c.cells);
    }
}

} // namespace

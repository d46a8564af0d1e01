// The side panel's texts, row mapping and drag arithmetic, without a window.
#include "gui/LeftPaneRules.h"

#include "core/test_locale.h"

#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using leftpane::DropAction;

// The input is always millimetres, and the flag only chooses the unit shown. 8 mm is 8 / 25.4 =
// 0.31496 inches and shows as 0.3150. A value that rounds to zero loses its minus sign, while
// -2.54 mm keeps it as -0.1000 in.
TEST(LeftPaneText, LengthsShowFourDecimalsWithAPointInEitherUnit)
{
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        double mm;
        bool isMM;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"millimetres as stored", 12.7, true, L"12.7000 mm"},
        {"half an inch", 12.7, false, L"0.5000 in"},
        {"a job without setups has depth 0", 0.0, true, L"0.0000 mm"},
        {"zero in inches", 0.0, false, L"0.0000 in"},
        {"default tolerance in inches rounds", 0.025, false, L"0.0010 in"},
        {"default margin in inches", 8.0, false, L"0.3150 in"},
        {"a tiny negative is no negative zero", -1e-7, true, L"0.0000 mm"},
        {"rounding to the fourth decimal", 1234.56789, true, L"1234.5679 mm"},
        {"a real negative keeps its sign", -2.54, false, L"-0.1000 in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leftpane::LengthText(c.mm, c.isMM), c.text);
    }
}

// A count of zero shows "Edit" as an invitation instead of "0 Defined". The blanks in the toolpath
// row text, one in front and three before the operation's name, are part of what is compared.
TEST(LeftPaneText, CountsFixedTextsAndRows)
{
    EXPECT_EQ(leftpane::CountText(0), L"Edit");
    EXPECT_EQ(leftpane::CountText(1), L"1 Defined");
    EXPECT_EQ(leftpane::CountText(3), L"3 Defined");
    EXPECT_EQ(leftpane::JobTypeText(0), L"3-Axis");
    EXPECT_EQ(leftpane::JobTypeText(1), L"Flip Job");
    EXPECT_EQ(leftpane::JobTypeText(2), L"Quick Flip Job");
    EXPECT_EQ(leftpane::AreaText(true), L"Whole Stock");
    EXPECT_EQ(leftpane::AreaText(false), L"Geometry Only");
    EXPECT_EQ(leftpane::MaterialText("Aluminum", "6061"), L"Aluminum - 6061");
    EXPECT_EQ(leftpane::ToolpathRowText(L"Top Setup", L"Roughing"), L" [Top Setup]   Roughing");

    CJob job;
    EXPECT_EQ(leftpane::RegionCount(job), 0);
    // Boundary and exclusion regions are added together: 2 + 1 = 3.
    job.GetMachineBoundary().resize(2);
    job.GetMachineExclusion().resize(1);
    EXPECT_EQ(leftpane::RegionCount(job), 3);
}

// In x, 0 is left, 1 right and 2 the centre; in y, 0 is front, 1 back and 2 the centre; in z, 0 is
// bottom, 1 top and 2 the middle. The centre is the last code, not the one between the edges. Two
// edge codes name a corner, so x 1 with y 0 is SE. One code outside 0 to 2 turns the whole text
// into "Edit".
TEST(LeftPaneText, ProgramZeroNamesThePlanPositionAndTheHeight)
{
    struct Case
    {
        int x, y, z;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, L" (SW Corner, Bottom Z)"},
        {2, 0, 1, L" (Center Front, Top Z)"},
        {1, 0, 2, L" (SE Corner, Middle Z)"},
        {0, 2, 0, L" (Center Left, Bottom Z)"},
        {2, 2, 2, L" (Center XY, Middle Z)"},
        {1, 2, 1, L" (Center Right, Top Z)"},
        {0, 1, 1, L" (NW Corner, Top Z)"},
        {2, 1, 1, L" (Center Back, Top Z)"},
        {1, 1, 0, L" (NE Corner, Bottom Z)"},
        {3, 0, 0, L"Edit"},
        {0, 3, 0, L"Edit"},
        {0, 0, 3, L"Edit"},
        {3, 3, 3, L"Edit"},
        {-1, 0, 0, L"Edit"},
        {0, 7, 1, L"Edit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y << ", " << c.z);
        EXPECT_EQ(leftpane::ProgramZeroText(c.x, c.y, c.z), c.text);
    }
}

// The result is the row to insert before, so it can be one past the row that was hit. At y = 95
// row 4 has its middle at 90, the pointer is below it and the drop is 5. Over the dragged row
// itself the halves do not matter: y = 55 on row 2 gives 2 and not 3. A hit of -1 comes back as
// -1.
TEST(LeftPaneDrag, DropRowTakesTheRowAfterForTheLowerHalf)
{
    // Rows 20 pixels high from y = 0: row r spans [20 r, 20 r + 20), middle
    // 20 r + 10.
    struct Case
    {
        const char* name;
        int hit, y, dragged, drop;
    };
    const std::vector<Case> cases = {
        {"no row under the pointer", -1, 500, 2, -1},
        {"lower half of row 4", 4, 95, 2, 5},
        {"upper half of row 3", 3, 62, 2, 3},
        {"exactly the middle counts as upper", 3, 70, 2, 3},
        {"upper half of row 1 dragging upwards", 1, 25, 3, 1},
        {"lower half of the dragged row itself", 2, 55, 2, 2},
        {"upper half of the dragged row itself", 2, 41, 2, 2},
        {"lower half of the row above the dragged one", 1, 35, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leftpane::DropRow(c.hit, c.y, c.hit * 20, 20, c.dragged), c.drop);
    }
}

// LastToLast is the last row released on or just below itself, and it wins over Same when there is
// only one row. Move covers the remaining cases, even those that change nothing, such as row 2
// before row 3 or a drop of -1; MoveTargetIndex weeds these out.
TEST(LeftPaneDrag, ReleaseDecision)
{
    struct Case
    {
        const char* name;
        int dragged, drop, rows;
        DropAction action;
    };
    const std::vector<Case> cases = {
        {"last row over itself", 4, 4, 5, DropAction::LastToLast},
        {"last row below itself", 4, 5, 5, DropAction::LastToLast},
        {"last row where no row is", 4, -1, 5, DropAction::Move},
        {"other row over itself", 2, 2, 5, DropAction::Same},
        {"row before the next one", 2, 3, 5, DropAction::Move},
        {"row to the end", 2, 5, 5, DropAction::Move},
        {"row upwards", 3, 1, 5, DropAction::Move},
        {"the only row over itself", 0, 0, 1, DropAction::LastToLast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leftpane::ClassifyDrop(c.dragged, c.drop, c.rows), c.action);
    }
}

// index and count are relative to the setup, dragged and drop are rows of the whole list. The
// setup starts at dragged - index, and the drop is measured from there. For index 1, dragged 4 and
// drop 2 the setup starts at row 3, so the drop lands at -1, outside, and is refused. Accepted
// targets run from 0 to count, counted before the row is taken out; index and index + 1 would
// leave the order as it is and also give -1.
TEST(LeftPaneDrag, MoveTargetStaysInsideTheSetup)
{
    struct Case
    {
        const char* name;
        int index, dragged, drop, count, target;
    };
    const std::vector<Case> cases = {
        {"onto itself", 2, 2, 2, 5, -1},
        {"before the next row", 2, 2, 3, 5, -1},
        {"to the end of the setup", 2, 2, 5, 5, 5},
        {"upwards", 3, 3, 1, 5, 1},
        {"to the top", 3, 3, 0, 5, 0},
        {"no row under the pointer", 4, 4, -1, 5, -1},
        {"second setup row to its top", 0, 3, 3, 2, -1},
        {"second setup row up into the first setup", 1, 4, 2, 2, -1},
        {"first setup row past its end", 0, 0, 3, 2, -1},
        {"first setup row just after its end", 0, 0, 2, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(leftpane::MoveTargetIndex(c.index, c.dragged, c.drop, c.count), c.target);
    }
}

// A document whose job holds the named operations in its first setup; a flip
// job copies each into its bottom setup.
std::shared_ptr<CTolvaneDoc> DocWithOps(const std::vector<std::wstring>& names, bool flip)
{
    auto doc = std::make_shared<CTolvaneDoc>();
    const std::shared_ptr<CJob> job = doc->GetJob();
    job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 60, 25)));
    // Has to come before the loop, so that both setups exist when the operations are added and the
    // bottom one gets its copies.
    if (flip) job->MakeFlipSetups();
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::shared_ptr<CMachineOp> op;
        // Alternates two operation types, so the row helpers meet both in one list.
        if (i % 2 == 0)
            op = std::make_shared<tlOpRough>();
        else
            op = std::make_shared<tlOpFinish>();
        op->SetName(names[i]);
        // An ASSERT would not compile here: it returns without a value, and this function returns
        // the document.
        EXPECT_TRUE(job->AddMachineOp(op));
    }
    // Building the job counts as editing. Clearing the flag lets IsModified speak only for what a
    // test does afterwards.
    doc->ClearModified();
    return doc;
}

// Setup 0 is the top and 1 the bottom. The setup is used without a check, so ask for 1 only on a
// flip job.
std::vector<std::wstring> Names(const CTolvaneDoc& doc, unsigned setup)
{
    std::vector<std::wstring> names;
    for (const auto& op : doc.GetJob()->GetSetup(setup)->GetMachineOps()) names.push_back(op->GetName());
    return names;
}

// Rows are numbered through the setups without a gap. With two operations in each, rows 0 and 1
// belong to the top setup and 2 and 3 to the bottom one, so row 3 is setup 1, index 1.
TEST(LeftPaneRows, FlatRowsWalkSetupAfterSetup)
{
    const auto doc = DocWithOps({L"A", L"B"}, true);
    const std::shared_ptr<CJob> job = doc->GetJob();
    struct Case
    {
        int row;
        unsigned setup;
        int index;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {3, 1, 1}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(GetSetupForRow(doc.get(), c.row), job->GetSetup(c.setup));
        EXPECT_EQ(GetIndexInSetup(doc.get(), c.row), c.index);
        EXPECT_EQ(GetOpForRow(doc.get(), c.row), job->GetSetup(c.setup)->GetMachineOp(c.index));
    }
    // The bottom setup's rows are copies, not the top setup's objects.
    EXPECT_NE(GetOpForRow(doc.get(), 2), GetOpForRow(doc.get(), 0));
    // Four rows exist, so 4 is the first one past the end. Callers have to test for null or -1
    // before using the result.
    for (int row : {-1, 4, 100}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(GetOpForRow(doc.get(), row), nullptr);
        EXPECT_EQ(GetSetupForRow(doc.get(), row), nullptr);
        EXPECT_EQ(GetIndexInSetup(doc.get(), row), -1);
    }
    EXPECT_EQ(GetOpForRow(nullptr, 0), nullptr);
    EXPECT_EQ(GetIndexInSetup(nullptr, 0), -1);
}

// Dragged and drop are rows of the whole list. Moving row 2 to 5 puts C behind E and gives A, B,
// D, E, C. In the flip job row 2 is both the end of the top setup and the start of the bottom one;
// the dragged row's own setup decides, so row 0 goes to the end of the top and row 3 to the start
// of the bottom.
TEST(LeftPaneRows, MovesStayInTheirSetupAndMarkTheDocumentModified)
{
    struct Case
    {
        const char* name;
        bool flip;
        int dragged, drop;
        // The expected return value: true exactly in the rows where an order changes, false when
        // the list can stay as it is.
        bool rebuilt;
        std::vector<std::wstring> top;
        std::vector<std::wstring> bottom;
    };
    const std::vector<std::wstring> five = {L"A", L"B", L"C", L"D", L"E"};
    const std::vector<Case> cases = {
        {"row 2 to the end", false, 2, 5, true, {L"A", L"B", L"D", L"E", L"C"}, {}},
        {"row 2 before the next row", false, 2, 3, false, five, {}},
        {"row 3 up before row 1", false, 3, 1, true, {L"A", L"D", L"B", L"C", L"E"}, {}},
        {"row 4 to the top", false, 4, 0, true, {L"E", L"A", L"B", L"C", L"D"}, {}},
        {"no row under the pointer", false, 4, -1, false, five, {}},
        {"onto itself", false, 1, 1, false, five, {}},
        {"a row that does not exist", false, 7, 2, false, five, {}},
        {"top row into the bottom setup", true, 0, 3, false, {L"A", L"B"}, {L"A", L"B"}},
        {"top row just after its setup", true, 0, 2, true, {L"B", L"A"}, {L"A", L"B"}},
        {"bottom row up into the top setup", true, 3, 1, false, {L"A", L"B"}, {L"A", L"B"}},
        {"bottom row to its setup's top", true, 3, 2, true, {L"A", L"B"}, {L"B", L"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh document for each case, since a move would otherwise carry over into the next
        // one.
        const auto doc = c.flip ? DocWithOps({L"A", L"B"}, true) : DocWithOps(five, false);
        const std::vector<std::wstring> before = Names(*doc, 0);
        EXPECT_EQ(leftpane::MoveToolpath(doc.get(), c.dragged, c.drop), c.rebuilt);
        EXPECT_EQ(Names(*doc, 0), c.top);
        if (c.flip) {
            EXPECT_EQ(Names(*doc, 1), c.bottom);
        }
        // The names of setup 0 serve as the starting order for both setups, because the bottom one
        // begins as a copy of the top.
        const bool moved = Names(*doc, 0) != before || (c.flip && Names(*doc, 1) != before);
        // A changed order must reach the file: closing asks to save it.
        EXPECT_EQ(doc->IsModified(), moved);
    }
}

// The return value says whether the row exists, not whether its mark changed: setting a mark that
// is already set still returns true. The modified flag is what tells a real change apart.
TEST(LeftPaneRows, CheckMarksSwitchOperationsAndMarkTheDocumentModified)
{
    const auto doc = DocWithOps({L"A", L"B"}, false);
    const auto op = GetOpForRow(doc.get(), 1);
    ASSERT_TRUE(op->IsEnabled());

    EXPECT_TRUE(leftpane::SetToolpathEnabled(doc.get(), 1, true));
    EXPECT_FALSE(doc->IsModified()) << "an unchanged mark is no edit";

    EXPECT_TRUE(leftpane::SetToolpathEnabled(doc.get(), 1, false));
    EXPECT_FALSE(op->IsEnabled());
    // Only the addressed row may switch; its neighbour keeps its mark.
    EXPECT_TRUE(GetOpForRow(doc.get(), 0)->IsEnabled());
    EXPECT_TRUE(doc->IsModified());

    // Cleared so that the next step is judged by itself: switching the operation on again is an
    // edit too, although it restores the first state.
    doc->ClearModified();
    EXPECT_TRUE(leftpane::SetToolpathEnabled(doc.get(), 1, true));
    EXPECT_TRUE(op->IsEnabled());
    EXPECT_TRUE(doc->IsModified());

    doc->ClearModified();
    // With two operations the valid rows are 0 and 1. Rows 2 and -1 are refused and leave the
    // document unmodified.
    EXPECT_FALSE(leftpane::SetToolpathEnabled(doc.get(), 2, false));
    EXPECT_FALSE(leftpane::SetToolpathEnabled(doc.get(), -1, false));
    EXPECT_FALSE(doc->IsModified());
}

} // namespace

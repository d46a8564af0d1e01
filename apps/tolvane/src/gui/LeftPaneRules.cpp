/*
 * Turns document values into the side panel's link texts, maps rows of the flat toolpath list to
 * operations, and applies reorders and check marks to the document. A drag passes through in
 * steps: the pointer position becomes a drop row, the drop is classified, and a move becomes an
 * index within one setup. Row lookups share one walk over the job's setups, repeated on each call,
 * so no row mapping is kept that could go stale after a reorder.
 */
#include "gui/LeftPaneRules.h"

#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/str.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <fmt/format.h>

namespace leftpane {

using tlGUI::Translate;

std::wstring LengthText(double mm, bool isMM)
{
    return toWide(tlGUI::FormatLength(mm, isMM, 4) + (isMM ? " mm" : " in"));
}

std::wstring CountText(int count)
{
    if (count == 0) return Translate("Edit");
    return toWide(fmt::format("{} ", count)) + Translate("Defined");
}

// The Y mode picks the table row and the X mode the column: modes 1, 0, 1 give " (SE Corner, Top
// Z)".
std::wstring ProgramZeroText(int xMode, int yMode, int zMode)
{
    // Rows: Y minimum (front), middle, maximum (back); columns: X minimum,
    // maximum, middle, in the order of the modes.
    static const char* const kPlanNames[3][3] = {
        {"SW Corner", "SE Corner", "Center Front"},
        {"NW Corner", "NE Corner", "Center Back"},
        {"Center Left", "Center Right", "Center XY"},
    };
    static const char* const kHeightNames[3] = {"Bottom Z", "Top Z", "Middle Z"};
    const auto known = [](int mode) { return mode >= 0 && mode <= 2; };
    // Must come before the table lookups, since a mode outside 0 to 2 would index past the arrays.
    if (!known(xMode) || !known(yMode) || !known(zMode)) return Translate("Edit");
    return L" (" + Translate(kPlanNames[yMode][xMode]) + L", " + Translate(kHeightNames[zMode]) + L")";
}

std::wstring JobTypeText(int jobType)
{
    if (jobType == 0) return Translate("3-Axis");
    if (jobType == 1) return Translate("Flip Job");
    return Translate("Quick Flip Job");
}

std::wstring AreaText(bool wholeStock)
{
    return Translate(wholeStock ? "Whole Stock" : "Geometry Only");
}

std::wstring MaterialText(const std::string& group, const std::string& name)
{
    return toWide(group + " - " + name);
}

int RegionCount(const CJob& job)
{
    return static_cast<int>(job.GetMachineBoundary().size() + job.GetMachineExclusion().size());
}

std::wstring ToolpathRowText(const std::wstring& setupDescription, const std::wstring& opName)
{
    return L" [" + setupDescription + L"]   " + opName;
}

// For a row with top 40 and height 20 the middle is 50: y 50 on row 2 gives 2, y 51 gives 3. Over
// the dragged row both halves give the row itself, so a small wobble counts as no move.
int DropRow(int hitRow, int pointY, int rowTop, int rowHeight, int draggedRow)
{
    if (hitRow < 0) return -1;
    const int middle = rowTop + rowHeight / 2;
    if (pointY > middle && hitRow != draggedRow) return hitRow + 1;
    return hitRow;
}

DropAction ClassifyDrop(int draggedRow, int dropRow, int rowCount)
{
    // Tested first, so the last row dropped on itself gives LastToLast, not Same. With 5 rows, row
    // 4 dropped at 4 or 5 ends here.
    if (draggedRow >= rowCount - 1 && dropRow >= draggedRow) return DropAction::LastToLast;
    if (dropRow == draggedRow) return DropAction::Same;
    // A drop just before the next row (2 to 3) also arrives here; MoveToolpath turns it down
    // later.
    return DropAction::Move;
}

// The target is an insertion point counted with the operation still in its old place, which is why
// a shift of 1 changes nothing. Index 0 of 3, dragged from row 4 to row 7, gives 3, the end of the
// setup; row 8 gives 4 and is refused.
int MoveTargetIndex(int indexInSetup, int draggedRow, int dropRow, int opCount)
{
    const int shift = dropRow - draggedRow;
    if (shift == 0 || shift == 1 || indexInSetup < 0) return -1;
    const int target = indexInSetup + shift;
    if (target < 0 || target > opCount) return -1;
    return target;
}

} // namespace leftpane

namespace {

// A default-built value, with empty pointers and index -1, means that the row was not found.
struct RowPlace
{
    std::shared_ptr<cam_setup> setup;
    std::shared_ptr<CMachineOp> op;
    int indexInSetup = -1;
};

// With setups of 3 and 2 operations, row 4 fails 4 < 3, `first` becomes 3, and 4 < 5 yields index
// 1 of the second setup. Null and empty setups take up no rows.
RowPlace FindRow(const CTolvaneDoc* doc, int row)
{
    if (!doc || row < 0) return {};
    const std::shared_ptr<CJob> job = doc->GetJob();
    if (!job) return {};
    int first = 0;
    for (const std::shared_ptr<cam_setup>& setup : job->GetSetups()) {
        if (!setup) continue;
        const std::vector<std::shared_ptr<CMachineOp>> ops = setup->GetMachineOps();
        const int count = static_cast<int>(ops.size());
        if (row < first + count) return {setup, ops[row - first], row - first};
        first += count;
    }
    return {};
}

} // namespace

std::shared_ptr<CMachineOp> GetOpForRow(const CTolvaneDoc* doc, int row)
{
    return FindRow(doc, row).op;
}

std::shared_ptr<cam_setup> GetSetupForRow(const CTolvaneDoc* doc, int row)
{
    return FindRow(doc, row).setup;
}

int GetIndexInSetup(const CTolvaneDoc* doc, int row)
{
    return FindRow(doc, row).indexInSetup;
}

namespace leftpane {

bool MoveToolpath(CTolvaneDoc* doc, int draggedRow, int dropRow)
{
    const int shift = dropRow - draggedRow;
    if (shift == 0 || shift == 1) return false;
    const RowPlace place = FindRow(doc, draggedRow);
    // A setup is found only through a non-null document, so this check also covers the Commit call
    // below.
    if (!place.setup) return false;
    const int target = MoveTargetIndex(place.indexInSetup, draggedRow, dropRow,
                                       static_cast<int>(place.setup->GetMachineOpCount()));
    if (target < 0) return false;
    // Without the flag the reordered job would close without the save
    // question and the new order would be lost.
    if (place.setup->MoveMachineOp(place.indexInSetup, target)) doc->Commit(CTolvaneDoc::Stale::Nothing);
    return true;
}

bool SetToolpathEnabled(CTolvaneDoc* doc, int row, bool enabled)
{
    const std::shared_ptr<CMachineOp> op = GetOpForRow(doc, row);
    if (!op) return false;
    // Compared first so that setting a check mark to its present state does not mark the document
    // modified.
    if (op->IsEnabled() != enabled) {
        op->SetEnabled(enabled);
        doc->Commit(CTolvaneDoc::Stale::Nothing);
    }
    return true;
}

} // namespace leftpane

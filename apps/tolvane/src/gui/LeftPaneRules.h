#pragma once
/// The side panel's texts, its toolpath-list row mapping and its drag
/// arithmetic, as plain functions that need no window.
///
/// Units: lengths come in millimetres (the document's unit) and are shown in
/// the display unit (`isMM`: millimetres, else inches).
///
/// Row numbers: the toolpath list shows every operation of every setup of
/// the job, setup after setup, each in its setup's order; a row's number
/// counts from 0 over that flat sequence.
///
/// Thread rules: the text functions on the user-interface thread (the
/// translation lookup reads the toolkit's catalogues); the document
/// functions on the thread that owns the document (the user-interface
/// thread). Each walk copies the setup and operation lists under their
/// owners' mutexes; nothing here locks otherwise.

#include <memory>
#include <string>

class CJob;
class CMachineOp;
class CTolvaneDoc;
class cam_setup;

namespace leftpane {

// ---- value texts -----------------------------------------------------------

/// A length with four decimals and its unit, "12.7000 mm" or "0.5000 in";
/// '.' as the decimal mark and never a negative zero.
std::wstring LengthText(double mm, bool isMM);
/// "Edit" for 0, else the count, a blank and "Defined" (translated).
std::wstring CountText(int count);
/// " (XY name, Z name)" for the three program-zero modes (per axis 0
/// minimum, 1 maximum, 2 middle); "Edit" when either name is missing (a
/// mode 3, a point of the user's, or any other value).
std::wstring ProgramZeroText(int xMode, int yMode, int zMode);
/// "3-Axis", "Flip Job" or "Quick Flip Job" for job types 0, 1 and others.
std::wstring JobTypeText(int jobType);
/// "Whole Stock" or "Geometry Only".
std::wstring AreaText(bool wholeStock);
/// "group - name".
std::wstring MaterialText(const std::string& group, const std::string& name);
/// The machining-boundary plus keep-out outline count of `job`.
int RegionCount(const CJob& job);

// ---- toolpath list ---------------------------------------------------------

/// " [setup]   operation": the row text of an operation.
std::wstring ToolpathRowText(const std::wstring& setupDescription, const std::wstring& opName);

/// Where a dragged row lands: the row before which it is to be placed, from
/// the row under the pointer (`hitRow`, -1 for none), the pointer's y and
/// that row's top and height (all in the list's client pixels). The lower
/// half of a row gives the row after it, except over the dragged row
/// itself. -1 when no row is under the pointer.
int DropRow(int hitRow, int pointY, int rowTop, int rowHeight, int draggedRow);

/// What a release of a drag does.
enum class DropAction
{
    LastToLast, ///< the last row released over itself or below: nothing moves
    Same,       ///< released over itself: nothing moves
    Move        ///< ask the document to move the operation
};
/// The decision for a drag of `draggedRow` released at `dropRow` in a list
/// of `rowCount` rows.
DropAction ClassifyDrop(int draggedRow, int dropRow, int rowCount);

/// The index within its setup to which a dragged operation goes: its index
/// `indexInSetup` moved by `dropRow - draggedRow`. -1 when the move stays
/// put (a drop before itself or before the next row) or would leave the
/// setup (`opCount` operations: the end of the setup, index `opCount`, is
/// still inside).
int MoveTargetIndex(int indexInSetup, int draggedRow, int dropRow, int opCount);

} // namespace leftpane

/// The operation shown in `row`; empty for a row that does not exist.
std::shared_ptr<CMachineOp> GetOpForRow(const CTolvaneDoc* doc, int row);
/// The setup holding the operation of `row`; empty for a row that does not
/// exist.
std::shared_ptr<cam_setup> GetSetupForRow(const CTolvaneDoc* doc, int row);
/// The index of the operation of `row` within its setup; -1 for a row that
/// does not exist.
int GetIndexInSetup(const CTolvaneDoc* doc, int row);

namespace leftpane {

/// Moves the operation of `draggedRow` within its setup to the place of
/// `dropRow` (see `MoveTargetIndex`). True when the list must be rebuilt
/// (the target lay inside the setup, whatever the setup answered). A move
/// that changed the order marks the document modified, so that closing asks
/// to save it.
bool MoveToolpath(CTolvaneDoc* doc, int draggedRow, int dropRow);

/// Copies a row's check mark into its operation's enabled flag. False when
/// the row has no operation. A changed flag marks the document modified.
bool SetToolpathEnabled(CTolvaneDoc* doc, int row, bool enabled);

} // namespace leftpane

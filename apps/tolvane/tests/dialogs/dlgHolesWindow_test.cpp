// The hole list on screen: rows, colours and the count when shown, double
// click, the context menu by state and its actions, OK and Cancel of a
// dialog that runs without a modal loop.
#include "dialogs/dlgHoles.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <memory>
#include <vector>

namespace {

// Drives a dlgHoles window by sending it list events and menu commands directly, then reads back
// the list, the hole flags, the count label and the return code. The fixture gives each test a new
// dialog with four holes. ShowModal has to come first because it fills the list, and it returns at
// once, so the test goes on while the window is visible. Commands for one row or one diameter need
// PrepareContextMenu before them, since it records the row and diameter they act on.
hole Hole(double x, double y, double diameter, int type, double zmin)
{
    // The enabled flag keeps its default, which the tests count on being true: four untouched
    // holes must yield a menu with only the disable items.
    hole h;
    h.p = Point2d(x, y);
    h.diameter = diameter;
    h.type = type;
    h.zmin = zmin;
    // Equal to the topZ set in SetUp, so the depth shown is 20 minus zmin: a zmin of 0 gives
    // "20.000".
    h.zmax = 20.0;
    return h;
}

class HoleListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog =
            std::make_unique<dlgHoles>(nullptr, 10191, "Hole Locations", wxDefaultPosition, wxSize(400, 300),
                                       wxCAPTION | wxSYSTEM_MENU | wxSTAY_ON_TOP | wxTAB_TRAVERSAL);
        dialog->topZ = 20.0;
        // The diameters are chosen for the tolerance test: 6.0 and 6.004 belong together at 0.005,
        // while 5.99 is 0.01 away from 6.0. The types 2, 1, 0 and 3 cover each type text once.
        dialog->holes = {Hole(10, 5, 6.0, 2, 0.0), Hole(-3, 4, 6.004, 1, 12.0), Hole(0, 0, 8.0, 0, 15.0),
                         Hole(7, 7, 5.99, 3, 10.0)};
    }
    // A wxWidgets top-level window is deleted through Destroy, which may put the deletion off
    // until pending events are done. The pointer has to be released first, or unique_ptr would
    // delete the window a second time.
    void TearDown() override { dialog.release()->Destroy(); }

    // ProcessEvent runs the handler before it returns, so the result can be checked on the next
    // line. Only the event is sent; the control itself does not select the row.
    void SendList(wxEventType type, long row)
    {
        wxListEvent event(type, 10192);
        event.SetEventObject(dialog->listCtrl);
        // The handler learns the row from this index, as no mouse position is involved.
        event.m_itemIndex = row;
        dialog->listCtrl->GetEventHandler()->ProcessEvent(event);
    }
    // The command goes straight to the dialog. Opening the real popup menu would block until
    // somebody chose an item.
    void SendMenu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(dialog.get());
        dialog->GetEventHandler()->ProcessEvent(event);
    }
    wxString Cell(long row, int column) const { return dialog->listCtrl->GetItemText(row, column); }
    std::vector<bool> Enabled() const
    {
        std::vector<bool> out;
        for (const hole& h : dialog->holes) out.push_back(h.enabled);
        return out;
    }
    // Every row's mark, colour and flag agree.
    void ExpectRowsShowTheFlags() const
    {
        // Rows come from the control, so the list must have been filled by ShowModal; on an empty
        // list this loop checks nothing.
        for (long row = 0; row < dialog->listCtrl->GetItemCount(); ++row) {
            SCOPED_TRACE(row);
            const bool on = dialog->holes[static_cast<std::size_t>(row)].enabled;
            EXPECT_EQ(Cell(row, 0), on ? "X" : "");
            EXPECT_EQ(dialog->listCtrl->GetItemBackgroundColour(row),
                      on ? kHoleEnabledColour : kHoleDisabledColour);
        }
    }
    // Keeps the order of the menu, so comparisons cover the sequence of the items too. It reads
    // the menu last built by PrepareContextMenu.
    std::vector<int> MenuIds() const
    {
        std::vector<int> ids;
        for (const wxMenuItem* item : dialog->popupMenu->GetMenuItems()) ids.push_back(item->GetId());
        return ids;
    }

    std::unique_ptr<dlgHoles> dialog;
};

TEST_F(HoleListWindowTest, RegisteredWithItsEventTable)
{
    tl::test::ExpectCreatableByName("dlgHoles");
    // 10192 is the list's id, the same one SendList puts into its events.
    tl::test::ExpectEventTable(*dialog, {{wxEVT_LIST_ITEM_SELECTED, 10192},
                                         {wxEVT_LIST_ITEM_ACTIVATED, 10192},
                                         {wxEVT_LIST_ITEM_RIGHT_CLICK, 10192},
                                         {wxEVT_BUTTON, wxID_OK},
                                         {wxEVT_MENU, 20518},
                                         {wxEVT_MENU, 20517},
                                         {wxEVT_MENU, 20516},
                                         {wxEVT_MENU, 20515},
                                         {wxEVT_MENU, 20520},
                                         {wxEVT_MENU, 20519}});
}

TEST_F(HoleListWindowTest, ShowingFillsTheRowsWithoutAModalLoop)
{
    // A leftover selection, to prove that ShowModal resets it to -1.
    dialog->selectedRow = 2;
    dialog->holes[1].enabled = false; // a caller's flag is shown as given
    // Returns without waiting for an answer, so the result only tells that showing worked; the
    // user's answer is read later from GetReturnCode.
    EXPECT_NE(dialog->ShowModal(), 0);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsModal());
    EXPECT_EQ(dialog->selectedRow, -1);
    // Both names must refer to the same storage, so that a write through one is seen through the
    // other.
    EXPECT_EQ(&dialog->selectedHole, &dialog->selectedRow);

    wxListCtrl& list = *dialog->listCtrl;
    ASSERT_EQ(list.GetColumnCount(), 5);
    const char* headings[] = {"Enabled", "Diameter", "Location (X,Y)", "Depth", "Type"};
    for (int c = 0; c < 5; ++c) {
        wxListItem column;
        list.GetColumn(c, column);
        EXPECT_EQ(column.GetText(), headings[c]);
    }
    ASSERT_EQ(list.GetItemCount(), 4);
    EXPECT_EQ(Cell(0, 0), "X");
    // Hole 1 is disabled, yet its mark is "X" until the row is changed; at first only the colour
    // and the count tell its state. ExpectRowsShowTheFlags would therefore fail at this point.
    EXPECT_EQ(Cell(1, 0), "X") << "every row starts with the mark";
    EXPECT_EQ(Cell(0, 1), "6.000");
    EXPECT_EQ(Cell(0, 2), "10.000  , 5.000");
    EXPECT_EQ(Cell(0, 3), "20.000");
    EXPECT_EQ(Cell(0, 4), "Thru");
    EXPECT_EQ(Cell(1, 4), "Blind");
    EXPECT_EQ(Cell(2, 4), "ERROR");
    EXPECT_EQ(Cell(3, 4), "Countersink");
    // Each item carries its own row number as data, equal to the index into holes.
    for (long row = 0; row < 4; ++row) EXPECT_EQ(list.GetItemData(row), static_cast<wxUIntPtr>(row));
    EXPECT_EQ(list.GetItemBackgroundColour(0), kHoleEnabledColour);
    EXPECT_EQ(list.GetItemBackgroundColour(1), kHoleDisabledColour);
    // The count comes from the flags, not from the marks: four rows show "X" but three holes are
    // enabled.
    EXPECT_EQ(dialog->countLabel->GetLabel(), "3 of 4 Holes Selected");

    // Shown again, the list is built anew, not appended to.
    dialog->Hide();
    // Without clearing first, a second showing would leave ten columns and eight rows.
    dialog->ShowModal();
    EXPECT_EQ(list.GetColumnCount(), 5);
    EXPECT_EQ(list.GetItemCount(), 4);
}

TEST_F(HoleListWindowTest, InchesAndAnEmptyList)
{
    dialog->displayMM = false;
    // With topZ at 20 the depth is 20 - 7.3 = 12.7 mm, which is 0.500 in.
    dialog->holes = {Hole(25.4, -50.8, 25.4, 2, 7.3)};
    dialog->ShowModal();
    EXPECT_EQ(Cell(0, 1), "1.000");
    EXPECT_EQ(Cell(0, 2), "1.000  , -2.000");
    EXPECT_EQ(Cell(0, 3), "0.500");

    dialog->Hide();
    // The label must be rewritten for an empty list as well, or it would keep the text of the
    // previous showing.
    dialog->holes.clear();
    dialog->ShowModal();
    EXPECT_EQ(dialog->listCtrl->GetItemCount(), 0);
    EXPECT_EQ(dialog->countLabel->GetLabel(), "0 of 0 Holes Selected");
}

TEST_F(HoleListWindowTest, DoubleClickTogglesTheRow)
{
    dialog->ShowModal();
    SendList(wxEVT_LIST_ITEM_SELECTED, 1);
    EXPECT_EQ(dialog->selectedRow, 1);
    EXPECT_TRUE(dialog->changed);
    // Selecting the row has already set the flag, so it is cleared here to prove that the double
    // click sets it by itself.
    dialog->changed = false;

    // After the toggle the row's diameter stays recorded, but the selection is dropped in the
    // dialog's field and in the control.
    SendList(wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, true, true}));
    ExpectRowsShowTheFlags();
    EXPECT_EQ(dialog->countLabel->GetLabel(), "3 of 4 Holes Selected");
    EXPECT_DOUBLE_EQ(dialog->rowDiameter, 6.004);
    EXPECT_EQ(dialog->selectedRow, -1);
    EXPECT_TRUE(dialog->changed);
    EXPECT_EQ(dialog->listCtrl->GetSelectedItemCount(), 0);

    SendList(wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_EQ(Enabled(), (std::vector<bool>(4, true)));
    ExpectRowsShowTheFlags();
    EXPECT_EQ(dialog->countLabel->GetLabel(), "4 of 4 Holes Selected");
}

TEST_F(HoleListWindowTest, ContextMenuItemsByState)
{
    dialog->ShowModal();
    // Builds the menu without popping it up and records row 2 with its diameter of 8.0. With every
    // hole enabled, only the disable items are offered.
    dialog->PrepareContextMenu(2);
    EXPECT_EQ(MenuIds(), (std::vector<int>{kHoleMenuDisableAll, kHoleMenuDisableDiameter, kHoleMenuDisable}));
    EXPECT_EQ(dialog->selectedRow, 2);
    EXPECT_DOUBLE_EQ(dialog->rowDiameter, 8.0);
    EXPECT_TRUE(dialog->changed);

    // Acting on all holes also resets selectedRow to -1, so a later command for a single row needs
    // a new PrepareContextMenu.
    SendMenu(kHoleMenuDisableAll);
    EXPECT_EQ(Enabled(), (std::vector<bool>(4, false)));
    ExpectRowsShowTheFlags();
    EXPECT_EQ(dialog->countLabel->GetLabel(), "0 of 4 Holes Selected");
    EXPECT_EQ(dialog->selectedRow, -1);
    dialog->PrepareContextMenu(0);
    EXPECT_EQ(MenuIds(), (std::vector<int>{kHoleMenuEnableAll, kHoleMenuEnableDiameter, kHoleMenuEnable}));
    const std::vector<wxMenuItem*> items(dialog->popupMenu->GetMenuItems().begin(),
                                         dialog->popupMenu->GetMenuItems().end());
    EXPECT_EQ(items[0]->GetItemLabelText(), "Enable All");

    // One row enabled: the menu offers everything, whichever row was clicked.
    SendMenu(kHoleMenuEnable);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, false}));
    dialog->PrepareContextMenu(3);
    EXPECT_EQ(MenuIds().size(), 6u);
    // Acts on row 3, the row prepared last; row 0 keeps its flag from the step before.
    SendMenu(kHoleMenuEnable);
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, false, false, true}));
    dialog->PrepareContextMenu(0);
    SendMenu(kHoleMenuDisable);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true}));
    // Needs no prepared row, as it sets every flag whatever was clicked.
    SendMenu(kHoleMenuEnableAll);
    EXPECT_EQ(Enabled(), (std::vector<bool>(4, true)));
    ExpectRowsShowTheFlags();
}

TEST_F(HoleListWindowTest, ThisDiameterActsOnHolesWithinTheTolerance)
{
    dialog->diameterTolerance = 0.005;
    dialog->ShowModal();
    // 6.004 lies within 0.005 of 6.0; 5.99 does not; 8.0 is another size.
    dialog->PrepareContextMenu(0);
    SendMenu(kHoleMenuDisableDiameter);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true}));
    ExpectRowsShowTheFlags();
    EXPECT_EQ(dialog->countLabel->GetLabel(), "2 of 4 Holes Selected");

    // Starts from all disabled, so the flags left on afterwards are exactly those the diameter
    // command set. For 5.99 that is row 3 alone, since 6.0 is 0.01 away and 6.004 is 0.014 away.
    SendMenu(kHoleMenuDisableAll);
    dialog->PrepareContextMenu(3);
    SendMenu(kHoleMenuEnableDiameter);
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true}));
}

TEST_F(HoleListWindowTest, OkSetsTheCodeCancelOnlyHides)
{
    dialog->ShowModal();
    tl::test::Click(*dialog, wxID_CANCEL);
    EXPECT_FALSE(dialog->IsShown());
    // A caller must compare with wxID_OK, because a hidden dialog alone does not tell OK from
    // Cancel.
    EXPECT_NE(dialog->GetReturnCode(), wxID_OK);

    dialog->ShowModal();
    tl::test::Click(*dialog, wxID_OK);
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(dialog->GetReturnCode(), wxID_OK);

    // Showing again starts without the old answer.
    dialog->ShowModal();
    EXPECT_NE(dialog->GetReturnCode(), wxID_OK);
    // Closing the window counts as Cancel: it hides the dialog and leaves the code different from
    // wxID_OK. The object stays alive for TearDown to destroy.
    dialog->Close();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_NE(dialog->GetReturnCode(), wxID_OK);
}

TEST_F(HoleListWindowTest, Screenshot)
{
    dialog->ShowModal();
    // Disables one row so that the picture contains both row colours.
    SendList(wxEVT_LIST_ITEM_ACTIVATED, 1);
    EXPECT_FALSE(tl::test::SaveDialogScreenshot(*dialog, "dlgHoles").empty());
}

} // namespace

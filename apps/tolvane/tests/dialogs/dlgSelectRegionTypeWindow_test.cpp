// The machining-region dialog on screen: its registration and event table,
// the code each button ends it with, the owner's "Clear All", and a row's
// deletion through its pop-up menu.
#include "dialogs/dlgSelectRegionType.h"

#include "dialogs/dialog_registration.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/listbox.h>
#include <wx/menu.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tl::test;
using Dlg = dlgSelectRegionType;

// Chooses "Delete" from every row menu instead of waiting for a person.
class ChoosingRegionDialog : public dlgSelectRegionType
{
public:
    using dlgSelectRegionType::dlgSelectRegionType;
    // Gets one entry per menu opened, so its size also shows whether a right click opened a menu
    // at all.
    std::vector<wxString> menusShown;

protected:
    // Replaces the step that would show the menu and block until someone picks an item.
    void PopupRowMenu(wxMenu& menu, const wxPoint&) override
    {
        wxMenuItem* item = menu.FindItem(Dlg::ID_MENU_DELETE);
        // A menu without the item leaves a marker text, which fails the comparison later instead
        // of dereferencing null here.
        menusShown.push_back(item ? item->GetItemLabelText() : wxString("<no Delete item>"));
        menu.SendEvent(Dlg::ID_MENU_DELETE);
    }
};

// A right button press in the list at `y` (list coordinates).
void RightClickList(Dlg& dialog, int y)
{
    wxMouseEvent press(wxEVT_RIGHT_DOWN);
    press.SetPosition(wxPoint(10, y));
    press.SetEventObject(dialog.m_listRegions);
    // The handler is called directly, so no native mouse handling of the list takes part.
    dialog.OnListRightDown(press);
}

// The middle of `row` in list coordinates, found by hit testing.
std::optional<int> RowY(wxListBox& list, int row)
{
    std::vector<int> ys;
    for (int y = 0; y < list.GetClientSize().y; ++y)
        if (list.HitTest(wxPoint(10, y)) == row) ys.push_back(y);
    // Happens while the row is not laid out or lies outside the visible area, which is why the
    // caller can poll with this function.
    if (ys.empty()) return std::nullopt;
    return ys[ys.size() / 2];
}

TEST(RegionTypeWindow, IsCreatableByNameWithTheButtonsInItsEventTable)
{
    ExpectCreatableByName("dlgSelectRegionType");
    Dlg dialog(nullptr);
    // The ids are written as numbers, so renumbering a constant in the dialog shows up here.
    ExpectEventTable(dialog, {{wxEVT_CLOSE_WINDOW, wxID_ANY},
                              {wxEVT_BUTTON, 10152},
                              {wxEVT_BUTTON, 10153},
                              {wxEVT_BUTTON, 10154},
                              {wxEVT_BUTTON, 10155},
                              {wxEVT_BUTTON, 10000},
                              {wxEVT_BUTTON, 10001},
                              {wxEVT_BUTTON, 10002},
                              {wxEVT_BUTTON, 10003},
                              {wxEVT_LISTBOX, 10004},
                              {wxEVT_BUTTON, 10163},
                              {wxEVT_BUTTON, 10164}});
}

TEST(RegionTypeWindow, EachButtonEndsTheDialogWithItsShapesCode)
{
    struct Case
    {
        const char* name;
        int id;
        // A keep-out shape has the code of its plain shape plus 5: circle 3 becomes 8. The value 0
        // means that no shape was chosen.
        int code;
        // Null for the Done button, which skips the tooltip and picture checks.
        const char* tooltip;
    };
    const std::vector<Case> cases = {
        {"rectangle from centre", 10152, 1, "Rectangle (Center, Corner)"},
        {"rectangle from corners", 10153, 2, "Rectangle (Corner, Corner)"},
        {"circle", 10154, 3, "Circle (Center, Corner)"},
        {"polygon", 10155, 4, "Polygon"},
        {"keep-out rectangle from centre", 10000, 6, "Exclude Rectangle (Center, Corner)"},
        {"keep-out rectangle from corners", 10001, 7, "Exclude Rectangle (Corner, Corner)"},
        {"keep-out circle", 10002, 8, "Exclude Circle (Center, Corner)"},
        {"keep-out polygon", 10003, 9, "Exclude Polygon"},
        {"done", 10164, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dlg dialog(nullptr);
        wxWindow* button = dialog.FindWindow(c.id);
        ASSERT_NE(button, nullptr);
        if (c.tooltip) {
            EXPECT_EQ(button->GetToolTipText(), c.tooltip);
            auto* picture = dynamic_cast<wxBitmapButton*>(button);
            ASSERT_NE(picture, nullptr);
            EXPECT_TRUE(picture->GetBitmap().IsOk()) << "the button shows its picture";
        }
        // Queued before ShowModal, because that call blocks; the click runs once the modal loop
        // handles pending events. The dialog is captured by reference and outlives the call.
        dialog.CallAfter([&dialog, id = c.id] { Click(dialog, id); });
        EXPECT_EQ(dialog.ShowModal(), c.code);
    }
    Dlg dialog(nullptr);
    // Passing the dialog as parent limits the search to its own children.
    EXPECT_EQ(wxWindow::FindWindowByName("BTN_CENTER_RECT", &dialog)->GetId(), 10152);
    EXPECT_EQ(wxWindow::FindWindowByName("BTN_EXCLUDE_CENTER_RECT", &dialog)->GetId(), 10000);
    dialog.CallAfter([&dialog] { dialog.Close(); });
    EXPECT_EQ(dialog.ShowModal(), 0) << "the close box ends it like Done";
}

TEST(RegionTypeWindow, TheOwnersClearAllKeepsTheDialogOpen)
{
    Dlg dialog(nullptr);
    dialog.m_listRegions->Append(std::vector<wxString>{"Region 1", "Exclude 1"});
    // The button's own handler runs before the event could travel up to the dialog, and as it does
    // not call Skip the event ends there.
    dialog.m_btnClearAll->Bind(wxEVT_BUTTON, [&dialog](wxCommandEvent&) { dialog.m_listRegions->Clear(); });
    dialog.CallAfter([&dialog] {
        Click(dialog, Dlg::ID_CLEAR_ALL);
        EXPECT_TRUE(dialog.IsModal());
        EXPECT_EQ(dialog.m_listRegions->GetCount(), 0u);
        // Also ends the modal loop; without a click that closes the dialog, ShowModal would not
        // return.
        Click(dialog, Dlg::ID_CIRCLE);
    });
    EXPECT_EQ(dialog.ShowModal(), 3) << "the buttons still work afterwards";
}

TEST(RegionTypeWindow, DeleteFromARowsMenuPostsTheRowToTheOwner)
{
    ChoosingRegionDialog dialog(nullptr);
    dialog.m_listRegions->Append(std::vector<wxString>{"Region 1", "Region 2", "Exclude 1"});
    std::vector<int> deleted;
    // The owner learns the row from the event's integer, and the id is 0.
    dialog.Bind(EVT_DELETE_REGION, [&deleted](wxCommandEvent& event) {
        EXPECT_EQ(event.GetId(), 0);
        deleted.push_back(event.GetInt());
    });
    // Shown without a modal loop, so the test decides itself when queued events are delivered.
    dialog.Show();
    // The rows can be hit once the toolkit has laid the shown list out.
    ASSERT_TRUE(YieldUntil([&dialog] { return RowY(*dialog.m_listRegions, 2).has_value(); }))
        << "the third row is on screen";
    SaveScreenshot(dialog, "dlgSelectRegionType");

    const std::optional<int> third = RowY(*dialog.m_listRegions, 2);
    ASSERT_TRUE(third.has_value()) << "the third row is on screen";
    RightClickList(dialog, *third);
    EXPECT_EQ(dialog.menusShown, std::vector<wxString>{"Delete"});
    EXPECT_TRUE(deleted.empty()) << "queued, not sent: handled after the menu has closed";
    // Delivers the queued deletion by hand; the check before it holds only because no events are
    // processed in between.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(deleted, std::vector<int>{2});
    EXPECT_EQ(dialog.m_listRegions->GetSelection(), wxNOT_FOUND) << "the selection is left alone";

    // Two pixels above the lower edge, expected to be blank with only three rows; the next check
    // makes sure of it, since a hit on a row would open a menu.
    const int below = dialog.m_listRegions->GetClientSize().y - 2;
    ASSERT_EQ(dialog.m_listRegions->HitTest(wxPoint(10, below)), wxNOT_FOUND);
    RightClickList(dialog, below);
    wxTheApp->ProcessPendingEvents();
    // The one entry is from the first right click.
    EXPECT_EQ(dialog.menusShown.size(), 1u) << "no menu below the last row";
    EXPECT_EQ(deleted.size(), 1u);
    dialog.Hide();
}

} // namespace

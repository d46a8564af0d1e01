// The side panel as a window: its values and toolpath list filled from the
// controller's document in both units, check marks and drag reordering sent
// through the list's own events, value links running their commands, and a
// screenshot of each unit for a person to look at.
#include "gui/LeftPane.h"

#include "controller/CAMCommand.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/command_recorders.h"
#include "app/temp_user_data.h"
#include "dialogs/dialog_registration.h"
#include "gui/DialogAnswerer.h"

#include "camlib/ops/tlOpFinish.h"
#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace ids = leftpane_ids;

class LeftPaneWindowTest : public tl::test::TempUserDataTest
{
protected:
    void SetUp() override
    {
        TempUserDataTest::SetUp();
        m_doc = GetController()->GetDoc();
        m_doc->SetJob(CJob::Create());
        m_job = m_doc->GetJob();
        m_job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(100, 60, 25)));
        // A new stock sets the depth to its height; the panel must show a depth
        // of its own.
        m_job->SetMaxDepth(12.7);
        ASSERT_TRUE(m_job->SetProgramZeroModes(2, 1, 1));
        m_job->GetMachineBoundary().resize(2);
        m_job->GetMachineExclusion().resize(1);
        m_rough = std::make_shared<tlOpRough>();
        m_rough->SetName(L"Roughing");
        m_finish = std::make_shared<tlOpFinish>();
        m_finish->SetName(L"Finishing");
        ASSERT_TRUE(m_job->AddMachineOp(m_rough));
        ASSERT_TRUE(m_job->AddMachineOp(m_finish));
        m_doc->ClearModified();

        m_frame = new wxFrame(nullptr, wxID_ANY, "Side panel", wxPoint(0, 0), wxSize(320, 900));
        m_pane =
            new LeftPane(m_frame, 10000, "Left Pane", wxDefaultPosition, wxSize(300, 500), wxTAB_TRAVERSAL);
        m_pane->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++m_paints;
            event.Skip();
        });
        m_frame->Show();
        ASSERT_TRUE(tl::test::YieldUntil([this] { return m_pane->IsShownOnScreen() && m_paints > 0; }))
            << "the side panel was never shown and painted";
    }

    void TearDown() override
    {
        wxFrame* frame = m_frame;
        frame->Destroy();
        // Idle time is when a destroyed window is really deleted.
        EXPECT_TRUE(tl::test::YieldUntil([frame] { return !wxPendingDelete.Member(frame); }))
            << "the side panel's window was never deleted";
        m_doc->SetJob(CJob::Create());
        m_doc->ClearModified();
        ::SetDisplayMM(*GetPreferences(), true);
        TempUserDataTest::TearDown();
    }

    void Refresh(bool mm)
    {
        const int paints = m_paints;
        ::SetDisplayMM(*GetPreferences(), mm);
        m_pane->UpdateFromDoc(m_doc);
        m_pane->UpdateToolpathList(m_doc);
        // Laid out at once; the toolkit paints it in its own time.
        ASSERT_TRUE(tl::test::YieldUntil([this, paints] { return m_paints > paints; }))
            << "the side panel was never painted after its update";
    }

    wxHyperlinkCtrl* Link(int id) const { return wxDynamicCast(m_pane->FindWindow(id), wxHyperlinkCtrl); }
    wxString LinkText(int id) const { return Link(id)->GetLabelText(); }

    std::vector<wxString> Rows() const
    {
        std::vector<wxString> rows;
        wxListCtrl* list = m_pane->GetToolpathList();
        for (long i = 0; i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i));
        return rows;
    }

    void SendListEvent(wxEventType type, long row)
    {
        wxListCtrl* list = m_pane->GetToolpathList();
        wxListEvent event(type, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = row;
        list->GetEventHandler()->ProcessEvent(event);
    }

    // A left-button release a quarter of a row height above the bottom of
    // `row`, sent to the window that receives the list's mouse events.
    void ReleaseOverLowerHalf(long row)
    {
        wxListCtrl* list = m_pane->GetToolpathList();
        wxRect rect;
        ASSERT_TRUE(list->GetItemRect(row, rect));
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(rect.x + 10, rect.y + rect.height * 3 / 4));
        wxWindow* rows = list->GetTargetWindow() ? list->GetTargetWindow() : list;
        up.SetEventObject(rows);
        rows->GetEventHandler()->ProcessEvent(up);
    }

    // What the panel shows after the last Refresh, which waited for it to
    // be painted.
    void SaveScreenshot(const std::string& name)
    {
        const wxSize size = m_frame->GetSize();
        wxBitmap shot(size);
        {
            wxMemoryDC memory(shot);
            wxWindowDC window(m_frame);
            memory.Blit(0, 0, size.x, size.y, &window, 0, 0);
        }
        const std::filesystem::path dir = TEST_ARTIFACT_DIR;
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot.ConvertToImage().SaveFile((dir / (name + ".png")).string(), wxBITMAP_TYPE_PNG));
    }

    CTolvaneDoc* m_doc = nullptr;
    std::shared_ptr<CJob> m_job;
    std::shared_ptr<CMachineOp> m_rough;
    std::shared_ptr<CMachineOp> m_finish;
    wxFrame* m_frame = nullptr;
    LeftPane* m_pane = nullptr;
    int m_paints = 0;
};

TEST_F(LeftPaneWindowTest, StartsWithPlaceholderLinksAndAnEmptyList)
{
    for (int id : {ids::kRotateScale, ids::kMaterial, ids::kStock, ids::kProgramZero, ids::kMaxDepth,
                   ids::kRegions, ids::kSupports, ids::kJobType, ids::kTolerance, ids::kArea, ids::kMargin}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Link(id), nullptr);
        EXPECT_EQ(LinkText(id), "Label");
        EXPECT_EQ(Link(id)->GetURL(), "");
        // The toolkit offers a link's address as its tip; without a tip of
        // its own, hovering shows an empty box.
        EXPECT_FALSE(Link(id)->GetToolTipText().empty());
    }
    EXPECT_EQ(m_pane->GetToolpathList()->GetItemCount(), 0);
    EXPECT_EQ(m_pane->GetDragIndex(), -1);

    // Creatable by name as a panel, with every handler bound at run time.
    const wxClassInfo* info = wxClassInfo::FindClass("LeftPane");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsKindOf(wxCLASSINFO(wxPanel)));
    wxObject* object = info->CreateObject();
    ASSERT_NE(dynamic_cast<LeftPane*>(object), nullptr);
    EXPECT_EQ(dynamic_cast<LeftPane*>(object)->GetToolpathList(), nullptr) << "no window before Create";
    delete object;
    EXPECT_TRUE(tl::test::OwnEventEntries(*m_pane).empty());
}

TEST_F(LeftPaneWindowTest, ShowsTheDocumentsValuesInBothUnits)
{
    const Material material = m_doc->GetMaterial();
    struct Case
    {
        const char* name;
        bool mm;
        const char* depth;
        const char* tolerance;
        const char* margin;
    };
    for (const Case& c : {Case{"millimetres", true, "12.7000 mm", "0.0250 mm", "8.0000 mm"},
                          Case{"inches", false, "0.5000 in", "0.0010 in", "0.3150 in"}}) {
        SCOPED_TRACE(c.name);
        Refresh(c.mm);
        EXPECT_EQ(LinkText(ids::kRotateScale), "Edit");
        EXPECT_EQ(LinkText(ids::kMaterial), wxString::FromUTF8(material.group + " - " + material.name));
        EXPECT_EQ(LinkText(ids::kStock), "Edit");
        EXPECT_EQ(LinkText(ids::kProgramZero), " (Center Back, Top Z)");
        EXPECT_EQ(LinkText(ids::kMaxDepth), c.depth);
        EXPECT_EQ(LinkText(ids::kRegions), "3 Defined");
        EXPECT_EQ(LinkText(ids::kSupports), "Edit");
        EXPECT_EQ(LinkText(ids::kJobType), "3-Axis");
        EXPECT_EQ(LinkText(ids::kTolerance), c.tolerance);
        EXPECT_EQ(LinkText(ids::kArea), "Geometry Only");
        EXPECT_EQ(LinkText(ids::kMargin), c.margin);
        EXPECT_TRUE(Link(ids::kSupports)->IsShown());
        EXPECT_TRUE(Link(ids::kJobType)->IsShown());
        EXPECT_TRUE(Link(ids::kMargin)->IsShown());

        EXPECT_EQ(Rows(), (std::vector<wxString>{" [Top Setup]   Roughing", " [Top Setup]   Finishing"}));
        EXPECT_TRUE(m_pane->GetToolpathList()->IsItemChecked(0));
        EXPECT_TRUE(m_pane->GetToolpathList()->IsItemChecked(1));
        EXPECT_TRUE(m_pane->GetCalculateButton()->IsShown());
        EXPECT_TRUE(m_pane->GetClearAllButton()->IsShown());
        EXPECT_EQ(m_pane->GetCalculateButton()->GetLabelText(), "Calculate Toolpaths");
        SaveScreenshot(std::string("left_pane_") + (c.mm ? "mm" : "in"));
    }

    // The whole stock hides the margin row; its text is still rewritten.
    m_job->SetWholeStock(true);
    Refresh(true);
    EXPECT_EQ(LinkText(ids::kArea), "Whole Stock");
    EXPECT_FALSE(Link(ids::kMargin)->IsShown());
    EXPECT_EQ(LinkText(ids::kMargin), "0.0000 mm");

    // With no operation the buttons go; nothing is left of the old rows.
    m_job->ClearMachineOps();
    Refresh(true);
    EXPECT_TRUE(Rows().empty());
    EXPECT_FALSE(m_pane->GetCalculateButton()->IsShown());
    EXPECT_FALSE(m_pane->GetClearAllButton()->IsShown());
}

TEST_F(LeftPaneWindowTest, CheckMarksAndReorderingAreChangesToSave)
{
    Refresh(true);
    wxListCtrl* list = m_pane->GetToolpathList();

    list->CheckItem(0, false);
    SendListEvent(wxEVT_LIST_ITEM_UNCHECKED, 0);
    EXPECT_FALSE(m_rough->IsEnabled());
    EXPECT_TRUE(m_finish->IsEnabled());
    EXPECT_TRUE(m_doc->IsModified()) << "closing would not ask and the check mark would be lost";

    m_doc->ClearModified();
    SendListEvent(wxEVT_LIST_BEGIN_DRAG, 0);
    EXPECT_EQ(m_pane->GetDragIndex(), 0);
    ReleaseOverLowerHalf(1);
    EXPECT_EQ(m_pane->GetDragIndex(), -1);
    const auto ops = m_job->GetSetup(0)->GetMachineOps();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0], m_finish);
    EXPECT_EQ(ops[1], m_rough);
    EXPECT_EQ(Rows(), (std::vector<wxString>{" [Top Setup]   Finishing", " [Top Setup]   Roughing"}));
    EXPECT_FALSE(list->IsItemChecked(1)) << "the check mark moves with its operation";
    EXPECT_TRUE(m_doc->IsModified()) << "closing would not ask and the new order would be lost";

    // Released over itself: nothing moves and nothing is marked.
    m_doc->ClearModified();
    SendListEvent(wxEVT_LIST_BEGIN_DRAG, 0);
    ReleaseOverLowerHalf(0);
    EXPECT_EQ(m_job->GetSetup(0)->GetMachineOp(0), m_finish);
    EXPECT_FALSE(m_doc->IsModified());
}

// What a popup menu of the panel offered: its entries' ids and labels.
struct PopupSeen
{
    std::vector<int> ids;
    std::vector<wxString> labels;
};

// Sends `trigger` to the panel and, when its popup menu opens, records the
// entries and chooses the one with `chosenId` (none for wxID_NONE) as a click
// on it would, then lets the popup end without another choice.
PopupSeen ChooseFromPopup(LeftPane& pane, wxEvent& trigger, wxWindow& source, int chosenId)
{
    PopupSeen seen;
    const auto onOpen = [&seen, chosenId](wxMenuEvent& event) {
        wxMenu* menu = event.GetMenu();
        if (!menu) return;
        for (const wxMenuItem* item : menu->GetMenuItems()) {
            seen.ids.push_back(item->GetId());
            seen.labels.push_back(item->GetItemLabelText());
        }
        if (chosenId != wxID_NONE) menu->SendEvent(chosenId);
        // Ends the toolkit's popup loop; the menu goes with its owner.
        menu->m_popupShown = false;
    };
    pane.Bind(wxEVT_MENU_OPEN, onOpen);
    source.GetEventHandler()->ProcessEvent(trigger);
    pane.Unbind(wxEVT_MENU_OPEN, onOpen);
    return seen;
}

TEST_F(LeftPaneWindowTest, LinksAndButtonsRunTheirCommandsByName)
{
    Refresh(true);
    struct Case
    {
        int id;
        const char* command;
    };
    const std::vector<Case> links = {
        {ids::kMaterial, "selectmaterial"},      {ids::kStock, "definestock2"},
        {ids::kProgramZero, "SetProgramZero3a"}, {ids::kMaxDepth, "setmaxdepth"},
        {ids::kRegions, "DefineBoundary"},       {ids::kSupports, "MoveSupports"},
        {ids::kJobType, "SetJobType"},           {ids::kTolerance, "settolerance"},
        {ids::kArea, "SetAreaToMachine"},        {ids::kMargin, "setmachiningmargin"},
    };
    const std::vector<Case> buttons = {{ids::kLoad, "Open"}, {ids::kCalculate, "InspectToolpath"}};
    std::vector<const char*> names;
    for (const Case& c : links) names.push_back(c.command);
    for (const Case& c : buttons) names.push_back(c.command);
    tl::test::CommandRecorders recorders(names);

    for (const Case& c : links) {
        SCOPED_TRACE(c.command);
        recorders.clear();
        wxHyperlinkEvent click(Link(c.id), c.id, "");
        Link(c.id)->GetEventHandler()->ProcessEvent(click);
        ASSERT_EQ(recorders.names(), std::vector<std::string>{c.command});
        EXPECT_FALSE(recorders.runs()[0].args.is_valid()) << "a link passes no arguments";
    }
    for (const Case& c : buttons) {
        SCOPED_TRACE(c.command);
        recorders.clear();
        tl::test::Click(m_pane->FindWindow(c.id));
        EXPECT_EQ(recorders.names(), std::vector<std::string>{c.command});
    }

    // The edit command queues the editor of the activated row's operation
    // with its id.
    CTolvane& controller = *GetController();
    controller.ClearQueue();
    SendListEvent(wxEVT_LIST_ITEM_ACTIVATED, 1);
    ASSERT_EQ(controller.GetQueuedCount(), 1u);
    EXPECT_EQ(controller.GetQueue().front().name, "finishing3d_toolpath");
    std::string uuid;
    EXPECT_TRUE(controller.GetQueue().front().args.get("UUID").get_string(uuid));
    EXPECT_EQ(uuid, m_finish->GetUuid());
    SendListEvent(wxEVT_LIST_ITEM_ACTIVATED, 5);
    EXPECT_EQ(controller.GetQueuedCount(), 1u) << "a row without an operation runs nothing";
    controller.ClearQueue();

    // "Clear All Toolpaths" asks about every operation; No keeps them.
    {
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_NO);
        wxCommandEvent press(wxEVT_BUTTON, ids::kClearAll);
        press.SetEventObject(m_pane->GetClearAllButton());
        m_pane->GetClearAllButton()->GetEventHandler()->ProcessEvent(press);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message,
                  L"Are you sure you want to delete all toolpaths?  This cannot be undone.");
        EXPECT_EQ(m_job->GetSetup(0)->GetMachineOpCount(), 2u);
    }
}

// The three popup menus: their entries, and the command each entry runs.
TEST_F(LeftPaneWindowTest, PopupMenusOfferTheirEntriesAndRunTheChosenOne)
{
    Refresh(true);
    tl::test::CommandRecorders recorders({"ScaleGeometry", "RotateGeometry", "ListTools", "selectmachine"});
    struct Case
    {
        const char* name;
        int trigger;
        std::vector<wxString> labels;
        int chosen;
        std::vector<std::string> ran;
    };
    const std::vector<Case> cases = {
        {"Scale Geometry",
         ids::kRotateScale,
         {"Scale Geometry", "Rotate Geometry"},
         ids::kFirstMenuEntry,
         {"ScaleGeometry"}},
        {"Rotate Geometry",
         ids::kRotateScale,
         {"Scale Geometry", "Rotate Geometry"},
         ids::kSecondMenuEntry,
         {"RotateGeometry"}},
        {"List Tools", ids::kSetup, {"List Tools", "Set Machine"}, ids::kFirstMenuEntry, {"ListTools"}},
        {"Set Machine", ids::kSetup, {"List Tools", "Set Machine"}, ids::kSecondMenuEntry, {"selectmachine"}},
        {"Setup closed without a choice", ids::kSetup, {"List Tools", "Set Machine"}, wxID_NONE, {}},
        // Its one entry opens the getting-started page in a browser through
        // the main window, so it is looked at and not chosen here.
        {"Help", ids::kHelp, {"Getting Started"}, wxID_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorders.clear();
        wxWindow* source = m_pane->FindWindow(c.trigger);
        ASSERT_NE(source, nullptr);
        PopupSeen seen;
        if (c.trigger == ids::kRotateScale) {
            wxHyperlinkEvent click(source, c.trigger, "");
            seen = ChooseFromPopup(*m_pane, click, *source, c.chosen);
        } else {
            wxCommandEvent press(wxEVT_BUTTON, c.trigger);
            press.SetEventObject(source);
            seen = ChooseFromPopup(*m_pane, press, *source, c.chosen);
        }
        EXPECT_EQ(seen.labels, c.labels);
        const std::vector<int> expectedIds =
            c.labels.size() == 1 ? std::vector<int>{ids::kSecondMenuEntry}
                                 : std::vector<int>{ids::kFirstMenuEntry, ids::kSecondMenuEntry};
        EXPECT_EQ(seen.ids, expectedIds);
        EXPECT_EQ(recorders.names(), c.ran);
    }
}

} // namespace

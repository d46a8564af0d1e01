// The side panel as a window: its values and toolpath list filled from the
// controller's document in both units, check marks and drag reordering sent
// through the list's own events, value links running their commands, and a
// screenshot of each unit for a person to look at.
#include "gui/LeftPane.h"

#include "app/CAMCommand.h"
#include "app/Preferences.h"
#include "app/Tolvane.h"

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
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace ids = leftpane_ids;

// Handles the toolkit's events for a while, as the program's loop would.
void Pump(int milliseconds)
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const wxStopWatch watch;
    do {
        wxTheApp->ProcessPendingEvents();
        while (loop.Pending()) loop.Dispatch();
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    } while (watch.Time() < milliseconds);
}

// Records the runs of one command name.
class RecordingCommand : public CCAMCommand
{
public:
    explicit RecordingCommand(const char* name) : CCAMCommand(kAvailableAlways, name, false) {}
    int runs = 0;
    json_value lastArgs;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value& args) override
    {
        ++runs;
        lastArgs = args;
        return Result::Ok();
    }
};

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
        m_frame->Show();
        Pump(100);
    }

    void TearDown() override
    {
        m_frame->Destroy();
        Pump(50);
        m_doc->SetJob(CJob::Create());
        m_doc->ClearModified();
        ::SetDisplayMM(*GetPreferences(), true);
        TempUserDataTest::TearDown();
    }

    void Refresh(bool mm)
    {
        ::SetDisplayMM(*GetPreferences(), mm);
        m_pane->UpdateFromDoc(m_doc);
        m_pane->UpdateToolpathList(m_doc);
        Pump(100);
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

    void SaveScreenshot(const std::string& name)
    {
        Pump(200);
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
};

TEST_F(LeftPaneWindowTest, StartsWithPlaceholderLinksAndAnEmptyList)
{
    for (int id : {ids::kRotateScale, ids::kMaterial, ids::kStock, ids::kProgramZero, ids::kMaxDepth,
                   ids::kRegions, ids::kSupports, ids::kJobType, ids::kTolerance, ids::kArea, ids::kMargin}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Link(id), nullptr);
        EXPECT_EQ(LinkText(id), "Label");
        EXPECT_EQ(Link(id)->GetURL(), "");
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

TEST_F(LeftPaneWindowTest, LinksAndButtonsRunTheirCommandsByName)
{
    Refresh(true);
    // A recorder stands in for each command; where the real command is
    // linked into this program it keeps the name and that check is left out,
    // since the real one would open its dialog.
    RecordingCommand stock("definestock2");
    RecordingCommand edit("EditToolpath");
    RecordingCommand inspect("InspectToolpath");
    const auto recording = [](const RecordingCommand& c) { return FindCommand(c.GetName()) == &c; };

    if (recording(stock)) {
        wxHyperlinkEvent click(Link(ids::kStock), ids::kStock, "");
        Link(ids::kStock)->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(stock.runs, 1);
        EXPECT_FALSE(stock.lastArgs.is_valid()) << "a link passes no arguments";
    }

    if (recording(edit)) {
        SendListEvent(wxEVT_LIST_ITEM_ACTIVATED, 1);
        EXPECT_EQ(edit.runs, 1);
        std::string uuid;
        EXPECT_TRUE(edit.lastArgs["UUID"].get_string(uuid));
        EXPECT_EQ(uuid, m_finish->GetUuid());
        SendListEvent(wxEVT_LIST_ITEM_ACTIVATED, 5);
        EXPECT_EQ(edit.runs, 1) << "a row without an operation runs nothing";
    } else {
        // The real edit command queues the editor of the activated row's
        // operation with its id.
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
    }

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

    if (recording(inspect)) {
        wxCommandEvent press(wxEVT_BUTTON, ids::kCalculate);
        press.SetEventObject(m_pane->GetCalculateButton());
        m_pane->GetCalculateButton()->GetEventHandler()->ProcessEvent(press);
        EXPECT_EQ(inspect.runs, 1);
    }

    // A command nobody registered is the controller's to refuse; the panel
    // stays as it was.
    if (!FindCommand("settolerance")) {
        wxHyperlinkEvent other(Link(ids::kTolerance), ids::kTolerance, "");
        Link(ids::kTolerance)->GetEventHandler()->ProcessEvent(other);
        EXPECT_EQ(LinkText(ids::kTolerance), "0.0250 mm");
    }
}

} // namespace

// The real program started in this process: the same start-up as the
// executable, with a part named on its command line, a temporary home and an
// X server of its own. Each case runs in a fresh process.
#include "app/CAMCommand.h"
#include "app/MainFrame.h"
#include "app/Preferences.h"
#include "app/SampleModel.h"
#include "app/Tolvane.h"
#include "app/TolvaneApp.h"
#include "commands/CCMDOrientGeometry.h"
#include "dialogs/OrientDialog.h"
#include "gui/LeftPane.h"
#include "view/GLView.h"
#include "view/gl_fixture.h"

#include "gui/DialogAnswerer.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/hyperlink.h>
#include <wx/init.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::filesystem::path g_home;
std::filesystem::path g_part;
TolvaneApp* g_app = nullptr;

std::filesystem::path DataFolder()
{
    return g_home / "xdg" / "Tolvane";
}

// Answers every modal dialog with a fixed id and counts them.
class Answer : public wxModalDialogHook
{
public:
    explicit Answer(int id) : m_id(id) { Register(); }
    ~Answer() override { Unregister(); }
    int asked = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++asked;
        return m_id;
    }
    void Exit(wxDialog*) override {}

private:
    int m_id;
};

// Pumps events until `done` or five seconds.
template <class Done>
bool PumpUntil(Done done)
{
    const wxStopWatch watch;
    while (!done() && watch.Time() < 5000) {
        viewtest::Pump(20);
        // Without the toolkit's main loop the frame's posted events are not
        // handed on; the toolkit asserts when there are none, which is fine.
        if (CMainFrame* frame = CMainFrame::Get()) {
            const wxAssertHandler_t old = wxSetAssertHandler(nullptr);
            frame->GetEventHandler()->ProcessPendingEvents();
            wxSetAssertHandler(old);
        }
        // Idle time drains the controller's queue, as in the program.
        wxTheApp->ProcessIdle();
    }
    return done();
}

bool PartLoaded()
{
    auto model = std::dynamic_pointer_cast<CPolygonModel2>(GetController()->GetDoc()->GetGeometry());
    return model && model->GetObjectCount() > 0;
}

// Records which command a menu item ran.
std::string g_lastRun;

class RecordingCommand : public CCAMCommand
{
public:
    explicit RecordingCommand(const char* name, int availability) : CCAMCommand(availability, name, false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        g_lastRun = GetName();
        return Result::Ok();
    }
};

wxMenuItem* FindItem(wxMenuBar* bar, const wxString& label)
{
    for (size_t m = 0; m < bar->GetMenuCount(); ++m) {
        std::vector<wxMenu*> menus = {bar->GetMenu(m)};
        while (!menus.empty()) {
            wxMenu* menu = menus.back();
            menus.pop_back();
            for (wxMenuItem* item : menu->GetMenuItems()) {
                if (item->GetItemLabel() == label) return item;
                if (item->GetSubMenu()) menus.push_back(item->GetSubMenu());
            }
        }
    }
    return nullptr;
}

} // namespace

TEST(MainWindow, StartsWithThePartOfItsCommandLineDrawn)
{
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(PumpUntil(PartLoaded));
    viewtest::Pump(300);

    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    std::vector<wxString> titles;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) titles.push_back(bar->GetMenuLabel(i));
    EXPECT_EQ(titles, (std::vector<wxString>{"&File   ", "&Edit   ", "&View   ", "&Geometry   ", "&Relief   ",
                                             "&Job Setup   ", "Toolpaths   ", "&Help   "}));
    EXPECT_TRUE(frame->GetTitle().EndsWith(" - part.stl")) << frame->GetTitle();
    wxMenuItem* recent = FindItem(bar, "part.stl");
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->GetId(), frame_ids::kFirstRecent);

    // The side panel's place at the left, the view filling the rest.
    const wxSize client = frame->GetClientSize();
    EXPECT_EQ(frame->GetSidePanel()->GetRect(), wxRect(0, 0, 300, client.y));
    // Every command ends in a refresh of the side panel from the document.
    auto* depth = wxDynamicCast(frame->GetSidePanel()->FindWindow(leftpane_ids::kMaxDepth), wxHyperlinkCtrl);
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->GetLabelText().EndsWith(" mm") || depth->GetLabelText().EndsWith(" in"))
        << depth->GetLabelText();
    EXPECT_EQ(frame->GetView()->GetRect(), wxRect(300, 0, client.x - 300, client.y));

    const wxImage view = viewtest::CaptureView(frame->GetView());
    ASSERT_TRUE(view.IsOk());
    viewtest::SaveArtifact(view, "main_window_view");
    const viewtest::Coverage part = viewtest::NonBackground(view);
    EXPECT_GT(part.count, view.GetWidth() * view.GetHeight() / 20);
    // Fitted: the part sits about the middle of the view.
    EXPECT_NEAR(part.centreX(), view.GetWidth() / 2.0, view.GetWidth() / 5.0);
    EXPECT_NEAR(part.centreY(), view.GetHeight() / 2.0, view.GetHeight() / 5.0);

    wxBitmap shot(frame->GetSize());
    {
        wxMemoryDC memory(shot);
        wxWindowDC window(frame);
        memory.Blit(0, 0, frame->GetSize().x, frame->GetSize().y, &window, 0, 0);
    }
    viewtest::SaveArtifact(shot.ConvertToImage(), "main_window");
}

TEST(MainWindow, EveryMenuItemRunsItsCommand)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    // Real commands step aside for the recorders, so that no item opens a
    // window of its own here; they are registered again after the recorders
    // are gone, however the test ends.
    struct StepAside
    {
        std::vector<CCAMCommand*> real;
        ~StepAside()
        {
            for (CCAMCommand* command : real) RegisterCommand(command);
        }
    } aside;
    std::vector<CCAMCommand*>& real = aside.real;
    std::vector<std::unique_ptr<RecordingCommand>> recorders;
    for (const MenuEntry& entry : GetMenuTable()) {
        if (!entry.command) continue;
        if (CCAMCommand* command = FindCommand(entry.command)) {
            real.push_back(command);
            UnregisterCommand(command);
        }
        recorders.push_back(std::make_unique<RecordingCommand>(entry.command, CCAMCommand::kAvailableAlways));
    }
    CMainFrame* frame = CMainFrame::Get();
    frame->BuildMenus();
    wxMenuBar* bar = frame->GetMenuBar();

    std::set<int> ids;
    for (const MenuEntry& entry : GetMenuTable()) {
        if (!entry.command) continue;
        SCOPED_TRACE(entry.label);
        wxMenuItem* item = FindItem(bar, entry.label);
        ASSERT_NE(item, nullptr);
        EXPECT_GE(item->GetId(), frame_ids::kFirstCommand + 1);
        EXPECT_LE(item->GetId(), frame_ids::kLastCommand);
        EXPECT_TRUE(ids.insert(item->GetId()).second);
        g_lastRun.clear();
        wxCommandEvent event(wxEVT_MENU, item->GetId());
        frame->OnMenuCommand(event);
        EXPECT_EQ(g_lastRun, entry.command);
    }
    EXPECT_EQ(FindItem(bar, "&Open")->GetId(), frame_ids::kFirstCommand + 1);

    // A disabled command gets no item.
    GetController()->DisableCommand("Extrude2D");
    frame->BuildMenus();
    EXPECT_EQ(FindItem(frame->GetMenuBar(), "Open 2D DXF"), nullptr);
    GetController()->EnableAllCommands();
}

TEST(MainWindow, MasksEnableItemsForThePolygonModel)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    struct Case
    {
        const char* label;
        const char* command;
        int mask;
        bool enabled;
    };
    // A polygon model in a 3-axis job: the 3-axis and the mesh conditions
    // hold, so an item needs bits 0 and 3.
    const std::vector<Case> cases = {
        {"&Open", "Open", 31, true},
        {"&Rotate Geometry", "RotateGeometry", 15, true},
        {"Smooth Relief", "SmoothBitmap", 23, false},
        {"Save Relief as &Bitmap", "SaveReliefAsBitmap", 23, false},
        {"Set Program Zero", "SetProgramZero3a", 29, true},
        {"Contour (2D)", "toolpath_contour", 9, true},
    };
    std::vector<std::unique_ptr<RecordingCommand>> recorders;
    for (const Case& c : cases) recorders.push_back(std::make_unique<RecordingCommand>(c.command, c.mask));
    CMainFrame* frame = CMainFrame::Get();
    frame->BuildMenus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        wxMenuItem* item = FindItem(frame->GetMenuBar(), c.label);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->IsEnabled(), c.enabled);
    }
}

TEST(MainWindow, EditPreferencesOpensThePreferences)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL);
    wxCommandEvent choose(wxEVT_MENU, wxID_PREFERENCES);
    EXPECT_TRUE(frame->GetEventHandler()->ProcessEvent(choose));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Preferences");
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST(MainWindow, ClosingAModifiedJobAsksAndOnlyDontSaveDiscards)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    GetController()->GetDoc()->SetModified();

    for (int answer : std::vector<int>{wxID_CANCEL, wxID_CLOSE, wxID_OK, wxID_NONE - 1}) {
        SCOPED_TRACE(answer);
        Answer hook(answer);
        EXPECT_FALSE(frame->Close(false));
        EXPECT_EQ(hook.asked, 1);
        viewtest::Pump(50);
        ASSERT_EQ(CMainFrame::Get(), frame);
        EXPECT_FALSE(GetController()->IsShuttingDown());
    }

    const wxSize size = frame->GetSize();
    {
        Answer dontSave(wxID_NO);
        EXPECT_TRUE(frame->Close(false));
        EXPECT_EQ(dontSave.asked, 1);
    }
    EXPECT_TRUE(PumpUntil([] { return CMainFrame::Get() == nullptr; }));
    EXPECT_TRUE(GetController()->IsShuttingDown());
    g_app->OnExit();

    json_value saved;
    std::ifstream in(DataFolder() / "config.json");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(saved.parse(text.str()));
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_TRUE(saved.get("GLOBAL_PREFS").get("WindowSizeX").get_int(width, false));
    EXPECT_TRUE(saved.get("GLOBAL_PREFS").get("WindowSizeY").get_int(height, false));
    EXPECT_EQ(width, size.x);
    EXPECT_EQ(height, size.y);
    EXPECT_TRUE(saved.get("GLOBAL_PREFS").has_member("RoughingPercent"));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    g_home = std::filesystem::temp_directory_path() / ("tolvane_mainframe_" + std::to_string(::getpid()));
    std::filesystem::remove_all(g_home);
    std::filesystem::create_directories(g_home / "home");
    ::setenv("HOME", (g_home / "home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_home / "xdg").c_str(), 1);
    ::unsetenv("TOLVANE_USER_DATA_DIR");
    g_part = g_home / "part.stl";
    {
        std::ofstream out(g_part, std::ios::binary);
        const std::string bytes = base64Decode(GetSampleModelBase64());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The program's own arguments: its path and the part.
    std::string program = "tolvane";
    std::string part = g_part.string();
    char* args[] = {program.data(), part.data(), nullptr};
    int count = 2;
    g_app = static_cast<TolvaneApp*>(CreateTolvaneApp());
    wxApp::SetInstance(g_app);
    if (!wxEntryStart(count, args) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "The program did not start (is DISPLAY set?)\n");
        return 1;
    }
    // Deferred calls and posted commands run from an active loop, as in the
    // program.
    int result = 0;
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator activator(&loop);
        // Without the toolkit's own main loop the deferred first activation
        // is not delivered; run it as that loop's first pass would.
        g_app->FirstActivation();
        {
            // Start-up asks for the part's units and the display unit and
            // shows the orientation dialog: answered as a user would (OK),
            // the orientation closed once it shows.
            Answer startup(wxID_OK);
            wxTimer closer;
            closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
                if (OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
                    dialog && dialog->IsShown())
                    dialog->Hide();
            });
            closer.Start(50);
            const auto settled = [] {
                return PartLoaded() && GetController()->GetQueuedCount() == 0 && !GetController()->IsBusy();
            };
            for (int tries = 0; tries < 12 && !PumpUntil(settled); ++tries) {}
        }
        result = RUN_ALL_TESTS();
    }
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(g_home);
    return result;
}

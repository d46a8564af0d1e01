// The main window of the real program started in this process
// (mainframe_main.cpp): its menus, the drawn part, the preferences and the
// close prompt.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "app/SampleModel.h"
#include "app/TolvaneApp.h"
#include "controller/CAMCommand.h"
#include "controller/Preferences.h"
#include "controller/RecentFiles.h"
#include "controller/Tolvane.h"
#include "controller/Version.h"
#include "gui/LeftPane.h"
#include "view/GLView.h"
#include "view/gl_fixture.h"

#include "relief/ReliefJobForm.h"
#include "relief/ReliefModel.h"

#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"

#include "tl/core/Exception.h"
#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/thread.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using mainframe::PartLoaded;
using mainframe::PumpUntil;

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

// One notch of a mouse wheel, turned towards the user (down) or away (up),
// sent through the X server's test extension as the wheel's button press and
// release, so that it reaches the window under the pointer (`panel`) as a
// user's does and the toolkit scrolls it its own way; then waits until the
// panel has answered it: its view has moved, or it already stood at the end
// the notch turns towards, where a notch moves nothing. False when the
// extension cannot be reached or the panel never answered.
bool WheelNotch(wxScrolledWindow& panel, bool up)
{
    using FakeButton = int (*)(_XDisplay*, unsigned, int, unsigned long);
    using Flush = int (*)(_XDisplay*);
    static void* const library = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    static const auto fake =
        library ? reinterpret_cast<FakeButton>(dlsym(library, "XTestFakeButtonEvent")) : nullptr;
    static const auto flush = reinterpret_cast<Flush>(dlsym(RTLD_DEFAULT, "XFlush"));
    _XDisplay* display = wxGetX11Display();
    if (!fake || !flush || !display) return false;
    const int before = panel.GetViewStart().y;
    const auto atEnd = [&panel, up] {
        const int position = panel.GetViewStart().y;
        return up ? position <= 0
                  : position >= panel.GetScrollRange(wxVERTICAL) - panel.GetScrollThumb(wxVERTICAL);
    };
    const unsigned button = up ? 4 : 5;
    fake(display, button, 1, 0);
    fake(display, button, 0, 0);
    flush(display);
    return PumpUntil([&panel, before, &atEnd] { return panel.GetViewStart().y != before || atEnd(); }, 30000);
}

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
    // The layout follows the window's size as the X server answers it, and
    // the fit is a request the view handles in its own time; the picture of
    // the window at the end shows the view as it last drew itself.
    const auto laidOut = [frame] {
        const wxSize client = frame->GetClientSize();
        return frame->GetSidePanel()->GetRect() == wxRect(0, 0, 300, client.y) &&
               frame->GetView()->GetRect() == wxRect(300, 0, client.x - 300, client.y);
    };
    EXPECT_TRUE(PumpUntil(laidOut, viewtest::kViewLimitMilliseconds))
        << "the side panel and the view were never laid out for the window's size";
    ASSERT_TRUE(mainframe::PumpUntilViewCaughtUp()) << "the view never handled the fit";
    GLView* glView = frame->GetView();
    const auto drawnAtItsSize = [glView] {
        int width = 0, height = 0;
        glView->GetEngine()->GetViewportSize(width, height);
        return wxSize(width, height) == glView->GetClientSize();
    };
    EXPECT_TRUE(PumpUntil(drawnAtItsSize, viewtest::kViewLimitMilliseconds))
        << "the view never drew at its size of " << glView->GetClientSize().x << " x "
        << glView->GetClientSize().y;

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

TEST(MainWindow, EverySidePanelControlIsReachableByScrollingAtTheDefaultSize)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    const wxSize before = frame->GetSize();
    frame->SetSize(1024, 775);
    // Operations show the calculate and clear buttons at the panel's foot.
    const std::shared_ptr<CJob> job = GetController()->GetDoc()->GetJob();
    const auto op = std::make_shared<tlOpRough>();
    ASSERT_TRUE(job->AddMachineOp(op));
    frame->UpdateToolpathList();
    LeftPane* panel = frame->GetSidePanel();
    // The X server answers the resize in its own time; the panel is laid
    // out once it stands as high as the window's new client area.
    ASSERT_TRUE(PumpUntil([frame, panel] {
        return frame->GetSize() == wxSize(1024, 775) && panel->GetSize().y == frame->GetClientSize().y;
    })) << "the window stands at "
        << frame->GetSize().x << " x " << frame->GetSize().y << ", its panel " << panel->GetSize().y
        << " high in a client area " << frame->GetClientSize().y << " high";

    const wxRect client(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    const wxRect shown = panel->GetScreenRect();
    EXPECT_TRUE(client.Contains(shown)) << "the panel ends inside the window: panel " << shown.y << "+"
                                        << shown.height << ", window " << client.y << "+" << client.height;
    int barWidth = 0;
    panel->GetSize(&barWidth, nullptr);
    EXPECT_LT(panel->GetClientSize().x, barWidth) << "the scroll bar takes its room: it is shown";

    // Every control the panel shows, and whether it was seen whole inside
    // the panel's visible part at some place of the scroll.
    std::map<wxWindow*, bool> seen;
    for (wxWindow* child : panel->GetChildren())
        if (child->IsShown()) seen[child] = false;
    const auto look = [&] {
        for (auto& [child, whole] : seen)
            if (shown.Contains(child->GetScreenRect())) whole = true;
    };
    panel->Scroll(0, 0);
    ASSERT_TRUE(PumpUntil([panel] { return panel->GetViewStart().y == 0; })) << "the panel at its top";
    look();

    // A user's wheel, one notch at a time through the X server, with the
    // pointer on the panel's left border, to the end of the scroll.
    wxButton* calculate = panel->GetCalculateButton();
    wxUIActionSimulator hand;
    const wxPoint onBorder(shown.GetLeft() + 1, shown.GetTop() + shown.GetHeight() / 2);
    hand.MouseMove(onBorder);
    ASSERT_TRUE(PumpUntil([onBorder] { return wxGetMousePosition() == onBorder; }))
        << "the pointer stands at " << wxGetMousePosition().x << ", " << wxGetMousePosition().y;
    int notches = 0;
    int lastY = 0;
    int smallestStep = std::numeric_limits<int>::max();
    bool calculateSeen = false;
    int notchesToCalculate = 0;
    while (notches < 200) {
        if (!calculateSeen && shown.Contains(calculate->GetScreenRect())) {
            calculateSeen = true;
            notchesToCalculate = notches;
        }
        ASSERT_TRUE(WheelNotch(*panel, false));
        ++notches;
        const int y = panel->GetViewStart().y;
        int unitX = 0, unitY = 0;
        panel->GetScrollPixelsPerUnit(&unitX, &unitY);
        const int step = (y - lastY) * unitY;
        look();
        if (step <= 0) break; // the end of the scroll
        smallestStep = std::min(smallestStep, step);
        lastY = y;
    }
    if (!calculateSeen && shown.Contains(calculate->GetScreenRect())) {
        calculateSeen = true;
        notchesToCalculate = notches;
    }
    EXPECT_TRUE(calculateSeen) << "after " << notches << " notches";
    EXPECT_LE(notchesToCalculate, 10) << "a notch scrolls rows, not pixels";
    EXPECT_GE(smallestStep, panel->RowHeight()) << "a notch scrolls at least a row";
    for (const auto& [child, whole] : seen)
        EXPECT_TRUE(whole) << "never whole in view: " << child->GetName() << " " << child->GetLabel();
    viewtest::SaveScreenOver(*frame, "side_panel_scrolled_to_its_foot");

    // And back up to the top.
    for (int i = 0; i < 20 && panel->GetViewStart().y > 0; ++i) ASSERT_TRUE(WheelNotch(*panel, true));
    EXPECT_EQ(panel->GetViewStart().y, 0);

    job->RemoveMachineOp(op);
    frame->UpdateToolpathList();
    frame->SetSize(before);
    EXPECT_TRUE(PumpUntil([frame, before] { return frame->GetSize() == before; }))
        << "the window's size put back";
}

TEST(MainWindow, TheTitleNamesWhatIsLoadedNotTheNewestRecentFile)
{
    // As after a restart without a file: the recent list still starts with
    // the part of an earlier run while the built-in sample part is shown.
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    ASSERT_TRUE(frame->GetTitle().EndsWith(" - part.stl")) << frame->GetTitle();
    json_value args;
    args["data"].set_string(base64Decode(GetSampleModelBase64()));
    args["units"].set_string("mm");
    args["no_orient"].set_bool(true);
    ASSERT_TRUE(GetController()->RunCommand("open_stl_file", args));
    EXPECT_TRUE(frame->GetRecentFiles().Get(0).ends_with(L"part.stl")) << "the recent list is kept";
    EXPECT_FALSE(frame->GetTitle().Contains("part.stl")) << frame->GetTitle();
    EXPECT_EQ(frame->GetTitle().ToStdWstring(), GetVersionText());
}

TEST(MainWindow, AnExceptionThatReachesTheEventLoopIsToldAndRecordedAndTheProgramGoesOn)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    const std::filesystem::path log = mainframe::DataFolder() / "crash.log";
    const std::wstring unstable = L"\nProgram may be in an unstable state.\nPlease exit and restart.\n";
    struct Case
    {
        const char* name;
        std::function<void()> raise;
        std::string what;
    };
    const Case cases[] = {
        {"a standard exception", [] { throw std::runtime_error("the disk is full"); }, "the disk is full"},
        {"the program's own exception", [] { throw tl::Exception("a broken post"); }, "a broken post"},
        {"anything else", [] { throw 7; }, "The operation failed with an unknown error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(log);
        tl::test::DialogAnswerer answerer;
        bool goesOn = false;
        try {
            c.raise();
        } catch (...) {
            goesOn = mainframe::App().OnExceptionInMainLoop();
        }
        EXPECT_TRUE(goesOn) << "the event loop, and the program, go on";
        ASSERT_EQ(answerer.seen().size(), 1u) << "told in an error box";
        EXPECT_EQ(answerer.seen()[0].title, L"Error");
        EXPECT_EQ(answerer.seen()[0].message, L"Error: " + toWide(c.what) + unstable);
        std::string recorded;
        ASSERT_TRUE(readFile(log.wstring(), recorded)) << "recorded in the crash log";
        EXPECT_NE(recorded.find("Tolvane error: an exception reached the event loop: " + c.what),
                  std::string::npos)
            << recorded;
    }

    // As the toolkit hands on a handler's exception: the handler's event
    // ends, the window stays.
    std::filesystem::remove(log);
    CMainFrame* frame = CMainFrame::Get();
    const int id = wxWindow::NewControlId();
    const auto fail = [](wxCommandEvent&) { throw std::runtime_error("the disk is full"); };
    frame->Bind(wxEVT_MENU, fail, id);
    tl::test::DialogAnswerer answerer;
    wxCommandEvent choose(wxEVT_MENU, id);
    EXPECT_FALSE(frame->GetEventHandler()->SafelyProcessEvent(choose));
    frame->Unbind(wxEVT_MENU, fail, id);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].message, L"Error: the disk is full" + unstable);
    EXPECT_TRUE(std::filesystem::exists(log));
    EXPECT_EQ(CMainFrame::Get(), frame);
    EXPECT_TRUE(frame->IsShown());

    // One that ends the program is recorded before it does.
    std::filesystem::remove(log);
    try {
        throw std::runtime_error("the disk is full");
    } catch (...) {
        mainframe::App().OnUnhandledException();
    }
    std::string recorded;
    ASSERT_TRUE(readFile(log.wstring(), recorded));
    EXPECT_NE(recorded.find("Tolvane error: an exception ended the program: the disk is full"),
              std::string::npos)
        << recorded;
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
    // The close ends the program, so the case runs in a program of its own.
    if (!mainframe::InOwnProgram()) return;
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    GetController()->GetDoc()->SetModified();

    for (int answer : std::vector<int>{wxID_CANCEL, wxID_CLOSE, wxID_OK, wxID_NONE - 1}) {
        SCOPED_TRACE(answer);
        mainframe::FixedAnswer hook(answer);
        EXPECT_FALSE(frame->Close(false));
        EXPECT_EQ(hook.asked, 1);
        viewtest::Pump(50);
        ASSERT_EQ(CMainFrame::Get(), frame);
        EXPECT_FALSE(GetController()->IsShuttingDown());
    }

    const wxSize size = frame->GetSize();
    {
        mainframe::FixedAnswer dontSave(wxID_NO);
        EXPECT_TRUE(frame->Close(false));
        EXPECT_EQ(dontSave.asked, 1);
    }
    EXPECT_TRUE(PumpUntil([] { return CMainFrame::Get() == nullptr; }));
    EXPECT_TRUE(GetController()->IsShuttingDown());
    mainframe::App().OnExit();

    json_value saved;
    std::ifstream in(mainframe::DataFolder() / "config.json");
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

namespace {

// A command whose worker runs until `during` (on the user-interface thread,
// while the worker waits) has done its checks.
class WorkerCommand : public CCAMCommand
{
public:
    explicit WorkerCommand(std::function<void()> during)
        : CCAMCommand(kAvailableAlways, "TestWorkerCommand", false), m_during(std::move(during))
    {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        std::atomic<bool> released{false};
        wxTheApp->CallAfter([this, &released] {
            m_during();
            released = true;
        });
        RunWithBusyInfo(
            [&released] {
                // Bounded, so that a broken test cannot hang the run.
                for (int i = 0; i < 20000 && !released; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            "Working");
        return Result::Ok();
    }

private:
    std::function<void()> m_during;
};

} // namespace

TEST(MainWindow, WhileAWorkerRunsTheWindowTakesNoInputAndACloseWaitsForTheCommand)
{
    // The close carried out after the command ends the program, so the case
    // runs in a program of its own.
    if (!mainframe::InOwnProgram()) return;
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    CTolvane* controller = GetController();
    CTolvaneDoc* doc = controller->GetDoc();
    int undone = 0;
    doc->Commit(CTolvaneDoc::Stale::Nothing, tlUndoFunction::Create(L"edit", [&undone] {
                    ++undone;
                    return true;
                }));
    doc->ClearModified();

    bool ran = false;
    bool enabled = true;
    bool commandRan = true;
    bool closed = true;
    WorkerCommand command([&] {
        ran = true;
        enabled = frame->IsEnabled();
        wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
        frame->GetEventHandler()->ProcessEvent(undo);
        commandRan = controller->RunCommand("ListTools");
        closed = frame->Close(false);
    });
    {
        tl::test::DialogAnswerer answerer;
        ASSERT_TRUE(controller->RunCommand("TestWorkerCommand"));
        EXPECT_TRUE(answerer.seen().empty()) << "nothing was asked while the worker ran";
    }
    ASSERT_TRUE(ran);
    EXPECT_FALSE(enabled) << "the main window takes no input";
    EXPECT_EQ(undone, 0) << "undo waits";
    EXPECT_TRUE(doc->CanUndo());
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(commandRan) << "no command reaches the document";
    EXPECT_FALSE(closed) << "the frame outlived the command";
    EXPECT_TRUE(frame->IsEnabled()) << "input is back once the worker ended";
    // The close asked meanwhile is carried out now.
    EXPECT_TRUE(PumpUntil([] { return CMainFrame::Get() == nullptr; }));
    EXPECT_TRUE(controller->IsShuttingDown());
    mainframe::App().OnExit();
}

namespace {

// The relief's job-file form, held on the worker of a real job save or load
// until the test lets it go, so the file is being written or read for as
// long as the test needs whatever the machine's speed. The program's own
// form is put back at the end.
class HeldJobFile
{
public:
    HeldJobFile()
    {
        JobGeometryForm form;
        form.create = [] { return std::make_shared<tlReliefModel>(); };
        form.serialize = [this](json_value& node, int direction, CGeometry& geometry) {
            if (!wxThread::IsMain()) Hold();
            auto* relief = dynamic_cast<tlReliefModel*>(&geometry);
            return relief && SerializeRelief(node, direction, *relief);
        };
        SetReliefJobForm(std::move(form));
    }
    ~HeldJobFile()
    {
        released = true;
        RegisterReliefJobForm();
    }
    HeldJobFile(const HeldJobFile&) = delete;
    HeldJobFile& operator=(const HeldJobFile&) = delete;

    // Waits, on the user-interface thread, until the worker is held.
    bool WaitUntilHeld() const
    {
        return tl::test::YieldUntil([this] { return held.load(); });
    }

    std::atomic<bool> held{false};
    std::atomic<bool> released{false};

private:
    void Hold()
    {
        held = true;
        // Bounded, so that a broken test cannot hang the run.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!released && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// A relief job of two calculated operations and one undo step, shown in the
// side panel, saved to `path` when that is given; the job path of the window
// is `path`.
void InstallReliefJob(const std::filesystem::path& path)
{
    CTolvaneDoc* doc = GetController()->GetDoc();
    const auto relief = relief_test::ReliefOf(
        40, 20, [](int i, int j) { return i > 10 && i < 30 && j > 5 && j < 15 ? 6.0 : 0.0; });
    doc->SetGeometry(relief);
    const tl::Bounds box = relief->GetBounds(true);
    doc->GetJob()->SetStock(CRectStock::Make(box.GetMin(), box.GetMax()));
    doc->GetJob()->ClearMachineOps();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(doc->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    for (const auto& op : doc->GetJob()->GetSetup(0)->GetMachineOps()) op->ClearDirty();
    doc->ClearUndo();
    CMainFrame::Get()->UpdateToolpathList();
    CMainFrame::Get()->SetJobPath(wxString(path.wstring()));
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

// A real save of the job on its worker while the user tries to edit: the
// window takes no input, no edit reaches the document or the file, the
// modified mark is right afterwards and the edits work again after the save.
TEST(MainWindow, EditsTriedWhileAJobIsSavedWaitForTheSaveAndNoneIsLost)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    CTolvane* controller = GetController();
    CTolvaneDoc* doc = controller->GetDoc();
    RegisterReliefJobForm();
    const std::filesystem::path file = mainframe::Home() / "held" / "saved while edited.tlf";
    std::filesystem::create_directories(file.parent_path());
    InstallReliefJob(file);
    int undone = 0;
    doc->Commit(CTolvaneDoc::Stale::Nothing, tlUndoFunction::Create(L"edit", [&undone] {
                    ++undone;
                    return true;
                }));
    const std::vector<std::shared_ptr<CMachineOp>> ops = doc->GetJob()->GetSetup(0)->GetMachineOps();
    ASSERT_EQ(ops.size(), 2u);
    const std::filesystem::path dropped = mainframe::Home() / "held" / "dropped.stl";
    std::ofstream(dropped, std::ios::binary) << "solid x\nendsolid x\n";
    controller->ClearQueue();

    struct During
    {
        bool reached = false;
        bool enabled = true;
        bool changed = true;
        bool commandRan = true;
        bool droppedOpened = true;
    } during;
    std::uint64_t landed = 0;
    {
        HeldJobFile held;
        wxTheApp->CallAfter([&] {
            ASSERT_TRUE(held.WaitUntilHeld());
            during.reached = true;
            during.enabled = frame->IsEnabled();
            const std::uint64_t revision = doc->GetRevision();
            mainframe::TryUndoTickAndDrag();
            // A command as the side panel's links run it, and Open from the
            // menu bar (which would ask for a file).
            during.commandRan = controller->RunCommand("settolerance");
            wxMenuItem* open = FindItem(frame->GetMenuBar(), "&Open");
            ASSERT_NE(open, nullptr);
            wxCommandEvent menu(wxEVT_MENU, open->GetId());
            frame->GetEventHandler()->ProcessEvent(menu);
            // A part dropped on the window.
            file_drop drop;
            wxArrayString names;
            names.Add(wxString(dropped.wstring()));
            during.droppedOpened = drop.OnDropFiles(0, 0, names) || controller->GetQueuedCount() > 0;
            during.changed = doc->GetRevision() != revision;
            // A change that reaches the document all the same is not in the
            // file being written: the document stays modified for it.
            doc->Commit(CTolvaneDoc::Stale::Nothing);
            landed = doc->GetRevision();
            held.released = true;
        });
        tl::test::DialogAnswerer answerer;
        ASSERT_TRUE(controller->RunCommand("SaveJob"));
        EXPECT_TRUE(answerer.seen().empty())
            << "nothing was asked while the job was saved (no tolerance, no file)";
    }
    ASSERT_TRUE(during.reached) << "the edits were tried while the file was written";
    EXPECT_FALSE(during.enabled) << "the main window takes no input";
    EXPECT_FALSE(during.changed) << "no edit reached the document the worker was writing";
    EXPECT_FALSE(during.commandRan);
    EXPECT_FALSE(during.droppedOpened);
    EXPECT_EQ(undone, 0) << "undo waits";
    EXPECT_TRUE(doc->CanUndo()) << "the undo list is kept";
    EXPECT_TRUE(ops[0]->IsEnabled());
    EXPECT_EQ(doc->GetJob()->GetSetup(0)->GetMachineOps(), ops) << "the order is kept";
    EXPECT_TRUE(frame->IsEnabled()) << "input is back once the save ended";
    EXPECT_EQ(doc->GetRevision(), landed);
    EXPECT_TRUE(doc->IsModified()) << "the change that landed during the save is not lost";

    // The file holds the job as it is now, byte for byte.
    const std::filesystem::path again = mainframe::Home() / "held" / "saved again.tlf";
    ASSERT_TRUE(SaveJobFile(*doc, again.wstring()));
    EXPECT_EQ(FileBytes(file), FileBytes(again));

    // Once the save is over the same edits take effect.
    wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
    frame->GetEventHandler()->ProcessEvent(undo);
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(frame->GetSidePanel()->GetToolpathList()->GetItemCount() == 2);
    frame->GetSidePanel()->MoveToolpath(1, 0);
    EXPECT_EQ(doc->GetJob()->GetSetup(0)->GetMachineOps()[0], ops[1]);
    EXPECT_TRUE(doc->IsModified());
    doc->GetJob()->ClearMachineOps();
    doc->ClearModified();
}

namespace {

// Saves the window's relief job, or opens one saved before, while a close of
// the main window is asked half way; the close waits for the job file and
// ends the program once the command is over.
void CloseAskedWhileTheJobFileIsHeld(bool loading)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    CTolvane* controller = GetController();
    CTolvaneDoc* doc = controller->GetDoc();
    RegisterReliefJobForm();
    const std::filesystem::path file = mainframe::Home() / "held" / "closed meanwhile.tlf";
    std::filesystem::create_directories(file.parent_path());
    InstallReliefJob(file);
    json_value args;
    if (loading) {
        ASSERT_TRUE(SaveJobFile(*doc, file.wstring()));
        // The window holds a clean mesh job until the file is opened.
        doc->SetGeometry(std::make_shared<CPolygonModel2>());
        doc->GetJob()->ClearMachineOps();
        doc->ClearModified();
        args["filename"].set_string(file.string());
    }

    bool closed = true;
    {
        HeldJobFile held;
        wxTheApp->CallAfter([&] {
            ASSERT_TRUE(held.WaitUntilHeld());
            closed = frame->Close(false);
            held.released = true;
        });
        tl::test::DialogAnswerer answerer;
        ASSERT_TRUE(controller->RunCommand(loading ? "open_tlf_file" : "SaveJob", args));
        EXPECT_TRUE(answerer.seen().empty()) << "the close asked nothing while the job file was held";
    }
    EXPECT_FALSE(closed) << "the frame outlived the command";
    EXPECT_FALSE(doc->IsModified());
    // The job file was read or written whole.
    const auto loaded = std::make_shared<CTolvaneDoc>();
    EXPECT_TRUE(LoadJobFile(*loaded, file.wstring()));
    EXPECT_EQ(loaded->GetJob()->GetSetup(0)->GetMachineOps().size(), 2u);
    EXPECT_TRUE(std::dynamic_pointer_cast<tlReliefModel>(doc->GetGeometry()));
    EXPECT_EQ(doc->GetJob()->GetSetup(0)->GetMachineOps().size(), 2u);
    // The close asked meanwhile is carried out now.
    EXPECT_TRUE(PumpUntil([] { return CMainFrame::Get() == nullptr; }));
    EXPECT_TRUE(controller->IsShuttingDown());
    mainframe::App().OnExit();
}

} // namespace

// A close asked while a real job load or save runs on its worker is carried
// out after it. The close ends the program, so each case runs in a program of
// its own.
TEST(MainWindow, ACloseAskedDuringAJobSaveIsDoneAfterIt)
{
    if (mainframe::InOwnProgram()) CloseAskedWhileTheJobFileIsHeld(false);
}

TEST(MainWindow, ACloseAskedDuringAJobLoadIsDoneAfterIt)
{
    if (mainframe::InOwnProgram()) CloseAskedWhileTheJobFileIsHeld(true);
}

// Windows as a user meets them: really shown over a main window that stands
// off the screen's centre, each centred on it, whole, and without a critical
// error or warning from the toolkit; and what a window kept on top opens
// stands above it and takes the user's answer. The program's CTest run
// repeats these cases under a window manager (openbox), where the toolkit
// places and sizes windows the way users see them and the manager stacks
// them.
#include "commands/InteractiveCommand.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/DataFolders.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgSupportDimensions.h"
#include "dialogs/NoFileDialog.h"
#include "dialogs/OrientDialog.h"
#include "dialogs/RoughDialog.h"
#include "dialogs/StockDialog.h"
#include "gui/FirstSizeWait.h"
#include "gui/ShortChoiceDialog.h"
#include "post/WxPostDialogs.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "commands/inspect_fixtures.h"
#include "gui/ShownWindows.h"
#include "gui/WindowStacking.h"

#include "tl/core/json_value.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/Stock.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/xrc/xmlres.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using tl::test::CapturedErrorStream;
using tl::test::ParentFrame;

class NoOrientTarget : public OrientDialogTarget
{
public:
    void ChooseSide(int) override {}
    void Flip() override {}
};

// The main window the commands' dialogs take as parent.
class FramedShell : public tl::test::RecordingShell
{
public:
    wxWindow* GetWindow() override { return window; }
    wxWindow* window = nullptr;
};

// Puts `shell` in as the window shell for the scope.
class ScopedWindowShell
{
public:
    explicit ScopedWindowShell(ControllerShell& shell) : m_before(GetWindowShell())
    {
        InstallWindowShell(&shell);
    }
    ~ScopedWindowShell() { InstallWindowShell(m_before); }
    ScopedWindowShell(const ScopedWindowShell&) = delete;
    ScopedWindowShell& operator=(const ScopedWindowShell&) = delete;

private:
    ControllerShell* m_before;
};

TEST(ShownWindows, TheOrientDialogIsWholeAndCentredOnTheMainWindow)
{
    const ParentFrame frame;
    CapturedErrorStream output;
    NoOrientTarget target;
    auto* dialog = new OrientDialog(frame.get(), target);
    dialog->Show();
    ASSERT_TRUE(tl::test::WaitUntilPlaced(*dialog));
    tl::test::ExpectCentredOn(*dialog, *frame, "Orient Geometry");

    auto* ok = XRCCTRL(*dialog, "idOk", wxButton);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_GE(ok->GetSize().y, ok->GetBestSize().y) << "the OK button is squashed";
    EXPECT_GE(ok->GetSize().x, ok->GetBestSize().x) << "the OK button is squashed";
    dialog->Destroy();
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

TEST(ShownWindows, TheSupportDimensionsDialogIsCentredOnTheMainWindow)
{
    const ParentFrame frame;
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_CANCEL, [&frame](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *frame, "Support Dimensions");
    });
    CdlgSupportDimensions dialog(frame.get(), CdlgSupportDimensions::ID_DIALOG, "Support Dimensions",
                                 wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    Dimension width = Dimension::FromMM(5);
    Dimension height = Dimension::FromMM(5);
    Dimension position = Dimension::FromMM(0);
    EXPECT_EQ(dialog.Run(width, height, position, Dimension::FromMM(10), Dimension::FromMM(0)), wxID_CANCEL);
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The first start's units question stood centred on the main window's first
// size, 700 pixels wide, not on the size the window manager gave it after.
TEST(ShownWindows, AQuestionAskedOnceTheFrameHasItsSizeIsCentredOnIt)
{
    // Made as the main window is: small with a larger minimum, then placed.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tolvane", wxPoint(50, 50), wxSize(700, 600));
    frame->SetMinSize(wxSize(700, 700));
    frame->Move(0, 0);
    frame->SetSize(1024, 775);
    const wxSize placed = frame->GetSize();
    CapturedErrorStream output;
    bool asked = false;
    frame->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || asked) return;
        FirstSizeWait::Start(*frame, placed, [&] {
            asked = true;
            tl::test::ShownDialogCloser closer(wxID_OK, [frame](wxDialog& dialog) {
                tl::test::ExpectCentredOn(dialog, *frame, "the units question");
            });
            wxArrayString units;
            units.Add("MM");
            units.Add("Inch");
            ShortChoiceDialog question(frame, "What units would you like to use?", "Select Units", units);
            question.ShowModal();
            EXPECT_EQ(closer.shown, 1);
        });
    });
    frame->Show();
    EXPECT_TRUE(tl::test::YieldUntil([&asked] { return asked; }, tl::test::kPlacedLimitMilliseconds));
    frame->Destroy();
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The wait ended once the sizes had been quiet for a moment, which a busy
// machine outlasts before the window manager's answer comes: it lasts until
// the frame has the size it asked for.
TEST(ShownWindows, TheFirstSizeWaitLastsUntilTheFrameHasTheSizeItAskedFor)
{
    const ParentFrame frame;
    const wxSize wanted = frame.get()->GetSize() + wxSize(40, 30);
    bool called = false;
    FirstSizeWait::Start(*frame, wanted, [&called] { called = true; });
    // Quiet, and at another size, for longer than a moment.
    tl::test::YieldUntil([] { return false; }, 600);
    EXPECT_FALSE(called) << "called with the frame at " << frame.get()->GetSize().x << " x "
                         << frame.get()->GetSize().y;
    frame.get()->SetSize(wanted);
    EXPECT_TRUE(tl::test::YieldUntil([&called] { return called; }, 4000))
        << "the frame at " << frame.get()->GetSize().x << " x " << frame.get()->GetSize().y;
}

class ShownCommandWindows : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_shell.window = m_frame.get();
    }

    ParentFrame m_frame;
    FramedShell m_shell;
    ScopedWindowShell m_installed{m_shell};
};

// The toolkit's choice dialog sized its always-shown scroll bar below the
// bar's own minimum for the two units, a critical error at every opening.
TEST_F(ShownCommandWindows, TheFileUnitsQuestionIsCentredAndShowsWithoutToolkitErrors)
{
    const std::filesystem::path stl = UserDataPath().parent_path() / "part.stl";
    std::ofstream(stl, std::ios::binary) << command_fixtures::BoxStl(10, 20, 5);
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_OK, [this](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Select Units");
        tl::test::ExpectCentredOn(dialog, *m_frame, "the units question");
    });
    json_value args;
    args["filename"].set_string(stl.string());
    args["no_orient"].set_bool(true);
    EXPECT_TRUE(Controller().RunCommand("open_stl_file", args));
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

TEST_F(ShownCommandWindows, APictureBecomesAReliefWithoutToolkitErrors)
{
    const std::filesystem::path picture = UserDataPath().parent_path() / "picture.png";
    wxImage image(1200, 800);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const auto grey = static_cast<unsigned char>((x + y) % 256);
            image.SetRGB(x, y, grey, grey, grey);
        }
    ASSERT_TRUE(image.SaveFile(picture.string(), wxBITMAP_TYPE_PNG));
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_OK, [this](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *m_frame, dialog.GetTitle().ToStdString());
    });
    json_value args;
    args["filename"].set_string(picture.string());
    EXPECT_TRUE(Controller().RunCommand("open_image_file", args));
    EXPECT_EQ(closer.shown, 1) << "the image settings";
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The operation and stock dialogs stood in the middle of the screen: they
// were made without a parent.
TEST_F(ShownCommandWindows, TheOperationAndStockDialogsAreCentredOnTheMainWindow)
{
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_CANCEL, [this](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *m_frame, dialog.GetTitle().ToStdString());
    });
    {
        RoughDialog dialog;
        dialog.ShowModal();
    }
    {
        StockDialog dialog;
        dialog.ShowModal();
    }
    EXPECT_EQ(closer.shown, 2);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// An interaction whose prompt stands at the main window's corner.
class CornerPromptProbe : public CInteractiveCommand
{
public:
    CornerPromptProbe() : CInteractiveCommand(kAvailableAlways, "CornerPromptProbe") {}
    using CInteractiveCommand::ClosePrompt;
    using CInteractiveCommand::ShowPrompt;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override { return Result::Ok(); }
};

// The supports prompt stood at the main window's own position, over its
// title bar and its File to Geometry menus: it stands inside the window,
// below the menus.
TEST_F(ShownCommandWindows, TheCornerPromptStandsBelowTheMainWindowsMenus)
{
    auto* menus = new wxMenuBar;
    menus->Append(new wxMenu, "File");
    m_frame.get()->SetMenuBar(menus);
    // The menus take their room once the frame is laid out again.
    const auto menusEnd = [&menus] { return menus->GetScreenRect().GetBottom(); };
    ASSERT_TRUE(tl::test::YieldUntil(
        [&] { return menus->GetSize().y > 0 && m_frame.get()->ClientToScreen(wxPoint(0, 0)).y > menusEnd(); },
        tl::test::kPlacedLimitMilliseconds));
    CornerPromptProbe probe;
    auto* prompt = new wxDialog(m_frame.get(), wxID_ANY, "Add Supports", wxDefaultPosition, wxSize(400, 300),
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    probe.ShowPrompt(prompt, true);
    ASSERT_TRUE(tl::test::WaitUntilPlaced(*prompt));
    const wxPoint at = prompt->GetScreenPosition();
    EXPECT_GT(at.y, menusEnd()) << "the prompt's top at " << at.y << ", the menus end at " << menusEnd();
    EXPECT_GE(at.x, m_frame.get()->GetScreenPosition().x);
    probe.ClosePrompt();
}

// The busy box stands over the window it belongs to, not in the middle of
// the screen.
TEST_F(ShownCommandWindows, TheBusyBoxIsCentredOnTheMainWindow)
{
    wxWindow* const top = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_frame.get());
    std::atomic<bool> released{false};
    wxWindow* busy = nullptr;
    wxTheApp->CallAfter([&] {
        tl::test::YieldUntil([&busy] {
            for (wxWindow* window : wxTopLevelWindows)
                if (window->IsShownOnScreen() && window->HasFlag(wxFRAME_TOOL_WINDOW)) busy = window;
            return busy != nullptr;
        });
        if (busy) {
            tl::test::WaitUntilPlaced(*busy);
            EXPECT_EQ(busy->GetParent(), m_frame.get());
            tl::test::ExpectCentredOn(*busy, *m_frame, "the busy box");
        }
        released = true;
    });
    CCAMCommand::RunWithBusyInfo(
        [&released] {
            // Bounded, so that a broken test cannot hang the run.
            for (int i = 0; i < 20000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        "Working");
    wxTheApp->SetTopWindow(top);
    EXPECT_NE(busy, nullptr) << "the busy box showed";
}

// ---- Windows opened from a window kept on top ------------------------------

// What one window opened over the window kept on top showed of itself.
struct OnTopSeen
{
    std::string title;
    std::string message;
    bool above = false;
    bool active = false;
    bool answered = false;
};

// Waits until `window` stands above `onTop` in the stacking order (the
// manager may restack it after it shows); false when it never does.
bool WaitUntilAbove(unsigned long window, unsigned long onTop)
{
    return tl::test::YieldUntil([&] { return tl::test::IsStackedAbove(window, onTop); },
                                tl::test::kPlacedLimitMilliseconds);
}

// Under a window manager, clicks `at` and waits until the manager names
// `window` active: a user's click reaches only the window standing there.
// Without a manager the key goes to the window under the pointer.
bool ClickToActivate(unsigned long window, const wxPoint& at)
{
    if (!tl::test::ClickAt(at)) return false;
    if (!tl::test::HasWindowManager()) return true;
    return tl::test::YieldUntil([window] { return tl::test::ActiveWindow() == window; },
                                tl::test::kPlacedLimitMilliseconds);
}

// The button labelled `label` inside `window`, else null.
wxWindow* OnTopButton(wxWindow& window, const wxString& label)
{
    for (wxWindow* child : window.GetChildren()) {
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabelText() == label)
            return button;
        if (wxWindow* inner = OnTopButton(*child, label)) return inner;
    }
    return nullptr;
}

// Answers each modal dialog as a user would once it stands on the screen: a
// click into its middle, then Escape, or a click on the button labelled
// `button` when one is named. Notes whether it stood above the window kept
// on top and took the answer; one that did not is closed after a bounded
// wait, so that the test goes on and says what went wrong.
class OnTopAnswerer : public wxModalDialogHook
{
public:
    explicit OnTopAnswerer(const wxWindow& onTop, wxString button = wxString())
        : m_onTop(tl::test::XWindowOf(onTop)), m_button(std::move(button))
    {
        m_poll.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_fallback.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Close(); });
        Register();
    }
    ~OnTopAnswerer() override { Unregister(); }
    OnTopAnswerer(const OnTopAnswerer&) = delete;
    OnTopAnswerer& operator=(const OnTopAnswerer&) = delete;

    std::vector<OnTopSeen> seen;

protected:
    int Enter(wxDialog* dialog) override
    {
        // The toolkit's file chooser comes here twice, through its own
        // modal call and its dialog's.
        if (dialog == m_open) return wxID_NONE;
        m_open = dialog;
        seen.push_back({dialog->GetTitle().utf8_string(), std::string()});
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog))
            seen.back().message = box->GetMessage().utf8_string();
        if (auto* chooser = dynamic_cast<wxFileDialog*>(dialog))
            seen.back().title = chooser->GetMessage().utf8_string();
        m_answered = false;
        // Timers, not queued calls: a native dialog runs the toolkit's own
        // loop, which fires them as well.
        m_poll.Start(20);
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog != m_open) return;
        seen.back().answered = m_answered;
        m_open = nullptr;
        m_poll.Stop();
        m_fallback.Stop();
    }

private:
    void Poll()
    {
        if (!m_open) return;
        const unsigned long window = tl::test::XWindowOf(*m_open);
        const std::vector<unsigned long> order = tl::test::StackingOrder();
        if (!window || std::find(order.begin(), order.end(), window) == order.end()) return;
        m_poll.Stop();
        OnTopSeen& now = seen.back();
        now.above = WaitUntilAbove(window, m_onTop);
        const wxRect area = tl::test::ScreenRectOf(window);
        now.active = ClickToActivate(window, wxPoint(area.x + area.width / 2, area.y + area.height / 2));
        if (m_button.empty()) {
            m_answered = tl::test::PressEscape();
        } else if (wxWindow* button = OnTopButton(*m_open, m_button)) {
            const wxRect place = button->GetScreenRect();
            m_answered = tl::test::ClickAt(wxPoint(place.x + place.width / 2, place.y + place.height / 2));
        }
        m_fallback.StartOnce(tl::test::kPlacedLimitMilliseconds);
    }

    // The answer never came.
    void Close()
    {
        if (!m_open) return;
        m_answered = false;
        wxDialog* dialog = m_open;
        if (dynamic_cast<wxMessageDialogBase*>(dialog) || dynamic_cast<wxFileDialog*>(dialog))
            tl::test::CloseNativeDialog(*dialog);
        else
            dialog->EndModal(wxID_CANCEL);
    }

    unsigned long m_onTop;
    wxString m_button;
    wxDialog* m_open = nullptr;
    bool m_answered = false;
    wxTimer m_poll;
    wxTimer m_fallback;
};

// Watches for the progress window; once it stands on the screen, notes
// whether it stands above `onTop` and clicks its Cancel where it shows. A
// click that never reaches it is followed, after a bounded wait, by a press
// from inside the program, so the work still ends.
class ProgressWatch
{
public:
    explicit ProgressWatch(unsigned long onTop) : m_onTop(onTop)
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(20);
    }
    ProgressWatch(const ProgressWatch&) = delete;
    ProgressWatch& operator=(const ProgressWatch&) = delete;

    std::optional<OnTopSeen> Seen() const { return m_seen; }

private:
    // The progress window while it exists.
    static wxGenericProgressDialog* Find()
    {
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window); dialog && dialog->IsShown())
                return dialog;
        return nullptr;
    }

    void Tick()
    {
        wxGenericProgressDialog* dialog = Find();
        if (!dialog) {
            if (m_seen) m_timer.Stop();
            return;
        }
        const wxLongLong now = wxGetLocalTimeMillis();
        wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
        if (!m_seen) {
            if (m_deadline == 0) m_deadline = now + tl::test::kPlacedLimitMilliseconds;
            const unsigned long window = tl::test::XWindowOf(*dialog);
            const std::vector<unsigned long> order = tl::test::StackingOrder();
            if (!window || std::find(order.begin(), order.end(), window) == order.end()) {
                if (now < m_deadline) return;
                // Never on the screen: the work is ended all the same.
                m_timer.Stop();
                if (cancel) tl::test::Click(cancel);
                return;
            }
            m_seen = OnTopSeen{dialog->GetTitle().utf8_string(), std::string()};
            m_window = window;
            m_deadline = now + tl::test::kPlacedLimitMilliseconds;
        }
        if (!m_clicked) {
            // The manager may restack the window after it shows.
            m_seen->above = tl::test::IsStackedAbove(m_window, m_onTop);
            if (!m_seen->above && now < m_deadline) return;
            if (!cancel) return;
            const wxRect button = cancel->GetScreenRect();
            tl::test::ClickAt(wxPoint(button.x + button.width / 2, button.y + button.height / 2));
            m_clicked = true;
            m_seen->answered = true;
            m_deadline = now + tl::test::kPlacedLimitMilliseconds;
            return;
        }
        if (dialog->WasCancelled() || now < m_deadline) return;
        m_seen->answered = false;
        m_timer.Stop();
        if (cancel) tl::test::Click(cancel);
    }

    unsigned long m_onTop;
    unsigned long m_window = 0;
    std::optional<OnTopSeen> m_seen;
    bool m_clicked = false;
    wxLongLong m_deadline = 0;
    wxTimer m_timer;
};

// The toolkit's save dialog the first time; after that the answer a user
// gives who names a file in a folder that does not exist.
class UnwritableSave : public WxPostDialogs
{
public:
    explicit UnwritableSave(std::wstring path) : m_path(std::move(path)) {}

    SaveAnswer ShowSaveDialog(const SaveRequest& request) override
    {
        if (!std::exchange(m_chooserShown, true)) return WxPostDialogs::ShowSaveDialog(request);
        return {kOk, 0, m_path};
    }

private:
    std::wstring m_path;
    bool m_chooserShown = false;
};

class ShownOverInspectToolpath : public ShownCommandWindows
{
protected:
    void TearDown() override
    {
        SetPostDialogs(nullptr);
        if (m_exeDir) SetExeDir(*m_exeDir);
        ShownCommandWindows::TearDown();
    }

    // A 60 x 40 x 20 part in a block of its size, and one slot cut to and
    // fro `passes` times.
    void Prepare(int passes)
    {
        CTolvaneDoc* doc = Controller().GetDoc();
        doc->SetGeometry(command_fixtures::BoxModel(60, 40, 20));
        const std::shared_ptr<CJob> job = doc->GetJob();
        job->SetStock(CRectStock::Make(Point(0, 0, 0), Point(60, 40, 20)));
        job->SetRetractHeight(5.0);
        job->SetMargin(10.0);
        std::vector<Point2d> path;
        for (int i = 0; i < passes; ++i) path.emplace_back(i % 2 == 0 ? 50.0 : 10.0, 20.0);
        ASSERT_TRUE(job->AddMachineOp(
            inspect_fixtures::Op(L"Slot", 1000, 300, inspect_fixtures::Cuts(10, 20, -5, path), 6.0)));
    }

    // The posts shipped beside the program in the build tree.
    void UseShippedPosts(PostDialogs& dialogs)
    {
        m_exeDir = GetExeDir();
        SetExeDir(std::filesystem::canonical("/proc/self/exe").parent_path().wstring());
        SetPostDialogs(&dialogs);
    }

private:
    std::optional<std::wstring> m_exeDir;
};

// Inspect Toolpath is kept on top. What its buttons opened was made for the
// main window, which stands beneath it: the save dialog's write error and
// the simulation's progress window opened out of sight, the one modal, the
// other with the only Cancel, and the program seemed to hang.
TEST_F(ShownOverInspectToolpath, WhatItsButtonsOpenStandsAboveItAndTakesTheAnswer)
{
    // Enough passes that the simulation still runs when its Cancel is
    // pressed, however long the window takes to show.
    ASSERT_NO_FATAL_FAILURE(Prepare(50000));
    const std::filesystem::path missing = UserDataPath().parent_path() / "no such folder" / "part.nc";
    UnwritableSave dialogs(missing.wstring());
    UseShippedPosts(dialogs);

    std::vector<OnTopSeen> seen;
    std::optional<OnTopSeen> progress;
    bool cancelled = false;
    bool usableAfter = false;
    inspect_fixtures::WhenInspecting when([&](InspectDialog& inspect) {
        ASSERT_TRUE(tl::test::WaitUntilPlaced(inspect));
        const unsigned long inspectWindow = tl::test::XWindowOf(inspect);
        ASSERT_TRUE(tl::test::YieldUntil(
            [inspectWindow] {
                const std::vector<unsigned long> order = tl::test::StackingOrder();
                return std::find(order.begin(), order.end(), inspectWindow) != order.end();
            },
            tl::test::kPlacedLimitMilliseconds))
            << "Inspect Toolpath never stood on the screen";
        {
            OnTopAnswerer answerer(inspect);
            // The save dialog, cancelled; then the file in the missing folder.
            tl::test::Click(wxWindow::FindWindowByName("idSave", &inspect));
            tl::test::Click(wxWindow::FindWindowByName("idSave", &inspect));
            seen = answerer.seen;
        }

        // The progress window's Cancel, pressed where the window shows. The
        // watch runs on each pass of the progress window's loop and waits in
        // none of its own: the window goes once the simulation ends.
        ProgressWatch watch(tl::test::XWindowOf(inspect));
        tl::test::Click(wxWindow::FindWindowByName("idSimulate", &inspect));
        progress = watch.Seen();
        cancelled = inspect_fixtures::Session().GetSimMeshHandle() == -1;
        usableAfter = inspect.IsEnabled() && inspect_fixtures::Session().IsDialogOpen();
    });
    EXPECT_TRUE(Controller().RunCommand("InspectToolpath")) << ::testing::PrintToString(shell.errors);
    ASSERT_TRUE(when.ran()) << "Inspect Toolpath never opened";

    std::string titles;
    for (const OnTopSeen& window : seen) titles += "\"" + window.title + "\" " + window.message + "\n";
    ASSERT_EQ(seen.size(), 2u) << "the save dialog and the write error; seen:\n" << titles;
    EXPECT_TRUE(seen[1].message.starts_with("Cannot open the G-code file")) << seen[1].message;
    for (const OnTopSeen& window : seen) {
        EXPECT_TRUE(window.above) << "\"" << window.title << "\" stands beneath Inspect Toolpath";
        EXPECT_TRUE(window.active) << "\"" << window.title << "\" never took a click into it";
        EXPECT_TRUE(window.answered) << "\"" << window.title << "\" did not end with Escape";
    }
    ASSERT_TRUE(progress.has_value()) << "the simulation's progress window never showed";
    EXPECT_TRUE(progress->above) << "\"" << progress->title << "\" stands beneath Inspect Toolpath";
    EXPECT_TRUE(progress->answered) << "a click on the progress window's Cancel did not reach it";
    EXPECT_TRUE(cancelled) << "the simulation was not cancelled";
    EXPECT_TRUE(usableAfter) << "Inspect Toolpath takes no input after the simulation";
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The welcome window is kept on top and modal. The machine list its Setup
// button offers was made for the main window and opened beneath it, where
// nothing could reach it.
TEST_F(ShownCommandWindows, TheMachineListOpenedFromTheWelcomeStandsAboveIt)
{
    std::vector<OnTopSeen> seen;
    bool reached = false;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        NoFileDialog* welcome = nullptr;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<NoFileDialog*>(window); dialog && dialog->IsShownOnScreen())
                welcome = dialog;
        if (!welcome) return;
        const std::vector<unsigned long> order = tl::test::StackingOrder();
        if (std::find(order.begin(), order.end(), tl::test::XWindowOf(*welcome)) == order.end()) return;
        poll.Stop();
        reached = true;
        {
            // The list takes no Escape: it has no Cancel button.
            OnTopAnswerer answerer(*welcome, "Select");
            // As the Setup button's menu does.
            Controller().RunCommand("selectmachine");
            seen = answerer.seen;
        }
        welcome->EndModal(wxID_CANCEL);
    });
    poll.Start(20);
    EXPECT_TRUE(Controller().RunCommand("no_file_loaded"));
    poll.Stop();
    ASSERT_TRUE(reached) << "the welcome window never stood on the screen";
    ASSERT_EQ(seen.size(), 1u) << "the machine list";
    EXPECT_EQ(seen[0].title, "Select Machine");
    EXPECT_TRUE(seen[0].above) << "the machine list stands beneath the welcome window";
    EXPECT_TRUE(seen[0].answered) << "the machine list's Select took no click";
}

// The parent of what opens next: the newest dialog kept on top that shows;
// a hidden one, a frame kept on top (the busy box) and an ordinary dialog
// do not count.
TEST_F(ShownCommandWindows, AWindowOpensOverTheNewestShownDialogKeptOnTop)
{
    EXPECT_EQ(GetDialogParent(), m_frame.get()) << "nothing kept on top shows";
    const auto make = [this](const char* title, long style) {
        auto* dialog = new wxDialog(m_frame.get(), wxID_ANY, title, wxDefaultPosition, wxSize(200, 100),
                                    wxCAPTION | style);
        dialog->Show();
        return dialog;
    };
    wxDialog* first = make("First", wxSTAY_ON_TOP);
    wxDialog* second = make("Second", wxSTAY_ON_TOP);
    wxDialog* plain = make("Plain", 0);
    auto* frameOnTop = new wxFrame(m_frame.get(), wxID_ANY, "Busy", wxDefaultPosition, wxSize(100, 50),
                                   wxSTAY_ON_TOP | wxFRAME_TOOL_WINDOW);
    frameOnTop->Show();
    EXPECT_EQ(GetDialogParent(), second);
    EXPECT_EQ(GetFrontDialogKeptOnTop(), second);
    second->Hide();
    EXPECT_EQ(GetDialogParent(), first);
    first->Destroy();
    EXPECT_EQ(GetDialogParent(), m_frame.get()) << "one about to be deleted";
    EXPECT_EQ(GetFrontDialogKeptOnTop(), nullptr);
    for (wxWindow* window : std::initializer_list<wxWindow*>{second, plain, frameOnTop}) window->Destroy();
}

} // namespace

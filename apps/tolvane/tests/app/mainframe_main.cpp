// The entry point of the main-window test program: the program's own
// start-up with a part on its command line, its start-up questions answered
// as a user would (OK) and the orientation closed, then the cases, all in
// this one process in any order. Before each case after the first the part
// is opened again as at start-up, so that each case finds the program as
// start-up left it; what a case leaves behind otherwise (windows, the
// queue, preferences) is put back after it (gui/CaseRestorer.h). A case that ends the program runs in a
// program of its own (mainframe::InOwnProgram).
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "app/SampleModel.h"
#include "app/TolvaneApp.h"
#include "commands/CCMDOrientGeometry.h"
#include "controller/Tolvane.h"
#include "dialogs/OrientDialog.h"
#include "gui/LeftPane.h"
#include "view/gl_fixture.h"

#include "gui/CaseRestorer.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/json_value.h"

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

std::filesystem::path g_home;
std::filesystem::path g_part;
TolvaneApp* g_app = nullptr;

// Names the one case a program started by InOwnProgram runs.
const char* const kOwnProgramVariable = "TOLVANE_MAINFRAME_CASE";

bool Settled()
{
    return mainframe::PartLoaded() && GetController()->GetQueuedCount() == 0 && !GetController()->IsBusy();
}

// Answers the questions of opening the part as a user would (OK:
// millimetres for the part) and closes the orientation once it shows, for
// the object's lifetime.
class StartupAnswers
{
public:
    StartupAnswers() : m_answer(wxID_OK)
    {
        m_closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
            if (OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
                dialog && dialog->IsShown())
                dialog->Hide();
        });
        m_closer.Start(50);
    }

private:
    mainframe::FixedAnswer m_answer;
    wxTimer m_closer;
};

// Runs the commands posted and queued so far as the program's loop would,
// until the part is loaded and nothing is queued or running.
void Settle()
{
    for (int tries = 0; tries < 12 && !mainframe::PumpUntil(Settled); ++tries) {}
}

// Opens the part of the command line again, unchanged, fitted in the view,
// in a new job, as start-up did, once whatever the case before left running
// has ended.
void OpenThePartAgain()
{
    if (!CMainFrame::Get()) return;
    mainframe::PumpUntil([] { return !GetController()->IsBusy(); });
    GetController()->ClearQueue();
    // Nothing to save: the case before is over.
    GetController()->GetDoc()->ClearModified();
    {
        const StartupAnswers answers;
        json_value args;
        args["filename"].set_string(g_part.string());
        EXPECT_TRUE(GetController()->RunCommand("open_stl_file", args)) << "the part opened again";
        GetController()->RunCommand("FitToWindow");
        Settle();
    }
    GetController()->GetDoc()->ClearModified();
}

// Brings the program back to its start before each case but the first
// (start-up has just done that).
class StartAgain : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (m_first) {
            m_first = false;
            return;
        }
        OpenThePartAgain();
    }

private:
    bool m_first = true;
};

} // namespace

namespace mainframe {

const std::filesystem::path& Home()
{
    return g_home;
}

std::filesystem::path DataFolder()
{
    return g_home / "xdg" / "Tolvane";
}

TolvaneApp& App()
{
    return *g_app;
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const wxStopWatch watch;
    while (!done() && watch.Time() < milliseconds) {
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

bool PumpUntilViewCaughtUp()
{
    CMainFrame* frame = CMainFrame::Get();
    if (!frame) return false;
    // The window's own requests come first: a fit it hands on is queued to
    // the view.
    return PumpUntil(viewtest::HandledSoFar(*frame->GetEventHandler()), viewtest::kViewLimitMilliseconds) &&
           PumpUntil(viewtest::HandledSoFar(*frame->GetView()), viewtest::kViewLimitMilliseconds);
}

void TryUndoTickAndDrag()
{
    CMainFrame* frame = CMainFrame::Get();
    wxCommandEvent undo(wxEVT_MENU, wxID_UNDO);
    frame->GetEventHandler()->ProcessEvent(undo);
    wxListCtrl* list = frame->GetSidePanel()->GetToolpathList();
    list->CheckItem(0, false);
    wxListEvent unchecked(wxEVT_LIST_ITEM_UNCHECKED, list->GetId());
    unchecked.m_itemIndex = 0;
    unchecked.SetEventObject(list);
    list->GetEventHandler()->ProcessEvent(unchecked);
    frame->GetSidePanel()->MoveToolpath(1, 0);
}

bool PartLoaded()
{
    auto model = std::dynamic_pointer_cast<CPolygonModel2>(GetController()->GetDoc()->GetGeometry());
    return model && model->GetObjectCount() > 0;
}

bool InOwnProgram()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (const char* only = std::getenv(kOwnProgramVariable); only && name == only) return true;

    // This program again, for this case alone: no sharding, shuffling or
    // report file of this run's applies to it.
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view variable(*entry);
        if (!variable.starts_with("GTEST_") && !variable.starts_with(kOwnProgramVariable))
            environment.emplace_back(variable);
    }
    environment.push_back(std::string(kOwnProgramVariable) + "=" + name);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + name;
    char* argv[] = {program.data(), filter.data(), nullptr};
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    EXPECT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    if (child > 0) {
        EXPECT_EQ(::waitpid(child, &status, 0), child);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << name << " failed in a program of its own (its output is above)";
    return false;
}

} // namespace mainframe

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
        // The first activation comes as in the program, once the main window
        // stands at the size it was placed at: its questions and every
        // case's windows are centred on the window's final place. Start-up
        // asks for the part's units and the display unit and shows the
        // orientation dialog.
        bool activated = false;
        {
            const StartupAnswers answers;
            activated = mainframe::PumpUntil([] { return g_app->HasActivated(); }, 60000);
            if (activated) Settle();
        }
        if (!activated) {
            fprintf(stderr, "The main window's first activation never came\n");
            result = 1;
        } else {
            // The part is opened again before the restorer takes its note of
            // what a case finds, so the windows of opening it are kept.
            ::testing::UnitTest::GetInstance()->listeners().Append(new StartAgain);
            tl::test::CaseRestorer::Register();
            result = RUN_ALL_TESTS();
        }
    }
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(g_home);
    return result;
}

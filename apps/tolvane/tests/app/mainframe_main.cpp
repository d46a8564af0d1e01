// The entry point of the main-window test program: the program's own
// start-up with a part on its command line, its start-up questions answered
// as a user would (OK) and the orientation closed, then the cases.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "app/SampleModel.h"
#include "app/Tolvane.h"
#include "app/TolvaneApp.h"
#include "commands/CCMDOrientGeometry.h"
#include "dialogs/OrientDialog.h"
#include "view/gl_fixture.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::filesystem::path g_home;
TolvaneApp* g_app = nullptr;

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

bool PartLoaded()
{
    auto model = std::dynamic_pointer_cast<CPolygonModel2>(GetController()->GetDoc()->GetGeometry());
    return model && model->GetObjectCount() > 0;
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
    const std::filesystem::path partPath = g_home / "part.stl";
    {
        std::ofstream out(partPath, std::ios::binary);
        const std::string bytes = base64Decode(GetSampleModelBase64());
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The program's own arguments: its path and the part.
    std::string program = "tolvane";
    std::string part = partPath.string();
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
            mainframe::FixedAnswer startup(wxID_OK);
            wxTimer closer;
            closer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
                if (OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
                    dialog && dialog->IsShown())
                    dialog->Hide();
            });
            closer.Start(50);
            const auto settled = [] {
                return mainframe::PartLoaded() && GetController()->GetQueuedCount() == 0 &&
                       !GetController()->IsBusy();
            };
            for (int tries = 0; tries < 12 && !mainframe::PumpUntil(settled); ++tries) {}
        }
        result = RUN_ALL_TESTS();
    }
    if (wxTheApp) wxTheApp->OnExit();
    wxEntryCleanup();
    std::filesystem::remove_all(g_home);
    return result;
}

// The entry point of the GUI test program: one toolkit application for all
// tests, initialised before the first and cleaned up after the last, and one
// process for all cases in any order: the test platform is installed before
// anything could install another, and what a case leaves behind is put back
// after it. The program runs on an X server of its own (scripts/with-xvfb.sh).
#include "app/Startup.h"
#include "platform/ImageHandlers.h"

#include "gui/CaseRestorer.h"
#include "gui/ScopedPlatform.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    tl::test::TestPlatform::Install();
    tl::test::CaseRestorer::Register();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        fprintf(stderr, "The toolkit could not start (is DISPLAY set?)\n");
        return 1;
    }
    InitImageHandlers();
    LoadDialogLayouts();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

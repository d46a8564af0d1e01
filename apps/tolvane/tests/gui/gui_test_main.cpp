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

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// GLib reads the user's data folder once, at its first use, and the toolkit
// keeps its list of recently used files there for the rest of the process.
// Cases give themselves folders of their own and remove them at their end,
// so a first use inside a case left the toolkit writing into a removed
// folder, with a warning on every later save of that list. The first use is
// made here instead, on a folder that lasts as long as the run. GLib is
// loaded with the toolkit; its headers are not needed for one call.
std::filesystem::path PinToolkitDataFolder()
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tolvane_gui_tests_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "xdg");
    ::setenv("XDG_DATA_HOME", (folder / "xdg").c_str(), 1);
    using Reader = const char* (*)();
    if (auto read = reinterpret_cast<Reader>(::dlsym(RTLD_DEFAULT, "g_get_user_data_dir"))) read();
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const std::filesystem::path toolkitFolder = PinToolkitDataFolder();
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
    std::error_code error;
    std::filesystem::remove_all(toolkitFolder, error);
    return result;
}

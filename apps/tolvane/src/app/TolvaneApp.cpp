#include "app/TolvaneApp.h"

#include "app/DataFolders.h"
#include "app/Tolvane.h"
#include "app/Version.h"
#include "platform/PlatformPaths.h"
#include "relief/ImageHandlers.h"
#include "relief/ReliefJobForm.h"
#include "view/ViewServices.h"

#include "tl/core/str.h"

#include <wx/frame.h>

#include <filesystem>
#include <system_error>

bool TolvaneApp::OnInit()
{
    SetAppName("Tolvane");
    InitImageHandlers();
    RegisterReliefJobForm();

    const std::string argv0 = argc > 0 ? argv[0].utf8_string() : std::string();
    std::wstring exeDir = toWide(ExecutableFolder(argv0));
    if (!exeDir.empty()) exeDir += static_cast<wchar_t>(std::filesystem::path::preferred_separator);
    SetExeDir(exeDir);

    std::error_code error;
    std::filesystem::create_directories(toNarrow(GetUserDataDir()), error);
    view::UseController(CTolvane::Get());

    auto* frame = new wxFrame(nullptr, wxID_ANY, GetVersionText(), wxDefaultPosition, wxSize(1024, 800));
    frame->Show();
    return true;
}

wxAppConsole* CreateTolvaneApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Tolvane");
    return new TolvaneApp;
}

#include "app/TolvaneApp.h"

#include "app/MainFrame.h"
#include "app/Startup.h"
#include "controller/CAMCommand.h"
#include "controller/DataFolders.h"
#include "controller/ExceptionText.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "controller/Version.h"
#include "gui/FirstSizeWait.h"
#include "platform/CrashLog.h"
#include "platform/ImageHandlers.h"
#include "platform/PlatformPaths.h"
#include "relief/ReliefJobForm.h"
#include "view/DrawPrimitives.h"
#include "view/ViewServices.h"

#include "camlib/dropcutter/CalcSettings.h"
#include "camlib/tools/MachineDefinition.h"
#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/log.h"
#include "tl/core/str.h"

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/msgdlg.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

void MakeFolder(const std::wstring& folder)
{
    std::error_code error;
    std::filesystem::create_directories(toNarrow(folder), error);
}

// The view's answers come from the controller, which outlives the view: its
// document, its current machine, its preferences and the running commands.
void InstallViewServices(CTolvane& controller)
{
    view::Services services;
    services.document = [&controller]() -> std::shared_ptr<CTolvaneDoc> {
        CTolvaneDoc* doc = controller.GetDoc();
        return doc ? doc->shared_from_this() : nullptr;
    };
    services.hidingGeometry = IsAnyCommandHidingGeometry;
    services.machineTravel = [&controller](double& x, double& y) {
        const MachineDefinition machine = controller.GetMachineStore().GetCurrentMachine();
        x = machine.x;
        y = machine.y;
    };
    services.thickLines = [] { return GetDisplayThickLines(*CTolvane::GetPreferences()); };
    view::SetServices(std::move(services));
}

} // namespace

bool TolvaneApp::Initialize(int& argc, wxChar** argv)
{
    // Read by the toolkit when it starts: classic scroll bars, shown beside
    // what they scroll, instead of indicators that appear only on hover.
    ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
    return wxApp::Initialize(argc, argv);
}

bool TolvaneApp::OnInit()
{
    // The data folders follow the application name, so it is set first.
    SetAppName("Tolvane");
    MakeFolder(GetUserDataDir());
    InstallCrashLog(toNarrow(GetUserDataDir()), GetBuildNumber());

    if (!ProcessorHasSse2()) {
        wxMessageBox(
            wxGetTranslation("Tolvane Requires SSE2 support.  You must have a Pentium 4 or newer CPU."),
            wxGetTranslation("Error"), wxOK | wxCENTRE);
        return false;
    }
    InitImageHandlers();

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(argv[i].utf8_string());
    const StartupSwitches switches = ParseStartupSwitches(args);
    if (switches.crash) ForceCrash();
    if (switches.gridDropCutter) CalcSettings::SetUseBvh(false);
    if (switches.writeBuildNumber) {
        WriteBuildNumberFile(std::filesystem::current_path().string(), GetBuildNumber());
        return false;
    }

    const std::string argv0 = argc > 0 ? argv[0].utf8_string() : std::string();
    std::wstring exeDir = toWide(ExecutableFolder(argv0));
    if (!exeDir.empty()) exeDir += static_cast<wchar_t>(std::filesystem::path::preferred_separator);
    SetExeDir(exeDir);

    // An explicit check: a release build must refuse to start on a failed
    // self-check just as a debug build does.
    if (!RunStartupSelfChecks()) {
        wxMessageBox(wxGetTranslation("A start-up self-check failed; Tolvane cannot run on this computer."),
                     wxGetTranslation("Error"), wxOK | wxCENTRE);
        return false;
    }

    CTolvane& controller = CTolvane::Get();
    Preferences* prefs = CTolvane::GetPreferences();
    RegisterReliefJobForm();

    const std::wstring dataDir = GetUserDataDir();
    const std::wstring localeDir = dataDir + L"locale/";
    MakeFolder(localeDir);
    LoadTranslation(localeDir);
    LoadDialogLayouts();

    InstallViewServices(controller);
    CMainFrame* frame = CMainFrame::GetOrCreate();
    const wxImage iconImage = LoadEmbeddedImage("tolvane_icon.png");
    if (iconImage.IsOk()) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(iconImage));
        frame->SetIcon(icon);
    }

    m_toolFileSetAside = LoadStartupToolLibrary(*controller.GetDoc()->GetToolLibrary(), dataDir);

    SetStartupPreferenceDefaults(*prefs);
    int32_t posX = 0, posY = 0, sizeX = 0, sizeY = 0;
    bool fullZero = false;
    prefs->GetInt("WindowPosX", posX);
    prefs->GetInt("WindowPosY", posY);
    prefs->GetInt("WindowSizeX", sizeX);
    prefs->GetInt("WindowSizeY", sizeY);
    prefs->GetBool("ShowFullProgramZero", fullZero);
    SetShowFullProgramZero(fullZero);
    prefs->Save();

    const int displayIndex = wxDisplay::GetFromWindow(frame);
    const wxRect area =
        wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex)).GetClientArea();
    const WindowPlacement place = PlaceMainWindow(posX, posY, sizeX, sizeY, area.width, area.height);
    frame->Move(place.x, place.y);
    frame->SetSize(place.width, place.height);
    // As the frame took it, within its minimum: the size the first
    // activation waits for.
    m_placedSize = frame->GetSize();

    frame->UpdateTitle();
    if (!switches.fileToOpen.empty()) {
        std::error_code error;
        m_fileToOpen = std::filesystem::absolute(switches.fileToOpen, error).string();
    }
    // Under a window manager the toolkit holds the first show back until the
    // manager has told the frame's border sizes, and then lays the frame out
    // once at a width of 2 pixels: a menu bar attached by then gets less than
    // its items' minimum and GTK reports a critical error. So the menus and
    // the first-start work wait for the show (at once without a manager).
    frame->Bind(wxEVT_SHOW, &TolvaneApp::OnMainFrameShown, this);
    frame->Show();
    frame->RefreshView();
    m_started = true;
    return true;
}

void TolvaneApp::OnMainFrameShown(wxShowEvent& event)
{
    event.Skip();
    CMainFrame* frame = CMainFrame::Get();
    if (!event.IsShown() || !frame || event.GetEventObject() != frame) return;
    frame->Unbind(wxEVT_SHOW, &TolvaneApp::OnMainFrameShown, this);
    frame->BuildMenus();
    // The first start's questions are centred on the frame, so they wait
    // until the window manager has given it the size it asked for.
    FirstSizeWait::Start(*frame, m_placedSize, [this] { FirstActivation(); });
}

void TolvaneApp::FirstActivation()
{
    if (m_activated) return;
    m_activated = true;
    if (CMainFrame* frame = CMainFrame::Get()) {
        frame->OnFirstActivate(m_fileToOpen, m_toolFileSetAside);
        frame->BuildMenus();
    }
}

int TolvaneApp::OnExit()
{
    if (m_started) {
        CTolvane::GetPreferences()->Save();
        CTolvane::Get().GetDoc()->GetToolLibrary()->Save();
    }
    return wxApp::OnExit();
}

bool TolvaneApp::OnExceptionInMainLoop()
{
    // Whatever happens here must not throw again: the toolkit would then
    // end the event loop, and with it the program and the unsaved job.
    try {
        const std::string text = CurrentExceptionText();
        RecordException("an exception reached the event loop: " + text);
        logError("An exception reached the event loop: " + text);
        CTolvane::Get().Error(
            toWide(wxGetTranslation("Error: ").utf8_string() + text +
                   wxGetTranslation("\nProgram may be in an unstable state.\n").utf8_string() +
                   wxGetTranslation("Please exit and restart.\n").utf8_string()));
    } catch (...) {
        RecordException("an exception reached the event loop and its report failed");
    }
    return true;
}

void TolvaneApp::OnUnhandledException()
{
    try {
        RecordException("an exception ended the program: " + CurrentExceptionText());
    } catch (...) {
        RecordException("an exception ended the program");
    }
    wxApp::OnUnhandledException();
}

wxAppConsole* CreateTolvaneApp()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "Tolvane");
    return new TolvaneApp;
}

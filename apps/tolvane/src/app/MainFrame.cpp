#include "app/MainFrame.h"

#include "app/CAMCommand.h"
#include "app/DataFolders.h"
#include "app/Preferences.h"
#include "app/RecentFiles.h"
#include "app/RunCommandEvent.h"
#include "app/SampleModel.h"
#include "app/Version.h"
#include "commands/CCMDOpen.h"
#include "dialogs/CdlgPrefs.h"
#include "gui/LeftPane.h"
#include "gui/UIScale.h"
#include "relief/ReliefModel.h"
#include "view/DrawPrimitives.h"
#include "view/GLView.h"
#include "view/RenderStandard.h"
#include "view/UICallback.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/log.h"
#include "tl/core/str.h"

#include <wx/accel.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <fmt/format.h>

#include <cstdio>

namespace {

CMainFrame* g_frame = nullptr;
int g_menuIdCounter = frame_ids::kFirstCommand;

constexpr int kNoId = 0;
// Marks the place of the recent-files submenu in the table.
constexpr int kRecentFilesPlace = -1;
// A submenu of command items begins (label = its title) and ends.
constexpr int kSubmenuBegin = -2;
constexpr int kSubmenuEnd = -3;

const char* const kRecentFilesLabel = "Recent Files";

wxString Tr(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

void AppendMenuToBar(wxMenuBar* bar, wxMenu* menu, const wxString& title)
{
    bar->Append(menu, title + "   ");
}

void CollectMenuItems(std::vector<wxMenuItem*>& items, wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetItemLabelText() == Tr(kRecentFilesLabel)) continue;
        items.push_back(item);
        if (wxMenu* sub = item->GetSubMenu()) CollectMenuItems(items, sub);
    }
}

} // namespace

const std::vector<MenuEntry>& GetMenuTable()
{
    static const std::vector<MenuEntry> table = {
        {"&File", "&Open", "Open", kNoId},
        {"&File", "Open 2D DXF", "Extrude2D", kNoId},
        {"&File", "&Append Check Surface", "Append", kNoId},
        {"&File", "Save Relief as &Bitmap", "SaveReliefAsBitmap", kNoId},
        {"&File", "&Save Relief as STL", "SaveRelief3d", kNoId},
        {"&File", "&Save Project", "SaveJob", kNoId},
        {"&File", "Save Project &As", "SaveJobAs", kNoId},
        {"&File", "&Close", nullptr, wxID_EXIT},
        {"&File", kRecentFilesLabel, nullptr, kRecentFilesPlace},
        {"&Edit", "Undo", nullptr, wxID_UNDO},
        {"&Edit", "Preferences", nullptr, wxID_PREFERENCES},
        {"&View", "View &Above", nullptr, frame_ids::kViewAbove},
        {"&View", "&Fit to Window", nullptr, frame_ids::kFit},
        {"&View", "Toggle Zero Marker Size", nullptr, frame_ids::kToggleZeroMarker},
        {"&Geometry", "Replace Geometry", "ReplaceGeometry", kNoId},
        {"&Geometry", "Set Geometry Size", "SetGeometrySize", kNoId},
        {"&Geometry", "&Scale Geometry", "ScaleGeometry", kNoId},
        {"&Geometry", "&Rotate Geometry", "RotateGeometry", kNoId},
        {"&Geometry", "Geometry &Properties", "GeomProps", kNoId},
        {"&Relief", "Smooth Relief", "SmoothBitmap", kNoId},
        {"&Job Setup", "Select Machine", "selectmachine", kNoId},
        {"&Job Setup", "List Tools", "ListTools", kNoId},
        {"&Job Setup", "Set Job Type", "SetJobType", kNoId},
        {"&Job Setup", "Define Stock", "definestock2", kNoId},
        {"&Job Setup", "Set Program Zero", "SetProgramZero3a", kNoId},
        {"&Job Setup", "Set &Retract Height", "RetractHeight", kNoId},
        {"&Job Setup", "Set Max &Depth", "setmaxdepth", kNoId},
        {"&Job Setup", "Set Machine Region", "DefineBoundary", kNoId},
        {"&Job Setup", "Cap Holes", nullptr, kSubmenuBegin},
        {"&Job Setup", "Cap All Holes", "capholes", kNoId},
        {"&Job Setup", "Remove Caps", "removecaps", kNoId},
        {"&Job Setup", "Cap Holes", nullptr, kSubmenuEnd},
        {"&Job Setup", "Set Geometry Supports", "MoveSupports", kNoId},
        {"Toolpaths", "Roughing", "roughing_toolpath", kNoId},
        {"Toolpaths", "Unified Finishing", "finishing3d_toolpath", kNoId},
        {"Toolpaths", "Cutout", "cutout_toolpath", kNoId},
        {"Toolpaths", nullptr, nullptr, kNoId},
        {"Toolpaths", "Parallel Finishing", "parallel_finish_toolpath", kNoId},
        {"Toolpaths", "Waterline Finishing", "waterline_finish_toolpath", kNoId},
        {"Toolpaths", "Pencil Finishing", "pencil_finish_toolpath", kNoId},
        {"Toolpaths", nullptr, nullptr, kNoId},
        {"Toolpaths", "Contour (2D)", "toolpath_contour", kNoId},
        {"Toolpaths", "Pocket (2D)", "toolpath_pocket", kNoId},
        {"Toolpaths", "Drilling", "drill", kNoId},
        {"&Help", "Getting Started", nullptr, frame_ids::kGettingStarted},
        {"&Help", "Add Default Tools", "add_default_tools", kNoId},
        {"&Help", "Check for Updates", "CheckForUpdates", kNoId},
        {"&Help", "About", nullptr, wxID_ABOUT},
    };
    return table;
}

wxString StripMnemonics(const wxString& text)
{
    wxString out = text;
    out.Replace("&", "");
    return out;
}

bool file_drop::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    if (names.empty()) return true;
    if (CTolvane::IsWorking()) return false;
    const Result result = CCMDOpen::Instance()->OpenFile(names[0].ToStdWstring());
    CMainFrame* frame = CMainFrame::Get();
    if (!result.IsOk() && frame) frame->MessageBox(Tr("Couldn't Open File."), Tr("Error"), wxOK);
    if (frame) frame->RefreshView();
    return result.IsOk();
}

// clang-format off
wxBEGIN_EVENT_TABLE(CMainFrame, wxFrame)
    EVT_MENU(wxID_HELP, CMainFrame::OnHelp)
    EVT_CLOSE(CMainFrame::OnClose)
    EVT_MENU(wxID_EXIT, CMainFrame::OnExit)
    EVT_MENU(wxID_UNDO, CMainFrame::OnUndo)
    EVT_MENU(frame_ids::kSaveShortcut, CMainFrame::OnSaveShortcut)
    EVT_MENU_RANGE(frame_ids::kFirstCommand, frame_ids::kLastCommand, CMainFrame::OnMenuCommand)
    EVT_MENU(wxID_ABOUT, CMainFrame::OnAbout)
    EVT_MENU(wxID_PREFERENCES, CMainFrame::OnPreferences)
    EVT_MENU(frame_ids::kGettingStarted, CMainFrame::OnGettingStarted)
    EVT_CHAR(CMainFrame::OnChar)
    EVT_MOUSEWHEEL(CMainFrame::OnMouseWheel)
    EVT_SIZE(CMainFrame::OnSize)
    EVT_MENU_RANGE(frame_ids::kFirstRecent, frame_ids::kLastRecent, CMainFrame::OnRecentFile)
    EVT_MENU_RANGE(frame_ids::kFirstPreset, frame_ids::kLastPreset, CMainFrame::OnViewPreset)
    EVT_IDLE(CMainFrame::OnIdle)
    EVT_SET_FOCUS(CMainFrame::OnSetFocus)
wxEND_EVENT_TABLE()
    // clang-format on

    CMainFrame* CMainFrame::GetOrCreate()
{
    if (!g_frame)
        new CMainFrame(nullptr, GetVersionText(), wxPoint(50, 50), wxSize(700, 600), wxDEFAULT_FRAME_STYLE);
    return g_frame;
}

CMainFrame* CMainFrame::Get()
{
    return g_frame;
}

CGLEngine* CMainFrame::GetMainGLEngine()
{
    return g_frame ? g_frame->GetGLEngine() : nullptr;
}

CMainFrame::CMainFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, frame_ids::kFrame, title, pos, size, style, "frame"),
      m_guiThread(std::this_thread::get_id())
{
    g_frame = this;
    SetDropTarget(new file_drop);
    m_recentFiles = std::make_unique<RecentFiles>();
    EnableAllCommands();

    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        logError("The requested OpenGL attributes are not supported");
    m_view = new GLView(this, attributes, "tlGLCanvas");
    m_view->SetDropTarget(new file_drop);

    // The view's 3-D clicks keep the focus; the frame answers these keys.
    wxAcceleratorEntry entries[11];
    entries[0].Set(wxACCEL_CTRL, 'Z', wxID_UNDO);
    entries[1].Set(wxACCEL_CTRL, 'F', frame_ids::kFit);
    entries[2].Set(wxACCEL_CTRL, 'A', frame_ids::kViewAbove);
    entries[3].Set(wxACCEL_CTRL, 'S', frame_ids::kSaveShortcut);
    for (int i = 0; i < 7; ++i) entries[4 + i].Set(wxACCEL_CTRL, '1' + i, frame_ids::kFirstPreset + i);
    SetAcceleratorTable(wxAcceleratorTable(11, entries));
    SetMinSize(wxSize(700, 700));

    Bind(tlEVT_RUN_COMMAND, &CMainFrame::OnRunCommand, this, frame_ids::kFrame);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleZeroMarker, this, frame_ids::kToggleZeroMarker);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ViewAbove(); }, frame_ids::kViewAbove);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { FitNow(); }, frame_ids::kFit);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RefreshView(); }, frame_ids::kFrame);

    m_sidePanel = new LeftPane(this, frame_ids::kSidePanel, Tr("Left Pane"), wxDefaultPosition,
                               wxSize(300, 500), wxTAB_TRAVERSAL);

    InstallWindowShell(this);
    GetController()->SetShell(this);
}

CMainFrame::~CMainFrame()
{
    m_closing = true;
    if (GetController()) GetController()->SetShell(nullptr);
    InstallWindowShell(nullptr);
    if (g_frame == this) g_frame = nullptr;
}

void CMainFrame::PostCommand(const std::string& name)
{
    tlRunCommandEvent event(tlEVT_RUN_COMMAND, frame_ids::kFrame, name);
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

void CMainFrame::PostCommand(const std::string& name, const json_value& args)
{
    tlRunCommandEvent event(tlEVT_RUN_COMMAND, frame_ids::kFrame, name, args);
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

void CMainFrame::OnRunCommand(tlRunCommandEvent& event)
{
    GetController()->QueueCommand(event.GetCommandName(), event.GetArgs());
    GetController()->RunQueuedCommands();
}

void CMainFrame::RefreshView()
{
    if (!OnGuiThread()) {
        GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, frame_ids::kFrame));
        return;
    }
    if (!m_view) return;
    m_view->Invalidate();
    m_view->Redraw();
}

void CMainFrame::FitToWindow()
{
    if (!OnGuiThread()) {
        GetEventHandler()->QueueEvent(new wxCommandEvent(wxEVT_MENU, frame_ids::kFit));
        return;
    }
    if (m_view) m_view->RequestFit();
}

void CMainFrame::FitNow()
{
    if (!m_view) return;
    m_view->Invalidate();
    m_view->Redraw();
    m_view->FitToWindow();
}

void CMainFrame::ViewAbove()
{
    if (!OnGuiThread()) {
        wxCommandEvent event(wxEVT_MENU, frame_ids::kViewAbove);
        GetEventHandler()->AddPendingEvent(event);
        return;
    }
    if (!m_view) return;
    m_view->GetEngine()->ResetView();
    FitToWindow();
    m_view->Refresh(true);
}

CGLEngine* CMainFrame::GetGLEngine()
{
    return m_view ? m_view->GetEngine() : nullptr;
}

void CMainFrame::FocusView()
{
    if (m_view) m_view->SetFocus();
}

void CMainFrame::AppendCommandItem(const wxString& label, const std::string& command, wxMenu* menu)
{
    CCAMCommand* found = FindCommand(command);
    if (!found || !found->IsEnabled()) return;
    menu->Append(++g_menuIdCounter, label);
    m_commandMap[StripMnemonics(label)] = command;
}

wxMenu* CMainFrame::BuildRecentFilesMenu()
{
    auto* menu = new wxMenu;
    m_recentFiles->Reload();
    for (int i = 0; i < m_recentFiles->GetCount(); ++i) {
        const std::wstring entry = m_recentFiles->Get(i);
        if (entry.empty()) continue;
        const wxFileName name(entry);
        menu->Append(frame_ids::kFirstRecent + i, name.GetName() + "." + name.GetExt());
    }
    if (menu->GetMenuItemCount() == 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

void CMainFrame::BuildMenus()
{
    wxMenuBar* old = GetMenuBar();
    if (old) SetMenuBar(nullptr);
    m_menuBar = new wxMenuBar;
    m_commandMap.clear();
    g_menuIdCounter = frame_ids::kFirstCommand;

    wxMenu* menu = nullptr;
    wxMenu* submenu = nullptr;
    std::string title;
    auto finish = [&] {
        if (menu) AppendMenuToBar(m_menuBar, menu, Tr(title.c_str()));
        menu = nullptr;
    };
    for (const MenuEntry& entry : GetMenuTable()) {
        if (!menu || title != entry.menu) {
            finish();
            menu = new wxMenu;
            title = entry.menu;
        }
        wxMenu* target = submenu ? submenu : menu;
        if (!entry.label) {
            target->AppendSeparator();
        } else if (entry.command) {
            AppendCommandItem(Tr(entry.label), entry.command, target);
        } else if (entry.fixedId == kSubmenuBegin) {
            submenu = new wxMenu;
        } else if (entry.fixedId == kSubmenuEnd) {
            menu->AppendSubMenu(submenu, Tr(entry.label));
            submenu = nullptr;
        } else if (entry.fixedId == kRecentFilesPlace) {
            if (wxMenu* recent = BuildRecentFilesMenu()) menu->AppendSubMenu(recent, Tr(kRecentFilesLabel));
        } else {
            target->Append(entry.fixedId, Tr(entry.label));
        }
    }
    finish();

    UpdateMenus(m_menuBar);
    SetMenuBar(m_menuBar);
    UpdateUndoMenu();
    delete old;
}

void CMainFrame::UpdateMenus(wxMenuBar* bar)
{
    CTolvaneDoc* doc = GetController()->GetDoc();
    const std::shared_ptr<CGeometry> geometry = doc->GetGeometry();
    const std::shared_ptr<CJob> job = doc->GetJob();
    const int jobType = job ? job->GetJobType() : 0;
    const bool conditions[5] = {jobType == 0, false, jobType == 1,
                                dynamic_cast<CPolygonModel2*>(geometry.get()) != nullptr,
                                dynamic_cast<tlReliefModel*>(geometry.get()) != nullptr};

    std::vector<wxMenuItem*> items;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectMenuItems(items, bar->GetMenu(i));
    for (wxMenuItem* item : items) {
        const auto mapped = m_commandMap.find(StripMnemonics(item->GetItemLabel()));
        if (mapped == m_commandMap.end()) continue;
        const CCAMCommand* command = GetController()->FindCommand(mapped->second);
        if (!command) continue;
        bool enabled = true;
        for (int bit = 0; bit < 5; ++bit)
            if (conditions[bit]) enabled = enabled && (command->GetAvailability() & (1 << bit)) != 0;
        item->Enable(enabled);
    }
}

std::string CMainFrame::CommandForLabel(const wxString& label) const
{
    const auto found = m_commandMap.find(StripMnemonics(label));
    return found == m_commandMap.end() ? std::string() : found->second;
}

void CMainFrame::OnMenuCommand(wxCommandEvent& event)
{
    std::fputs("MENU\n", stdout);
    if (m_inMenuCommand || CTolvane::IsWorking()) return;
    wxMenuItem* item = m_menuBar ? m_menuBar->FindItem(event.GetId()) : nullptr;
    if (!item) return;
    const std::string command = CommandForLabel(item->GetItemLabel());
    m_inMenuCommand = true;
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{m_inMenuCommand};
    GetController()->RunCommand(command);
}

void CMainFrame::OnClose(wxCloseEvent& event)
{
    CTolvane* controller = GetController();
    if (event.CanVeto()) {
        // The frame must outlive the command on the stack: the close is
        // carried out when it has returned.
        if (CTolvane::IsWorking() || (controller->IsBusy() && controller->IsBlockingClose())) {
            event.Veto();
            controller->RequestCloseWhenIdle();
            return;
        }
        if (controller->GetDoc()->IsModified()) {
            const CTolvane::SaveAnswer answer =
                controller->AskSaveChanges(Tr("Save changes before closing?").ToStdWstring());
            if (answer == CTolvane::SaveAnswer::Save) {
                if (controller->IsBusy()) {
                    event.Veto();
                    MessageBox(Tr("Finish the current operation before saving and closing Tolvane."),
                               Tr("Save Project"), wxOK | wxICON_INFORMATION);
                    return;
                }
                if (!controller->RunCommand("SaveJob")) {
                    event.Veto();
                    return;
                }
            } else if (answer != CTolvane::SaveAnswer::DontSave) {
                // Escape, the close box or anything else keeps the work.
                event.Veto();
                return;
            }
        }
    }
    controller->Shutdown();
    Preferences* prefs = CTolvane::GetPreferences();
    const wxPoint pos = GetPosition();
    const wxSize size = GetSize();
    prefs->SetInt("WindowPosX", pos.x);
    prefs->SetInt("WindowPosY", pos.y);
    prefs->SetInt("WindowSizeX", size.x);
    prefs->SetInt("WindowSizeY", size.y);
    m_closing = true;
    event.Skip();
}

void CMainFrame::OnExit(wxCommandEvent&)
{
    Close(false);
}

void CMainFrame::OnUndo(wxCommandEvent&)
{
    if (CTolvane::IsWorking()) return;
    GetController()->GetDoc()->Undo();
    UpdateUndoMenu();
    UpdateToolpathList();
    UpdateSidePanel();
    RefreshView();
}

void CMainFrame::OnSaveShortcut(wxCommandEvent&)
{
    PostCommand("SaveJob");
}

void CMainFrame::OnHelp(wxCommandEvent&)
{
    wxBusyCursor busy;
    wxLaunchDefaultBrowser(wxString(GetHelpDocumentAddress(GetDocsDir())));
}

void CMainFrame::OnGettingStarted(wxCommandEvent&)
{
    ShowGettingStarted();
}

void CMainFrame::ShowGettingStarted()
{
    wxLaunchDefaultBrowser(wxString::FromUTF8(GetGettingStartedURL()));
}

void CMainFrame::OnPreferences(wxCommandEvent&)
{
    {
        CdlgPrefs dialog(this);
        dialog.ShowModal();
    }
    // The units may have changed: every length shown must be written again,
    // whichever way the dialog was closed.
    CTolvane* controller = GetController();
    controller->UpdateSidePanel();
    controller->UpdateToolpathList();
    UpdateUndoMenu();
}

void CMainFrame::OnAbout(wxCommandEvent&)
{
    const double content = m_view ? m_view->GetContentScaleFactor() : 1.0;
    wxString text =
        wxString::Format(Tr("%s Build %ld\n\nTolvane is made by its own developers.\nIt comes with no "
                            "warranty; check every program before cutting."),
                         wxString(GetVersionText()), static_cast<long>(GetBuildNumber()));
    text += "\n\n" + Tr("Build Date: ") + GetBuildDate().Format("%m/%d/%Y");
    text += "\n\n" + wxString::Format("DPI Scaling: %.2f\n", GetUIScaleFactor()) +
            wxString::Format("Content Scaling: %.2f\n", content);
    text += "\n\n" + Tr("Data Directory:") + "\n" + wxString(GetUserDataDir());
    text += Tr("\n\n64-Bit Version");
    wxMessageDialog box(this, text, Tr("About") + " " + wxString(GetVersionText()), wxYES_NO | wxCENTRE);
    box.SetYesNoLabels(Tr("Ok"), Tr("Open Data Directory"));
    if (box.ShowModal() == wxID_NO) wxLaunchDefaultApplication(wxString(GetUserDataDir()));
}

void CMainFrame::OnToggleZeroMarker(wxCommandEvent&)
{
    Preferences* prefs = CTolvane::GetPreferences();
    bool full = true;
    prefs->GetBool("ShowFullProgramZero", full);
    prefs->SetBool("ShowFullProgramZero", !full);
    SetShowFullProgramZero(!full);
}

void CMainFrame::OnChar(wxKeyEvent& event)
{
    if (m_view) {
        if (UICallback* callback = m_view->GetEngine()->GetUICallback())
            if (callback->OnKey(event, true)) return;
    }
    const int code = event.GetKeyCode();
    if (code == WXK_LEFT || code == WXK_UP || code == WXK_RIGHT || code == WXK_DOWN) {
        if (m_view) m_view->OnArrowKey(event);
        return;
    }
    event.Skip();
}

void CMainFrame::OnMouseWheel(wxMouseEvent& event)
{
    if (m_view)
        m_view->OnMouseWheel(event);
    else
        event.Skip();
}

void CMainFrame::OnSize(wxSizeEvent& event)
{
    if (!m_view) {
        event.Skip();
        std::fputs("SIZE FAIL\n", stdout);
        return;
    }
    const wxSize client = GetClientSize();
    if (!m_sidePanel) {
        m_view->SetSize(0, 0, client.x, client.y);
        return;
    }
    const int panel = static_cast<int>(300 * GetUIScaleFactor());
    // The first size events come before the window has its size: a side
    // panel and view laid out in a few pixels get negative sizes, which the
    // toolkit reports on every start. The next event lays them out.
    if (client.x <= panel || client.y <= panel) return;
    m_sidePanel->Show();
    m_sidePanel->SetSize(0, 0, panel, client.y);
    m_view->SetSize(panel, 0, client.x - panel, client.y);
}

void CMainFrame::OnIdle(wxIdleEvent& event)
{
    GetController()->RunQueuedCommands();
    event.Skip();
}

void CMainFrame::OnSetFocus(wxFocusEvent&)
{
    FocusView();
}

void CMainFrame::OnRecentFile(wxCommandEvent& event)
{
    if (GetController()->IsBusy() || CTolvane::IsWorking()) return;
    const int index = event.GetId() - frame_ids::kFirstRecent;
    if (index >= m_recentFiles->GetCount()) return;
    m_recentFiles->Reload();
    const std::wstring entry = m_recentFiles->Get(index);
    m_recentFiles->Promote(index);
    if (!CCMDOpen::Instance()->OpenFile(entry).IsOk())
        wxMessageBox(Tr("Couldn't Open File."), Tr("Error"), wxOK | wxCENTRE);
}

void CMainFrame::OnViewPreset(wxCommandEvent& event)
{
    static const double angles[7][2] = {{0, 0},     {0, 180}, {-90, -90}, {90, -90},
                                        {180, -90}, {0, -90}, {-45, -45}};
    const int index = event.GetId() - frame_ids::kFirstPreset;
    if (!m_view || index < 0 || index >= 7) return;
    if (const std::shared_ptr<CGeometry> geometry = GetController()->GetDoc()->GetGeometry()) {
        const tl::Bounds bounds = geometry->GetBounds(CTransform(), true);
        if (bounds.IsValid()) m_view->GetEngine()->SetTarget(bounds.GetCenter());
    }
    m_view->GetEngine()->SetRotation(angles[index][0], angles[index][1]);
    FitToWindow();
    RefreshView();
}

void CMainFrame::OnNewFile()
{
    m_jobPath.clear();
    CTolvaneDoc* doc = GetController()->GetDoc();
    doc->ClearModified();
    doc->ClearUndo();
    BuildMenus();
    if (m_view) {
        m_view->GetEngine()->SetRenderController(CRenderStandard::Create());
        FocusView();
        m_view->GetEngine()->SetIsoView();
    }
    FitNow();
    CallAfter([this] {
        FitToWindow();
        RefreshView();
    });
    UpdateTitle();
}

void CMainFrame::UpdateTitle()
{
    wxString title = GetVersionText();
    // What is loaded, never the newest recent file: that may be from an
    // earlier run while the sample part is shown.
    if (!m_jobPath.empty())
        title += " - " + wxFileName(m_jobPath).GetFullName();
    else if (!m_loadedPath.empty())
        title += " - " + wxFileName(m_loadedPath).GetFullName();
    SetTitle(title);
}

void CMainFrame::AddRecentFile(const wxString& path)
{
    if (path.empty()) return;
    wxFileName name(path);
    name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                   wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
    m_recentFiles->Add(name.GetFullPath().ToStdWstring());
}

int CMainFrame::MessageBox(const wxString& message, const wxString& caption, long style)
{
    return wxMessageBox(message, caption, style, this);
}

void CMainFrame::OnFirstActivate(const std::string& fileToOpen)
{
    logInfo("CMainFrame::OnFirstActivate()");
    logInfo(fmt::format("DPI Scaling: {}", GetUIScaleFactor()));
    logInfo(fmt::format("Content Scaling: {}", m_view ? m_view->GetContentScaleFactor() : 1.0));

    Preferences* prefs = CTolvane::GetPreferences();
    prefs->SetDefaultInt("ShowChanges", 0);
    int32_t shown = 0;
    prefs->GetInt("ShowChanges", shown);
    if (shown != GetBuildNumber()) prefs->SetInt("ShowChanges", GetBuildNumber());

    RefreshView();

    prefs->SetDefaultInt("UpdateCounter", 20);
    int32_t counter = 20;
    prefs->GetInt("UpdateCounter", counter);
    counter -= 1;
    if (counter < 1) {
        counter = 10;
        wxMessageDialog ask(this, Tr("Would you like to check for program updates?"), wxEmptyString,
                            wxYES_NO | wxRESIZE_BORDER);
        if (ask.ShowModal() == wxID_YES) GetController()->RunCommand("CheckForUpdates");
    }
    prefs->SetInt("UpdateCounter", counter);

    if (GetController()->GetDoc()->GetToolLibrary()->GetCount() == 0)
        GetController()->QueueCommand("add_default_tools");

    if (fileToOpen.empty()) {
        json_value args;
        args["data"].set_string(base64Decode(GetSampleModelBase64()));
        args["units"].set_string("mm");
        args["no_orient"].set_bool(true);
        PostCommand("open_stl_file", args);
    } else {
        json_value args;
        args["filename"].set_string(fileToOpen);
        PostCommand("open_stl_file", args);
    }
    PostCommand("FitToWindow");
    PostCommand("SetDefaultUnits");
    if (fileToOpen.empty()) PostCommand("no_file_loaded");
}

void CMainFrame::UpdateSidePanel()
{
    if (m_sidePanel) m_sidePanel->UpdateFromDoc(GetController()->GetDoc());
}

void CMainFrame::UpdateToolpathList()
{
    if (m_sidePanel) m_sidePanel->UpdateToolpathList(GetController()->GetDoc());
}

void CMainFrame::UpdateUndoMenu()
{
    if (!m_menuBar) return;
    wxMenuItem* item = m_menuBar->FindItem(wxID_UNDO);
    const bool canUndo = GetController()->GetDoc()->CanUndo();
    if (item && item->IsEnabled() != canUndo) item->Enable(canUndo);
}

void CMainFrame::ShowError(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), Tr("Error"), wxOK | wxCENTRE);
}

void CMainFrame::CloseLater()
{
    CallAfter([this] { Close(false); });
}

void CMainFrame::OnUndoChanged(CTolvaneDoc*)
{
    UpdateUndoMenu();
}

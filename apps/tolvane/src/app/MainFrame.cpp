/*
 * Runs the main window: it lays out the 3-D view and the side panel and turns menu items, keys,
 * drops and closing into controller commands or view changes. Items with command ids run at once
 * through their label, while posted commands travel as pending events to `OnRunCommand`, which
 * puts them in the controller's queue and drains it; idle events drain it again. View requests
 * from other threads come back to the GUI thread as menu events whose ids the constructor binds.
 * The constructor installs the frame as the controller's shell once its children exist, and the
 * destructor withdraws it first.
 */
#include "app/MainFrame.h"

#include "app/FirstStart.h"
#include "app/RunCommandEvent.h"
#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/RecentFiles.h"
#include "controller/Version.h"
#include "dialogs/CdlgPrefs.h"
#include "gui/LeftPane.h"
#include "gui/UIScale.h"
#include "view/DrawPrimitives.h"
#include "view/GLView.h"
#include "view/RenderStandard.h"
#include "view/UICallback.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tl/geometry/Transform.h"

#include <wx/accel.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/utils.h>

#include <fmt/format.h>

#include <cstdio>

namespace {

// Set by the constructor and cleared by the destructor, so it is null outside the frame's life. It
// does not own the frame; wxWidgets deletes that.
CMainFrame* g_frame = nullptr;

// `text` must be UTF-8. A text without a translation comes back unchanged, so callers need no
// fallback.
wxString Tr(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

} // namespace

// The result tells the toolkit whether the drop was taken. The view is redrawn after a failed open
// too, once the message is closed.
bool file_drop::OnDropFiles(wxCoord, wxCoord, const wxArrayString& names)
{
    if (names.empty()) return true;
    // While the document is held the drop is refused before the opener can touch it, and no
    // message is shown.
    if (CTolvane::IsDocumentHeld()) return false;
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
    // The pointer from `new` is not kept here because the constructor stores itself in `g_frame`,
    // which is then returned.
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
    // Can be null even with a frame: `g_frame` is set before the view is made.
    return g_frame ? g_frame->GetGLEngine() : nullptr;
}

// The constructing thread is remembered as the GUI thread, and `OnGuiThread` compares against it,
// so the frame must be made on the thread that runs the event loop.
CMainFrame::CMainFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
                       long style)
    : wxFrame(parent, frame_ids::kFrame, title, pos, size, style, "frame"),
      m_guiThread(std::this_thread::get_id())
{
    // Set before any child is made, so code that runs while they are built can already find the
    // frame through `Get`.
    g_frame = this;
    SetDropTarget(new file_drop);
    m_recentFiles = std::make_unique<RecentFiles>();
    EnableAllCommands();

    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
    // Missing support is only logged; the view is still made with the same attributes.
    if (!wxGLCanvas::IsDisplaySupported(attributes))
        logError("The requested OpenGL attributes are not supported");
    m_view = new GLView(this, attributes, "tlGLCanvas");
    // A window owns and deletes its drop target, so the view needs its own object and cannot share
    // the frame's.
    m_view->SetDropTarget(new file_drop);

    // The view's 3-D clicks keep the focus; the frame answers these keys.
    wxAcceleratorEntry entries[11];
    entries[0].Set(wxACCEL_CTRL, 'Z', wxID_UNDO);
    entries[1].Set(wxACCEL_CTRL, 'F', frame_ids::kFit);
    entries[2].Set(wxACCEL_CTRL, 'A', frame_ids::kViewAbove);
    entries[3].Set(wxACCEL_CTRL, 'S', frame_ids::kSaveShortcut);
    // Fills slots 4 to 10 with Ctrl+1 to Ctrl+7. For i = 6 that is Ctrl+7 in slot 10, the last of
    // the 11, sending `kFirstPreset` + 6.
    for (int i = 0; i < 7; ++i) entries[4 + i].Set(wxACCEL_CTRL, '1' + i, frame_ids::kFirstPreset + i);
    SetAcceleratorTable(wxAcceleratorTable(11, entries));
    SetMinSize(wxSize(700, 700));

    // The id must be the one `PostCommand` puts in its events, or posted commands never reach the
    // handler.
    Bind(tlEVT_RUN_COMMAND, &CMainFrame::OnRunCommand, this, frame_ids::kFrame);
    Bind(wxEVT_MENU, &CMainFrame::OnToggleZeroMarker, this, frame_ids::kToggleZeroMarker);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ViewAbove(); }, frame_ids::kViewAbove);
    // Serves both Ctrl+F and a `FitToWindow` call from another thread, so either one fits at once
    // instead of leaving a request.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { FitNow(); }, frame_ids::kFit);
    // The frame's own id doubles as the menu id that carries a `RefreshView` from another thread.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RefreshView(); }, frame_ids::kFrame);

    m_sidePanel = new LeftPane(this, frame_ids::kSidePanel, Tr("Left Pane"), wxDefaultPosition,
                               wxSize(300, 500), wxTAB_TRAVERSAL);

    // Comes last: once the shell is installed, calls may arrive that use the view and the side
    // panel.
    InstallWindowShell(this);
    GetController()->SetShell(this);
}

CMainFrame::~CMainFrame()
{
    // `IsAlive` must answer false before the shell is withdrawn. The controller may already be
    // gone here, hence the null check.
    m_closing = true;
    if (GetController()) GetController()->SetShell(nullptr);
    InstallWindowShell(nullptr);
    // Cleared only if it still names this frame, so deleting one frame cannot hide another that
    // has taken its place.
    if (g_frame == this) g_frame = nullptr;
}

// Returns before the command has run. `AddPendingEvent` stores a clone, so the local event may go
// out of scope.
void CMainFrame::PostCommand(const std::string& name)
{
    tlRunCommandEvent event(tlEVT_RUN_COMMAND, frame_ids::kFrame, name);
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

// Pending events are handled in the order they were added, so a series of posts, such as the
// first-start sequence, reaches `OnRunCommand` in that order.
void CMainFrame::PostCommand(const std::string& name, const json_value& args)
{
    tlRunCommandEvent event(tlEVT_RUN_COMMAND, frame_ids::kFrame, name, args);
    event.SetEventObject(this);
    GetEventHandler()->AddPendingEvent(event);
}

// The command joins the controller's queue behind those already waiting, instead of overtaking
// them. Anything still queued afterwards gets another chance in `OnIdle`.
void CMainFrame::OnRunCommand(tlRunCommandEvent& event)
{
    GetController()->QueueCommand(event.GetCommandName(), event.GetArgs());
    GetController()->RunQueuedCommands();
}

void CMainFrame::RefreshView()
{
    if (!OnGuiThread()) {
        // `QueueEvent` takes ownership of the heap event, so it must not be deleted here.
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
    // On the GUI thread this only leaves a request with the view; callers that need the fit done
    // on return use `FitNow`.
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
    // Already on the GUI thread here, so this takes the direct branch and queues no further event.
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

// The caller owns the returned menu. Null means there is nothing to list.
wxMenu* CMainFrame::BuildRecentFilesMenu()
{
    auto* menu = new wxMenu;
    m_recentFiles->Reload();
    for (int i = 0; i < m_recentFiles->GetCount(); ++i) {
        const std::wstring entry = m_recentFiles->Get(i);
        if (entry.empty()) continue;
        const wxFileName name(entry);
        // The id carries the index in the list, not the position in the menu. If entry 1 is empty
        // and skipped, entry 2 still gets `kFirstRecent` + 2, and `OnRecentFile` finds the right
        // file.
        menu->Append(frame_ids::kFirstRecent + i, name.GetName() + "." + name.GetExt());
    }
    if (menu->GetMenuItemCount() == 0) {
        delete menu;
        return nullptr;
    }
    return menu;
}

// The old bar is detached first and deleted last. A detached bar no longer belongs to the frame,
// so it must be deleted here, and by then `m_menuBar` already points at the new one.
void CMainFrame::BuildMenus()
{
    wxMenuBar* old = GetMenuBar();
    if (old) SetMenuBar(nullptr);
    m_menuBar = BuildMenuBar(m_commandMap, [this] { return BuildRecentFilesMenu(); });
    UpdateMenus(m_menuBar);
    SetMenuBar(m_menuBar);
    UpdateUndoMenu();
    delete old;
}

void CMainFrame::UpdateMenus(wxMenuBar* bar)
{
    EnableMenuCommands(bar, m_commandMap, *GetController()->GetDoc());
}

// The map is keyed by the stripped label, so a lookup with the raw label would miss items that
// have a mnemonic.
std::string CMainFrame::CommandForLabel(const wxString& label) const
{
    const auto found = m_commandMap.find(StripMnemonics(label));
    return found == m_commandMap.end() ? std::string() : found->second;
}

void CMainFrame::OnMenuCommand(wxCommandEvent& event)
{
    std::fputs("MENU\n", stdout);
    // A command may show a dialog and so run a nested event loop. A menu event that arrives
    // meanwhile is dropped, not kept for later.
    if (m_inMenuCommand || CTolvane::IsWorking()) return;
    wxMenuItem* item = m_menuBar ? m_menuBar->FindItem(event.GetId()) : nullptr;
    if (!item) return;
    const std::string command = CommandForLabel(item->GetItemLabel());
    m_inMenuCommand = true;
    // Clears the flag on each way out, also when the command throws. Left set, it would make every
    // later command item do nothing.
    struct ClearFlag
    {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{m_inMenuCommand};
    GetController()->RunCommand(command);
}

// Each early return vetoes the event, which keeps the window. Reaching the end shuts the
// controller down, stores the window's place and lets the close go on.
void CMainFrame::OnClose(wxCloseEvent& event)
{
    CTolvane* controller = GetController();
    // A close that cannot be vetoed, such as a forced one, skips the waiting and the save
    // question.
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
                // The check above lets a busy controller pass if it does not block closing. Saving
                // is not started then, so the close is given up.
                if (controller->IsBusy()) {
                    event.Veto();
                    MessageBox(Tr("Finish the current operation before saving and closing Tolvane."),
                               Tr("Save Project"), wxOK | wxICON_INFORMATION);
                    return;
                }
                // If the save does not succeed the window stays open, so the unsaved work is not
                // lost.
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
    // Skipping passes the event to the toolkit's default handling, which destroys the frame.
    event.Skip();
}

void CMainFrame::OnExit(wxCommandEvent&)
{
    // False means the close may be vetoed, so Exit goes through the same questions in `OnClose` as
    // the close box.
    Close(false);
}

void CMainFrame::OnUndo(wxCommandEvent&)
{
    // The menu item is disabled meanwhile; the accelerator still reaches
    // this handler.
    if (CTolvane::IsDocumentHeld()) return;
    GetController()->GetDoc()->Undo();
    UpdateUndoMenu();
    UpdateToolpathList();
    UpdateSidePanel();
    RefreshView();
}

void CMainFrame::OnSaveShortcut(wxCommandEvent&)
{
    // Posted, not run here, so the save starts after this key handler has returned.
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
        // The inner block destroys the dialog before the lengths are written again.
        CdlgPrefs dialog(GetDialogParent());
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
    wxMessageDialog box(GetDialogParent(), text, Tr("About") + " " + wxString(GetVersionText()),
                        wxYES_NO | wxCENTRE);
    // The Yes and No buttons are only relabelled: "Open Data Directory" is the No button, which is
    // why `wxID_NO` opens the folder.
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

// The engine's callback sees the key first and consumes it by returning true. Arrow keys then go
// to the view, and the rest is skipped on to the toolkit.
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
    // At a scale of 1.5 the panel is 450 wide; a client area of 1200 x 800 then gives the view x =
    // 450 and a width of 750.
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
    // Without the skip the toolkit's own idle work would not run.
    event.Skip();
}

void CMainFrame::OnSetFocus(wxFocusEvent&)
{
    FocusView();
}

void CMainFrame::OnRecentFile(wxCommandEvent& event)
{
    if (GetController()->IsBusy() || CTolvane::IsDocumentHeld()) return;
    const int index = event.GetId() - frame_ids::kFirstRecent;
    if (index >= m_recentFiles->GetCount()) return;
    m_recentFiles->Reload();
    // Copied before `Promote`, after which the same index may name another file.
    const std::wstring entry = m_recentFiles->Get(index);
    m_recentFiles->Promote(index);
    if (!CCMDOpen::Instance()->OpenFile(entry).IsOk())
        wxMessageBox(Tr("Couldn't Open File."), Tr("Error"), wxOK | wxCENTRE, GetFrontDialogKeptOnTop());
}

void CMainFrame::OnViewPreset(wxCommandEvent& event)
{
    // One pair of `SetRotation` arguments for each preset. Ctrl+3 sends `kFirstPreset` + 2, so
    // index 2 picks -90, -90.
    static const double angles[7][2] = {{0, 0},     {0, 180}, {-90, -90}, {90, -90},
                                        {180, -90}, {0, -90}, {-45, -45}};
    const int index = event.GetId() - frame_ids::kFirstPreset;
    if (!m_view || index < 0 || index >= 7) return;
    // Turns the view about the centre of the part. Without a part, or with invalid bounds, the old
    // target stays and only the rotation changes.
    if (const std::shared_ptr<CGeometry> geometry = GetController()->GetDoc()->GetGeometry()) {
        const tl::Bounds bounds = geometry->GetBounds(CTransform(), true);
        if (bounds.IsValid()) m_view->GetEngine()->SetTarget(bounds.GetCenter());
    }
    m_view->GetEngine()->SetRotation(angles[index][0], angles[index][1]);
    FitToWindow();
    RefreshView();
}

// Clears the job path, so a caller that opens a job must call `SetJobPath` after this, not before.
// The flags are cleared before `BuildMenus`, which reads the document to enable the items.
void CMainFrame::OnNewFile()
{
    m_jobPath.clear();
    CTolvaneDoc* doc = GetController()->GetDoc();
    doc->ClearModified();
    doc->ClearUndo();
    BuildMenus();
    // The new document is read from its first value on. At the top, the rows
    // the new geometry hides take nothing away above the view, so hiding
    // them scrolls nothing: the toolkit complains of every hidden control a
    // scroll moves.
    if (m_sidePanel) m_sidePanel->Scroll(0, 0);
    if (m_view) {
        m_view->GetEngine()->SetRenderController(CRenderStandard::Create());
        FocusView();
        m_view->GetEngine()->SetIsoView();
    }
    FitNow();
    // Fits once more from the event loop, after this call has returned, so the fit also reflects
    // layout changes handled by then.
    CallAfter([this] {
        FitToWindow();
        RefreshView();
    });
    UpdateTitle();
}

// A job's name wins over the loaded part's, and only the file name is shown: /jobs/plate.job adds
// " - plate.job".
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
    // Brings different spellings of one file to the same absolute path: ../a/part.stl seen from
    // /home/b becomes /home/a/part.stl. Letter case is not normalised.
    name.Normalize(wxPATH_NORM_ENV_VARS | wxPATH_NORM_DOTS | wxPATH_NORM_TILDE | wxPATH_NORM_ABSOLUTE |
                   wxPATH_NORM_LONG | wxPATH_NORM_SHORTCUT);
    m_recentFiles->Add(name.GetFullPath().ToStdWstring());
}

int CMainFrame::MessageBox(const wxString& message, const wxString& caption, long style)
{
    // Returns `wxMessageBox` values such as `wxOK` or `wxYES`, not the `wxID_` values that
    // `ShowModal` gives.
    return wxMessageBox(message, caption, style, GetDialogParent());
}

void CMainFrame::OnFirstActivate(const std::string& fileToOpen, const ToolFileSetAside& toolFile)
{
    logInfo("CMainFrame::OnFirstActivate()");
    logInfo(fmt::format("DPI Scaling: {}", GetUIScaleFactor()));
    logInfo(fmt::format("Content Scaling: {}", m_view ? m_view->GetContentScaleFactor() : 1.0));
    // The first questions may come before any part is opened (a file named on
    // the command line opens after them): the side panel behind them shows
    // the job's values, not its placeholders.
    UpdateSidePanel();

    // The opening commands are only posted, so they run after this returns; the question about
    // updates is asked inside the call.
    RunFirstStart(*this, *GetController(), fileToOpen, toolFile);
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
    const bool canUndo = GetController()->GetDoc()->CanUndo() && !CTolvane::IsDocumentHeld();
    // The item is touched only when its state changes, as this runs on every undo change. A bar
    // without an Undo item is left alone.
    if (item && item->IsEnabled() != canUndo) item->Enable(canUndo);
}

// Both controls depend on whether the document is held, so this must run when a hold begins and
// when it ends, or they keep the old state.
void CMainFrame::UpdateEditing()
{
    UpdateUndoMenu();
    if (m_sidePanel) m_sidePanel->EnableToolpathEdits(!CTolvane::IsDocumentHeld());
}

void CMainFrame::ShowError(const std::string& text)
{
    wxMessageBox(wxString::FromUTF8(text), Tr("Error"), wxOK | wxCENTRE, GetFrontDialogKeptOnTop());
}

void CMainFrame::CloseLater()
{
    // Deferred so that the caller's stack unwinds before the frame can go. `OnClose` may still ask
    // about saving and veto.
    CallAfter([this] { Close(false); });
}

void CMainFrame::OnUndoChanged(CTolvaneDoc*)
{
    // The state is read from the controller's current document, not from the one passed in.
    UpdateUndoMenu();
}

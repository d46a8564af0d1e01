#pragma once
/// `CMainFrame`: the program's one top-level window. It holds the 3-D view
/// and the place of the side panel, builds its menu bar from the command
/// table (each command item runs its command by name through the
/// controller), keeps the recent files and the current job path, drains the
/// controller's queue when idle and asks whether to save a modified job
/// before it closes.
///
/// Thread rules: GUI thread, except `PostCommand`, `RefreshView`,
/// `FitToWindow` and `ViewAbove`, which any thread may call (off the GUI
/// thread they only queue an event).

#include "app/MenuTable.h"
#include "app/Startup.h"
#include "controller/Tolvane.h"

#include "tolvane/job/EventWatcher.h"

#include "tl/core/json_value.h"

#include <wx/dnd.h>
#include <wx/frame.h>

#include <map>
#include <memory>
#include <string>
#include <thread>

class CGLEngine;
class GLView;
class LeftPane;
class RecentFiles;
class wxMenu;
class wxMenuBar;

/// Hands the first dropped file to the extension dispatcher; a file no
/// opener takes shows "Couldn't Open File.".
class file_drop : public wxFileDropTarget
{
public:
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override;
};

class CMainFrame : public wxFrame, public CEventWatcher, public ControllerShell
{
public:
    /// The process's frame, made on the first call (700 x 600 at 50, 50,
    /// titled with the version text).
    static CMainFrame* GetOrCreate();
    /// The frame, null before it exists and after it is deleted.
    static CMainFrame* Get();
    /// The frame's 3-D view engine; null while there is no frame or view.
    /// GUI thread.
    static CGLEngine* GetMainGLEngine();

    CMainFrame(wxWindow* parent, const wxString& title, const wxPoint& pos, const wxSize& size,
               long style = wxDEFAULT_FRAME_STYLE);
    ~CMainFrame() override;

    /// Queues a run of the command on the GUI thread (any thread).
    void PostCommand(const std::string& name);
    void PostCommand(const std::string& name, const json_value& args) override;

    /// Redraws the 3-D view (any thread).
    void RefreshView() override;
    /// Fits the view to the part once pending events ran (any thread).
    void FitToWindow() override;
    /// Fits now (GUI thread).
    void FitNow() override;
    /// Looks straight down and fits (any thread).
    void ViewAbove() override;

    GLView* GetView() const { return m_view; }
    CGLEngine* GetGLEngine() override;
    wxWindow* GetWindow() override { return this; }
    LeftPane* GetSidePanel() const { return m_sidePanel; }
    void FocusView() override;

    /// Replaces the menu bar with a new one built from the table, enabled
    /// from the document's geometry and job.
    void BuildMenus() override;
    /// Enables each command item from its command's availability mask.
    void UpdateMenus(wxMenuBar* bar);
    /// The command an item's label (without '&') stands for; empty when
    /// none.
    std::string CommandForLabel(const wxString& label) const;

    /// After a model or job was opened: clears the job path, the modified
    /// flag and the undo list, rebuilds the menus, scrolls the side panel to
    /// its top, shows the part from the iso view fitted and retitles the
    /// window.
    void OnNewFile() override;
    void UpdateTitle() override;
    /// Normalises `path` and puts it first in the recent files.
    void AddRecentFile(const wxString& path) override;
    RecentFiles& GetRecentFiles() { return *m_recentFiles; }
    void SetJobPath(const wxString& path) override { m_jobPath = path; }
    /// The file the shown part was opened from (empty for the built-in
    /// sample part); the title names it while no job file is.
    void SetLoadedPath(const wxString& path) override { m_loadedPath = path; }
    wxString GetJobPath() const override { return m_jobPath; }
    int MessageBox(const wxString& message, const wxString& caption, long style);

    /// Runs once after the window is first shown: logs the scale factors,
    /// then the first-start sequence (`RunFirstStart`) keeps "ShowChanges"
    /// and "UpdateCounter", may offer the update check, and posts the units
    /// question, the report of a tool file the start could not read
    /// (`toolFile`) or take whole, the default tools when the library is
    /// empty, and then opens `fileToOpen` (UTF-8) or, when empty, shows the
    /// built-in sample part (before the units question) and the welcome
    /// panel.
    void OnFirstActivate(const std::string& fileToOpen = std::string(),
                         const ToolFileSetAside& toolFile = {});

    // ControllerShell
    bool IsAlive() const override { return !m_closing; }
    void UpdateSidePanel() override;
    void UpdateToolpathList() override;
    void UpdateUndoMenu() override;
    void UpdateEditing() override;
    void ShowError(const std::string& text) override;
    void CloseLater() override;
    void ShowGettingStarted() override;

    // CEventWatcher
    void OnUndoChanged(CTolvaneDoc* doc) override;

    /// Handlers, public so tests can drive them without a window manager.
    void OnClose(wxCloseEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnRecentFile(wxCommandEvent& event);
    void OnViewPreset(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    /// Opens the getting-started page (also the side panel's Help menu).
    void OnGettingStarted(wxCommandEvent& event);
    /// Opens the preferences and refreshes the side panel and the Undo menu
    /// once they close.
    void OnPreferences(wxCommandEvent& event);

private:
    wxMenu* BuildRecentFilesMenu();
    bool OnGuiThread() const { return std::this_thread::get_id() == m_guiThread; }

    void OnExit(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnSaveShortcut(wxCommandEvent& event);
    void OnHelp(wxCommandEvent& event);
    void OnToggleZeroMarker(wxCommandEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnSetFocus(wxFocusEvent& event);
    void OnRunCommand(class tlRunCommandEvent& event);

    GLView* m_view = nullptr;
    LeftPane* m_sidePanel = nullptr;
    std::map<wxString, std::string> m_commandMap;
    wxMenuBar* m_menuBar = nullptr;
    std::unique_ptr<RecentFiles> m_recentFiles;
    wxString m_jobPath;
    wxString m_loadedPath;
    std::thread::id m_guiThread;
    bool m_inMenuCommand = false;
    bool m_closing = false;

    wxDECLARE_EVENT_TABLE();
};

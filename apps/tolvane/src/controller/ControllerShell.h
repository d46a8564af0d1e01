#pragma once
/// `ControllerShell`: what the controller, the commands and the dialogs ask
/// of the program's main window. The main window implements it; nothing
/// below the main window includes the window's own header, so commands and
/// dialogs can run (and be tested) with a recorder or with no window at all.
///
/// Two installations: the controller's own (`CTolvane::SetShell`, used for
/// the outcome of each command) and the process's window
/// (`InstallWindowShell`, found with `GetWindowShell`), which is null before
/// the main window exists and after it is deleted.
///
/// Thread rules: user-interface thread, except `RefreshView`,
/// `FitToWindow`, `ViewAbove` and `PostCommand`, which any thread may call
/// (off the user-interface thread they only queue an event).

#include "tl/core/json_value.h"

#include <string>

class CGLEngine;
class wxString;
class wxWindow;

class ControllerShell
{
public:
    virtual ~ControllerShell() = default;
    /// False once the main window is being deleted.
    virtual bool IsAlive() const = 0;
    /// Rewrites the side panel's job values.
    virtual void UpdateSidePanel() = 0;
    /// Rebuilds the side panel's toolpath list.
    virtual void UpdateToolpathList() = 0;
    /// Enables the Undo menu item from the document's undo list, while no
    /// command holds the document (`CTolvane::IsDocumentHeld`).
    virtual void UpdateUndoMenu() = 0;
    /// A command started or ended: offers the window's own edits of the
    /// document (Undo, the side panel's toolpath list) only while no command
    /// holds it. The default does nothing.
    virtual void UpdateEditing() {}
    /// Shows `text` unchanged in a centred box captioned "Error" with an OK
    /// button, over the dialog kept on top that shows (else without a parent
    /// of its own choosing), and returns when it is dismissed.
    virtual void ShowError(const std::string& text) = 0;
    /// Closes the main window once the current event has been handled; the
    /// controller calls it when a close asked while it was busy may now be
    /// carried out. The default does nothing.
    virtual void CloseLater() {}

    // ---- The window, for dialogs and views --------------------------------
    /// The window dialogs are parented to and placed over; null by default.
    virtual wxWindow* GetWindow() { return nullptr; }
    /// The 3-D view's engine; null while there is no view.
    virtual CGLEngine* GetGLEngine() { return nullptr; }
    /// Redraws the 3-D view.
    virtual void RefreshView() {}
    /// Fits the view to the part once pending events ran.
    virtual void FitToWindow() {}
    /// Fits the view to the part now.
    virtual void FitNow() {}
    /// Looks straight down and fits.
    virtual void ViewAbove() {}
    /// Gives the keyboard focus to the 3-D view.
    virtual void FocusView() {}
    /// Rebuilds the menu bar, enabled from the document's geometry and job.
    virtual void BuildMenus() {}
    /// Queues a run of the named command on the user-interface thread.
    virtual void PostCommand(const std::string& name, const json_value& args)
    {
        (void)name;
        (void)args;
    }
    /// Opens the getting-started page.
    virtual void ShowGettingStarted() {}

    // ---- The loaded file ---------------------------------------------------
    /// After a model or job was opened: clears the job path, the modified
    /// mark and the undo list, rebuilds the menus, scrolls the side panel to
    /// its top, shows the part from the iso view fitted and retitles the
    /// window.
    virtual void OnNewFile() {}
    /// The file the shown part was opened from (empty for the built-in
    /// sample part); the title names it while no job file is.
    virtual void SetLoadedPath(const wxString& path) { (void)path; }
    /// Normalises `path` and puts it first in the recent files.
    virtual void AddRecentFile(const wxString& path) { (void)path; }
    /// The job file the document was last saved to or opened from; empty
    /// when none.
    virtual wxString GetJobPath() const;
    virtual void SetJobPath(const wxString& path) { (void)path; }
    /// Retitles the window from the job path or the loaded file.
    virtual void UpdateTitle() {}
};

/// Installs the process's main window (null removes it).
void InstallWindowShell(ControllerShell* shell);
/// The process's main window, null before it exists and after it goes.
ControllerShell* GetWindowShell();
/// The main window, which the windows kept on top (wxSTAY_ON_TOP) and the
/// prompts that stand beside it are parented to; null without one.
wxWindow* GetShellWindow();
/// The newest shown dialog kept on top (wxSTAY_ON_TOP) that is not being
/// deleted, else null. A window manager stacks such a window above every
/// window that is not transient for it, so a window opened for the main
/// window while it shows opens beneath it, out of sight but modal.
wxWindow* GetFrontDialogKeptOnTop();
/// The parent of a window made and ended within one call (a modal dialog,
/// a message or question box, a file chooser, a progress window):
/// `GetFrontDialogKeptOnTop`, else the main window (else null). A site that
/// otherwise leaves the choice to the toolkit passes
/// `GetFrontDialogKeptOnTop` alone. Not for a window that may outlive the
/// call: the toolkit deletes a window with its parent.
/// User-interface thread.
wxWindow* GetDialogParent();
/// The main window's 3-D view engine, else null.
CGLEngine* GetShellGLEngine();
/// Redraws the main window's 3-D view when there is one.
void RefreshShellView();

#pragma once
/// `CTolvane`: the application controller, one object for the whole
/// process. It owns the document and the store of machine definitions and
/// material presets (`MachineStore`), and runs the registered commands by
/// name, at once or from its queue.
///
/// Running commands: `RunCommand` refuses silently (false) while shutting
/// down, for a name no command has, for a disabled command, and for a
/// command that may not nest while another such command runs. Nesting is
/// counted: a command that may nest and returns inside another leaves the
/// controller busy until the outer one returns, so the queue never takes
/// requests off meanwhile. After a command the main window is refreshed and
/// an error result or an escaped exception is shown, through the
/// `ControllerShell` the main window installs.
///
/// Busy state: while a command's worker thread runs (`WorkerScope`, which
/// the long-operation helpers open), every window but the busy box is
/// disabled and `RunCommand` refuses. While any command runs, one that keeps
/// a list, a prompt or a picking open beside a usable main window included,
/// the main window's direct edits (undo, the side panel's toolpath list, drag
/// and drop, the recent files) check `IsDocumentHeld` and do nothing. A close
/// asked meanwhile is recorded (`RequestCloseWhenIdle`) and carried out
/// through the shell once no command runs.
///
/// Ownership: the document is shared (commands get its raw pointer); the
/// preferences store is a separate process-wide object, made on first use
/// and never destroyed (the application saves it at exit).
///
/// User-interface services: the controller is the process's `GuiPlatform`
/// (installed by `Get`); each request becomes a modal dialog, made and
/// destroyed within the call. While a dialog kept on top shows, each of
/// these dialogs is its child (`GetFrontDialogKeptOnTop`), so that it opens
/// above it.
///
/// Thread rules: user-interface thread only, except `IsBusy`, which any
/// thread may read, and the `GuiPlatform` services, which a worker thread may
/// call: they are handed to the user-interface thread and the worker waits
/// for the answer (the user-interface thread must be handling events then,
/// as it is while a long operation runs). Other threads ask for a command through the main
/// window's posted event, never through the queue.

#include "controller/ControllerShell.h"
#include "controller/MachineStore.h"
#include "controller/Result.h"

#include "camlib/tools/GuiPlatform.h"
#include "tl/core/json_value.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCAMCommand;
class wxWindow;
class CTolvaneDoc;
class Preferences;

class CTolvane : public GuiPlatform
{
public:
    /// The process's controller, made on the first call (which also creates
    /// the user's data and machines folders and loads the preferences).
    static CTolvane& Get();
    /// The process's controller once `Get` has made it, else null. For code
    /// that must not make it as a side effect (a document watcher).
    static CTolvane* GetExisting();

    /// A controller with a new document: creates the user's data folder and
    /// its "machines" folder when missing, loads "config.json" from the data
    /// folder into the preferences store, gives "MachineDefinitionUuid" and
    /// "Material" an empty default, and gives the document the material the
    /// "Material" preference names (exact description), else the first
    /// preset. Tests make their own; the program uses `Get`.
    CTolvane();
    ~CTolvane() override;
    CTolvane(const CTolvane&) = delete;
    CTolvane& operator=(const CTolvane&) = delete;

    CTolvaneDoc* GetDoc() { return m_doc.get(); }
    const CTolvaneDoc* GetDoc() const { return m_doc.get(); }
    /// The process-wide preferences store, made on the first call.
    static Preferences* GetPreferences();
    /// Installs the main window's services (null removes them). Without
    /// them a command's result is not shown and `RunCommand` answers false.
    void SetShell(ControllerShell* shell) { m_shell = shell; }

    /// The machine definitions, the current machine and the material
    /// presets.
    MachineStore& GetMachineStore() { return m_machineStore; }
    const MachineStore& GetMachineStore() const { return m_machineStore; }

    // ---- Commands ----------------------------------------------------------
    /// Runs the command named `name` (any case) with `args` at once; true
    /// only when it ran and returned an ok result. See the class comment for
    /// the refusals. Standard exceptions and `tl::Exception` escaping the
    /// command are shown as "Error: " + their text + the advice to restart;
    /// any other exception passes on, with the controller no longer busy.
    bool RunCommand(const std::string& name, const json_value& args = json_value());
    /// Appends a request to the queue; dropped while shutting down.
    void QueueCommand(const std::string& name, const json_value& args = json_value());
    /// Puts a request at the front of the queue, ahead of those queued
    /// before: the next step of the request that asks for it (File > Open's
    /// opener), which the user expects before anything that came after.
    /// Dropped while shutting down.
    void QueueCommandNext(const std::string& name, const json_value& args = json_value());
    /// Runs queued requests in order, one at a time, while no command runs;
    /// each is taken off before it runs, so a refused one is dropped. Returns
    /// true.
    bool RunQueuedCommands();
    void ClearQueue() { m_queue.clear(); }
    /// The number of queued requests.
    std::size_t GetQueuedCount() const { return m_queue.size(); }
    /// True while a command started through `RunCommand` is running.
    bool IsBusy() const { return m_busy.load() > 0; }
    /// True while a running command asks the main window not to close.
    bool IsBlockingClose() const;

    /// Marks a worker thread running for its lifetime and, with
    /// `disableWindows`, disables every top-level window that exists when it
    /// is made (a busy box made after it stays usable; a modal progress
    /// dialog disables the others itself). Nests. User-interface thread.
    class WorkerScope
    {
    public:
        explicit WorkerScope(bool disableWindows = true);
        ~WorkerScope();
        WorkerScope(const WorkerScope&) = delete;
        WorkerScope& operator=(const WorkerScope&) = delete;

    private:
        struct Disabled;
        std::unique_ptr<Disabled> m_disabled;
    };
    /// Keeps back, while some hold lives, every message (`Error`, `Warning`,
    /// `ShowMessage`) that a thread other than the user-interface thread
    /// sends: the sender goes on at once, and the messages are shown in
    /// order, on the user-interface thread, when the last hold ends. A busy
    /// box stays above every other window and would cover them. Nests.
    /// User-interface thread.
    class MessageHold
    {
    public:
        MessageHold();
        /// Ends the hold unless `Release` did.
        ~MessageHold();
        MessageHold(const MessageHold&) = delete;
        MessageHold& operator=(const MessageHold&) = delete;
        /// Ends the hold; when it was the last one, shows what was kept.
        void Release();

    private:
        bool m_holding = true;
    };
    /// True while some worker scope is open, in any controller; any thread.
    static bool IsWorking() { return s_workers.load() > 0; }
    /// True while the document takes no edit from the main window itself
    /// (Undo, the side panel's check marks and drags, a dropped or recent
    /// file): a worker runs, or a command runs. A command that waits in a
    /// hole list, a prompt or a picking leaves the window usable, but what
    /// it shows and will apply was read from the document as it was.
    /// User-interface thread.
    static bool IsDocumentHeld();
    /// Records a close of the main window asked while busy; it is carried
    /// out (`ControllerShell::CloseLater`) when the last running command
    /// returns.
    void RequestCloseWhenIdle() { m_closePending = true; }
    bool IsClosePending() const { return m_closePending; }

    /// Save / Don't Save / Cancel.
    enum class SaveAnswer
    {
        Save,
        DontSave,
        Cancel,
    };
    /// `question` in a box captioned "Save Project" with the buttons "Save",
    /// "Don't Save" and "Cancel" over the application's top window (over
    /// the dialog kept on top that shows, when one does); Escape and the
    /// close box answer Cancel.
    SaveAnswer AskSaveChanges(const std::wstring& question);
    /// Asked by every opener before it replaces the document: true at once
    /// for an unmodified document; otherwise asks "Save changes before
    /// opening another file?" and answers true for Don't Save, for Save when
    /// the job was saved ("SaveJob" run inside the calling command), and
    /// false for Cancel or a save that did not happen, leaving the document,
    /// its modified mark and its undo list as they were.
    bool MayReplaceDocument();
    /// Stops for good: no request is queued or run from now on, the queue is
    /// emptied, and every command is told to stop.
    void Shutdown();
    bool IsShuttingDown() const { return m_shutdown; }
    /// The registered command of that name (any case), or null.
    CCAMCommand* FindCommand(const std::string& name) const;
    CCAMCommand* GetCommand(const std::string& name) const { return FindCommand(name); }
    /// Disables the named command; false when no command has the name.
    bool DisableCommand(const std::string& name);
    void EnableAllCommands();
    /// `name` when a command of that name is registered; otherwise throws
    /// tl::Exception "Command <name> cannot be validated.".
    std::string ValidateCommandName(const std::string& name) const;

    /// Asks the main window to rewrite the side panel's values and its
    /// toolpath list; nothing without a main window.
    void UpdateSidePanel();
    void UpdateToolpathList();

    // ---- User-interface services -----------------------------------------
    /// `ShowMessage` captioned with the translated "Error".
    void Error(std::wstring message) override;
    /// `ShowMessage` captioned with the translated "Warning".
    void Warning(std::wstring message) override;
    /// A centred message box with an OK button, without a parent of its own
    /// choosing unless a dialog kept on top shows.
    void ShowMessage(std::wstring message, std::wstring caption) override;
    /// A Yes/No question; true only for Yes.
    bool AskYesNo(std::wstring message, std::wstring caption) override;
    /// A numeric prompt showing `value` with three decimals; " (unit)"
    /// follows the message when `unit` is not empty.
    bool AskDouble(std::wstring message, double& value, double min, double max, std::wstring unit) override;
    /// Converts `value` to the display unit (kept even on cancel), shows it
    /// clamped into that unit's bounds (3 decimals in millimetres, 4 in
    /// inches, " (mm)" or " (in)" after the message) and stores the answer
    /// clamped unless the bounds are equal; true on OK.
    bool AskDimension(std::wstring message, Dimension& value, double minMM, double maxMM, double minInch,
                      double maxInch) override;
    bool AskLong(std::wstring message, int32_t& value, int32_t min, int32_t max) override;
    bool AskText(std::wstring message, std::wstring& value) override;
    /// The tool picker over the application's top window (over the dialog
    /// kept on top that shows, when one does).
    std::shared_ptr<CTool> PickTool(std::shared_ptr<CTool> tool) override;

    /// AskDimension over a plain length `mm` that always holds millimetres;
    /// unchanged on cancel.
    bool AskLength(std::wstring message, double& mm, double minMM, double maxMM, double minInch,
                   double maxInch);
    /// Lets the user pick one of the document's tools over `parent`, with
    /// `tool` preselected: the very object, else an equal tool of the
    /// library, else the library's same cutter under its number; a tool
    /// whose number the library does not hold is added to the library first
    /// when the library takes it. One whose number names another cutter
    /// there (as when a job brings its own tool) is preselected by nothing
    /// and not added: the operation keeps it unless the user picks another.
    /// Returns the picked tool, or `tool` when none was picked.
    std::shared_ptr<CTool> PickTool(std::shared_ptr<CTool> tool, wxWindow* parent);
    /// The tool list the picker runs modally: over `parent`, library row
    /// `preselected` selected (-1: none), editing `controller`'s library;
    /// returns the library row picked, or -1.
    using ToolListDialog = std::function<int(wxWindow* parent, int preselected, CTolvane* controller)>;
    /// Installs the tool list; the tool list dialog installs itself before
    /// the program starts. Without one the picker picks nothing.
    static void SetToolListDialog(ToolListDialog dialog);
    /// The row of the document's tool library to preselect for `tool`
    /// (adding a tool whose number the library does not hold when the
    /// library takes it), or -1.
    int PreselectTool(const std::shared_ptr<CTool>& tool);
    /// True when lengths are shown in millimetres ("DisplayMM").
    bool IsDisplayMM() const;

    /// A request waiting in the queue.
    struct QueuedCommand
    {
        std::string name;
        json_value args;
    };
    /// The waiting requests, oldest first.
    const std::deque<QueuedCommand>& GetQueue() const { return m_queue; }

private:
    /// Runs an already accepted command and reports its outcome.
    bool RunAccepted(CCAMCommand* command, const json_value& args);
    void ShowError(const std::string& text);

    std::shared_ptr<CTolvaneDoc> m_doc;
    MachineStore m_machineStore;
    std::deque<QueuedCommand> m_queue;
    /// How many commands started through RunCommand are inside it.
    std::atomic<int> m_busy{0};
    bool m_shutdown = false;
    bool m_closePending = false;
    ControllerShell* m_shell = nullptr;
    /// Open worker scopes of the process.
    static std::atomic<int> s_workers;
};

/// The process's controller (`CTolvane::Get`).
CTolvane* GetController();
/// The preferences store (`CTolvane::GetPreferences`).
Preferences* GetPreferences();

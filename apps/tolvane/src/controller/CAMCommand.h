#pragma once
/// `CCAMCommand`: the base of every named command, and the process-wide
/// registry that finds commands by name without regard to case.
///
/// A command is one object of a derived class, made once as a static object
/// and alive until the program ends; it registers itself when constructed
/// and removes itself when destroyed. The controller runs it by name
/// (`CTolvane::RunCommand`), which applies the nesting rules before calling
/// `Execute`.
///
/// Thread rules: the registry, the command objects and their flags belong to
/// the user-interface thread (and to static initialisation and exit). Nothing
/// here is locked.

#include "controller/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CTolvane;
class CTolvaneDoc;
class json_value;
class tlProgressBar;
class wxBusyInfo;
class wxString;
namespace tl {
class progress;
}

class CCAMCommand
{
public:
    // Availability bits. The menus start each item enabled and, for each
    // condition that holds for the document, AND in its bit; the controller
    // ignores the mask.
    static constexpr int32_t kAvailable3Axis = 1;   ///< the job is a 3-axis job
    static constexpr int32_t kAvailableNever = 2;   ///< a job condition nothing meets
    static constexpr int32_t kAvailableFlip = 4;    ///< the job is a flip job
    static constexpr int32_t kAvailableMesh = 8;    ///< the geometry is a polygon-mesh model
    static constexpr int32_t kAvailableRelief = 16; ///< the geometry is a relief
    static constexpr int32_t kAvailableAlways = 31;

    /// Registers the command under `name`, a string literal kept as given
    /// (not copied). A name already registered without regard to case is
    /// silently not registered again. `mayNest`: the command may start while
    /// another command that may not nest is running.
    CCAMCommand(int32_t availability, const char* name, bool mayNest);
    /// Removes the command from the registry.
    virtual ~CCAMCommand();
    CCAMCommand(const CCAMCommand&) = delete;
    CCAMCommand& operator=(const CCAMCommand&) = delete;

    /// True when the main window must not close while this command runs.
    virtual bool BlocksClose() const { return false; }
    /// Asked of every command when the application shuts down, after every
    /// command's stop flag is set; commands that keep a modeless loop open
    /// end it here.
    virtual void Stop() {}

    /// Runs the command: marks it running, calls Run, and clears the running
    /// and hide-geometry flags on every way out, an exception from Run
    /// included (which passes on to the caller). Checks nothing else: the
    /// controller's rules apply before. A command may execute another one
    /// directly to run it inside itself.
    Result Execute(CTolvane* controller, CTolvaneDoc* doc, const json_value& args);

    bool IsEnabled() const { return m_enabled; }
    void Enable() { m_enabled = true; }
    void Disable() { m_enabled = false; }
    /// True while inside Execute.
    bool IsRunning() const { return m_running; }
    bool MayNest() const { return m_mayNest; }
    const char* GetName() const { return m_name; }
    /// True once the application started shutting down; long commands test
    /// it after their long steps and return Result::Cancelled.
    bool IsStopping() const { return m_stop; }

    /// Asks the 3-D view to leave the part out while this command runs.
    void SetHideGeometry(bool hide) { m_hideGeometry = hide; }
    /// True while the command runs and asked to hide the part.
    bool IsHidingGeometry() const { return m_running && m_hideGeometry; }

    int32_t GetAvailability() const { return m_availability; }
    bool IsAvailable3Axis() const { return (m_availability & kAvailable3Axis) != 0; }
    bool IsAvailableNever() const { return (m_availability & kAvailableNever) != 0; }
    bool IsAvailableFlip() const { return (m_availability & kAvailableFlip) != 0; }
    bool IsAvailableMesh() const { return (m_availability & kAvailableMesh) != 0; }
    bool IsAvailableRelief() const { return (m_availability & kAvailableRelief) != 0; }

    // ---- Waiting without freezing the user interface ---------------------
    // These run a nested event loop on the user-interface thread (they must
    // be called there) that handles at most one event per pass and wakes at
    // least every 50 ms. The threaded forms run the task on one worker
    // thread, which must not touch a window, and return only after it was
    // joined. An exception the task throws is carried back and thrown again
    // here, on the calling thread, after the worker ended and the window was
    // removed; the controller then reports it and the program goes on.
    // Texts are shown as given (the caller translates them).

    /// Handles events while `keepWaiting` returns true; it is asked before
    /// every event, so one that is false at once handles none.
    static void RunModalLoop(std::function<bool()> keepWaiting);
    /// Runs `task` on a worker thread while a busy window shows `text` (no
    /// window when `text` is empty).
    static void RunWithBusyInfo(std::function<void()> task, std::string text);
    /// Shows the busy window with `text`, centred on the main window (on the
    /// dialog kept on top that shows, when one does), until the result is
    /// destroyed.
    static std::unique_ptr<wxBusyInfo> ShowBusyInfo(const wxString& text);
    /// Runs `task` on a worker thread with a new progress tree while a
    /// cancellable, application-modal progress dialog titled `text` (over the
    /// dialog kept on top that shows, else the main window) shows the
    /// tree's fraction and the name of its running step. Cancel kills the
    /// tree; the task must notice it and return. True when the tree was
    /// killed (the user cancelled).
    static bool RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task, std::string text);
    static bool RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task,
                                const wxString& text);
    /// The same with any display: configured with the range 0 to 1001 and
    /// `text` as title, shown values stay at or below 1000, and `Update`
    /// answering false counts as Cancel. Finished before returning.
    static bool RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task,
                                tlProgressBar& display, const std::wstring& text);

    /// Lets tests see which work runs behind a window: `watch` is called on
    /// the user-interface thread with the window's text (or title) each time
    /// one of the threaded forms above has started its worker. Returns the
    /// watch it replaces (none unless a test set one), to be put back.
    using LongWorkWatch = std::function<void(const std::wstring& text)>;
    static LongWorkWatch WatchLongWork(LongWorkWatch watch);

protected:
    /// The command's work, with the controller, the document and the
    /// arguments (undefined when the caller gave none).
    virtual Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) = 0;

private:
    friend void StopAllCommands();

    bool m_mayNest;
    int32_t m_availability;
    const char* m_name;
    bool m_enabled = true;
    bool m_running = false;
    bool m_hideGeometry = false;
    bool m_stop = false;
};

/// Appends `command` unless a command of the same name (any case) is
/// registered already. Called by the constructor only.
void RegisterCommand(CCAMCommand* command);
/// Removes the first entry equal to `command`; nothing when absent.
void UnregisterCommand(CCAMCommand* command);
/// The first registered command whose name equals `name` when both are
/// lower-cased byte by byte; null when none (an empty name matches none).
CCAMCommand* FindCommand(const std::string& name);
/// The number of registered commands.
unsigned GetCommandCount();
/// The command at `index` in registration order; `index` < GetCommandCount.
CCAMCommand* GetCommandAt(unsigned index);
/// Sets every registered command's enabled flag.
void EnableAllCommands();
/// Sets every command's stop flag, then calls every command's Stop in
/// registration order, running or not.
void StopAllCommands();
/// The number of running commands; with `nonNestingOnly`, only those that
/// may not nest.
int CountRunningCommands(bool nonNestingOnly);
/// True while any registered command asks for the part to be hidden.
bool IsAnyCommandHidingGeometry();

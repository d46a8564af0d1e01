#include "controller/CAMCommand.h"

#include "controller/ControllerShell.h"
#include "controller/ProgressWindow.h"
#include "controller/Tolvane.h"

#include "tl/core/Exception.h"
#include "tl/core/progress.h"

#include <wx/app.h>
#include <wx/busyinfo.h>
#include <wx/evtloop.h>
#include <wx/string.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Commands register during static initialisation, in any order of
// translation units, so the registry is made on first use. It is complete
// before the first command's constructor returns, so it outlives every
// command at exit.
std::vector<CCAMCommand*>& Registry()
{
    static std::vector<CCAMCommand*> registry;
    return registry;
}

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The main window offers its own edits of the document (Undo, the side
// panel's toolpath list) only while no command runs: a command that waits in
// a list or a picking beside the window would apply what it read before.
void OfferWindowEdits()
{
    if (ControllerShell* shell = GetWindowShell(); shell && shell->IsAlive()) shell->UpdateEditing();
}

// Clears the flags however Run ends, so a command that threw does not count
// as running for the nesting rule and the 3-D view for the rest of the run.
class RunningMark
{
public:
    RunningMark(bool& running, bool& hideGeometry) : m_running(running), m_hideGeometry(hideGeometry)
    {
        m_running = true;
        m_hideGeometry = false;
        OfferWindowEdits();
    }
    ~RunningMark()
    {
        m_running = false;
        m_hideGeometry = false;
        OfferWindowEdits();
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& m_running;
    bool& m_hideGeometry;
};

} // namespace

CCAMCommand::CCAMCommand(int32_t availability, const char* name, bool mayNest)
    : m_mayNest(mayNest), m_availability(availability), m_name(name ? name : "")
{
    RegisterCommand(this);
}

CCAMCommand::~CCAMCommand()
{
    UnregisterCommand(this);
}

Result CCAMCommand::Execute(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    RunningMark mark(m_running, m_hideGeometry);
    return Run(controller, doc, args);
}

void RegisterCommand(CCAMCommand* command)
{
    if (!command || FindCommand(command->GetName())) return;
    Registry().push_back(command);
}

void UnregisterCommand(CCAMCommand* command)
{
    auto& registry = Registry();
    const auto it = std::find(registry.begin(), registry.end(), command);
    if (it != registry.end()) registry.erase(it);
}

CCAMCommand* FindCommand(const std::string& name)
{
    if (name.empty()) return nullptr;
    const std::string wanted = Lower(name);
    for (CCAMCommand* command : Registry())
        if (Lower(command->GetName()) == wanted) return command;
    return nullptr;
}

unsigned GetCommandCount()
{
    return static_cast<unsigned>(Registry().size());
}

CCAMCommand* GetCommandAt(unsigned index)
{
    return Registry().at(index);
}

void EnableAllCommands()
{
    for (CCAMCommand* command : Registry()) command->Enable();
}

void StopAllCommands()
{
    for (CCAMCommand* command : Registry()) command->m_stop = true;
    for (CCAMCommand* command : Registry()) command->Stop();
}

int CountRunningCommands(bool nonNestingOnly)
{
    return static_cast<int>(std::count_if(Registry().begin(), Registry().end(), [&](const CCAMCommand* c) {
        return c->IsRunning() && (!nonNestingOnly || !c->MayNest());
    }));
}

bool IsAnyCommandHidingGeometry()
{
    return std::any_of(Registry().begin(), Registry().end(),
                       [](const CCAMCommand* c) { return c->IsHidingGeometry(); });
}

namespace {

// One task on its own thread. What the task throws is kept and thrown again
// by Finish on the waiting thread, so a failing calculation becomes an error
// the controller reports instead of ending the process.
class WorkerRun
{
public:
    explicit WorkerRun(std::function<void()> task)
    {
        m_thread = std::thread([this, task = std::move(task)] {
            try {
                task();
            } catch (const std::exception&) {
                m_failure = std::current_exception();
            } catch (const tl::Exception&) {
                m_failure = std::current_exception();
            } catch (...) {
                m_failure = std::make_exception_ptr(
                    std::runtime_error("The operation failed with an unknown error."));
            }
            m_running.store(false, std::memory_order_release);
        });
    }
    ~WorkerRun()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    void Join()
    {
        if (m_thread.joinable()) m_thread.join();
    }
    /// Throws what the task threw, once; call after Join.
    void RethrowFailure()
    {
        if (m_failure) std::rethrow_exception(std::exchange(m_failure, nullptr));
    }

private:
    std::atomic<bool> m_running{true};
    std::exception_ptr m_failure;
    std::thread m_thread;
};

// The window the progress dialog and the busy box belong to: a dialog kept
// on top that shows, or they would open beneath it; else the main window.
// Without a main window the toolkit names the first top-level window, which
// may be one destroyed a moment ago and about to be deleted: the dialog
// would then re-enable a deleted window when it closes.
wxWindow* ProgressParent()
{
    if (wxWindow* front = GetFrontDialogKeptOnTop()) return front;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!top || top->IsBeingDeleted() || wxPendingDelete.Member(top)) return nullptr;
    return top;
}

void YieldOnce()
{
    if (wxTheApp) wxTheApp->Yield(false);
}

// User-interface thread only, like every caller of the threaded forms.
CCAMCommand::LongWorkWatch& Watch()
{
    static CCAMCommand::LongWorkWatch watch;
    return watch;
}

void ReportStarted(const std::wstring& text)
{
    if (Watch()) Watch()(text);
}

} // namespace

CCAMCommand::LongWorkWatch CCAMCommand::WatchLongWork(LongWorkWatch watch)
{
    return std::exchange(Watch(), std::move(watch));
}

void CCAMCommand::RunModalLoop(std::function<bool()> keepWaiting)
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    while (keepWaiting()) loop.DispatchTimeout(50);
}

void CCAMCommand::RunWithBusyInfo(std::function<void()> task, std::string text)
{
    // Made before the busy box, which therefore stays enabled.
    const CTolvane::WorkerScope working;
    // The busy box stays above every other window: what the task reports
    // (a reader's warning) waits until the box is gone, or the box would
    // cover it.
    std::optional<CTolvane::MessageHold> held;
    std::unique_ptr<wxBusyInfo> busy;
    if (!text.empty()) {
        held.emplace();
        busy = ShowBusyInfo(wxString(text.c_str(), *wxConvCurrent));
    }
    WorkerRun worker(std::move(task));
    ReportStarted(wxString(text.c_str(), *wxConvCurrent).ToStdWstring());
    RunModalLoop([&worker] { return worker.IsRunning(); });
    worker.Join();
    if (busy) {
        busy.reset();
        YieldOnce();
    }
    if (held) held->Release();
    worker.RethrowFailure();
}

std::unique_ptr<wxBusyInfo> CCAMCommand::ShowBusyInfo(const wxString& text)
{
    wxWindow* const parent = ProgressParent();
    auto busy = std::make_unique<wxBusyInfo>(text, parent);
    // The busy window is the newest top-level window. Under a window manager
    // that tells its frame sizes on request (openbox) the toolkit loses a
    // place given before the window's first Show and the manager puts it at
    // the screen's corner, so the place is asked again now that it is shown.
    if (parent && !wxTopLevelWindows.empty()) {
        wxWindow* box = wxTopLevelWindows.GetLast()->GetData();
        if (box->GetParent() == parent) {
            box->Move(0, 0);
            box->CentreOnParent();
        }
    }
    return busy;
}

bool CCAMCommand::RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task,
                                  tlProgressBar& display, const std::wstring& text)
{
    display.Configure(0, 1001, text);
    display.Start();
    const CTolvane::WorkerScope working(false);
    auto root = std::make_shared<tl::progress>();
    ProgressPoll poll(root);
    bool cancelled = false;
    {
        WorkerRun worker([task = std::move(task), root] { task(root); });
        ReportStarted(text);
        RunModalLoop([&] {
            if (!worker.IsRunning()) return false;
            if (cancelled) {
                root->kill();
                return true;
            }
            const ProgressShown shown = poll.Next();
            if (shown.message) display.SetMessage(*shown.message);
            if (!display.Update(shown.value)) {
                cancelled = true;
                root->kill();
            }
            return true;
        });
        worker.Join();
        display.Finish();
        worker.RethrowFailure();
    }
    return root->is_killed();
}

bool CCAMCommand::RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task, std::string text)
{
    ProgressWindow window(ProgressParent());
    return RunWithProgress(std::move(task), window, wxString(text.c_str(), *wxConvCurrent).ToStdWstring());
}

bool CCAMCommand::RunWithProgress(std::function<void(std::shared_ptr<tl::progress>)> task,
                                  const wxString& text)
{
    return RunWithProgress(std::move(task), std::string(text.mb_str(*wxConvCurrent)));
}

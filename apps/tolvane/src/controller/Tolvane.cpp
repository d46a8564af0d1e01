/*
 * Runs named commands on the controller's document, keeps them from overlapping a worker or one
 * another, and shows the program's questions and messages as dialogs. RunCommand is the gate: it
 * tests for shutdown, workers and nesting, raises the busy count and hands over to RunAccepted,
 * which executes the command, refreshes the shell and turns exceptions into an error text. Queued
 * requests pass the same gate. Questions may come from a worker, because OnGuiThread carries them
 * to the user-interface thread and waits for the answer.
 */
#include "controller/Tolvane.h"

#include "controller/CAMCommand.h"
#include "controller/DataFolders.h"
#include "controller/ExceptionText.h"
#include "controller/Preferences.h"
#include "controller/PromptText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/Exception.h"
#include "tl/core/dimension.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/app.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

void CreateFolder(const std::wstring& folder)
{
    // The overload with an error code reports failure instead of throwing, and the code is
    // dropped, so start-up goes on when the folder cannot be made. A folder that already exists is
    // no error.
    std::error_code error;
    fs::create_directories(toNarrow(folder), error);
}

std::string Translated(const char* text)
{
    return wxGetTranslation(text).utf8_string();
}

// Releases the controller's share of the busy count on every way out of
// RunCommand, an exception of any kind included.
class BusyClaim
{
public:
    // Takes over a claim the caller has already made: the count must be raised before
    // construction, because only the lowering happens here.
    explicit BusyClaim(std::atomic<int>& busy) : m_busy(busy) {}
    ~BusyClaim() { m_busy.fetch_sub(1); }
    BusyClaim(const BusyClaim&) = delete;
    BusyClaim& operator=(const BusyClaim&) = delete;

private:
    std::atomic<int>& m_busy;
};

// Runs `ask` on the user-interface thread and returns its answer. A worker
// thread hands it over and waits, since a dialog made on any other thread
// would break the toolkit.
template <class Ask>
auto OnGuiThread(Ask ask) -> decltype(ask())
{
    // The user-interface thread must ask directly: waiting for an event that only it can handle
    // would never end. Without an application object there is no event queue, so the question runs
    // on the calling thread.
    if (!wxTheApp || wxThread::IsMain()) return ask();
    std::packaged_task<decltype(ask())()> job(std::move(ask));
    auto answer = job.get_future();
    // The event runs when the user-interface thread next handles events, so that thread must keep
    // doing so while a worker waits here. An exception thrown by `ask` travels through the future
    // and is thrown again in the worker.
    wxTheApp->CallAfter([&job] { job(); });
    return answer.get();
}

// The text-entry prompt all the number, length and text questions share,
// titled with the field it asks for (a window without a title looks
// broken). Gives the entered text, or nothing when the dialog did not end
// with OK.
std::optional<std::wstring> AskForText(const std::wstring& message, const std::wstring& initial, bool numeric,
                                       const std::wstring& title)
{
    wxTextEntryDialog dialog(GetFrontDialogKeptOnTop(), wxString(message), wxString(title), wxString(initial),
                             wxOK | wxCANCEL | wxCENTRE);
    if (numeric) dialog.SetTextValidator(wxFILTER_NUMERIC);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return dialog.GetValue().ToStdWstring();
}

// Asks until the answer is acceptable or the prompt is cancelled: a refused
// answer is named with the field's range and offered again for mending.
std::optional<std::wstring> AskPromptLength(const std::wstring& message, const LengthPrompt& prompt,
                                            std::wstring initial)
{
    for (;;) {
        const std::wstring field = PromptFieldName(message);
        auto text = AskForText(message + prompt.suffix, initial, true, field);
        if (!text) return std::nullopt;
        const std::wstring refusal = prompt.Refusal(*text, field);
        // The typed text is returned and not its number, so the caller still has to convert it
        // with the same prompt's Answer.
        if (refusal.empty()) return text;
        GuiPlatform::Get().Error(refusal);
        initial = *text;
    }
}

std::wstring TranslatedW(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text)).ToStdWstring();
}

// The parent of the questions asked over the application's top window.
wxWindow* TopParent()
{
    if (wxWindow* front = GetFrontDialogKeptOnTop()) return front;
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

} // namespace

namespace {

// Lets GetExisting look for the controller without creating it, as a call to Get would. Null until
// the first Get and again after that controller's destruction.
std::atomic<CTolvane*> g_processController{nullptr};

} // namespace

CTolvane& CTolvane::Get()
{
    static CTolvane controller;
    // A second static ties the installation to the first call and runs it after the controller is
    // fully built. Other threads arriving meanwhile wait until the initialisation is done.
    static const bool installed = [] {
        g_processController.store(&controller);
        return NullPlatform::Install(&controller);
    }();
    (void)installed;
    return controller;
}

CTolvane* CTolvane::GetExisting()
{
    return g_processController.load();
}

CTolvane::CTolvane() : m_doc(std::make_shared<CTolvaneDoc>()), m_machineStore(*GetPreferences())
{
    Preferences* prefs = GetPreferences();
    CreateFolder(GetUserDataDir());
    // Loading comes before the defaults, so stored values win and only missing keys are created.
    // It also comes before the preferred material is requested, because m_machineStore was built
    // on this same store while it was still unread.
    prefs->Load(GetUserDataDir() + L"config.json");
    prefs->SetDefaultString("MachineDefinitionUuid", L"");
    prefs->SetDefaultString("Material", L"");
    m_doc->SetMaterial(m_machineStore.GetPreferredMaterial());
}

CTolvane::~CTolvane()
{
    CTolvane* self = this;
    // Clears the pointer only when it refers to this object, so destroying a different controller
    // leaves the registered one in place.
    g_processController.compare_exchange_strong(self, nullptr);
}

Preferences* CTolvane::GetPreferences()
{
    // Never destroyed: the application saves it at exit, and nothing may
    // write it after that.
    static Preferences* prefs = new Preferences();
    return prefs;
}

// ---- Commands ---------------------------------------------------------------

bool CTolvane::RunCommand(const std::string& name, const json_value& args)
{
    // False stands for a refused, failed or cancelled command alike; a caller cannot tell these
    // apart from the return value.
    if (m_shutdown) return false;
    // Nothing may reach the document while a worker reads or fills it.
    if (IsWorking()) return false;
    CCAMCommand* command = ::FindCommand(name);
    if (!command || !command->IsEnabled()) return false;
    if (!command->MayNest() && CountRunningCommands(true) >= 1) return false;

    bool ran = false;
    {
        // The value returned is the count before this claim, so `outer` is 0 for the outermost
        // run. When it is 1 or more, a command that may not nest leaves below, and the claim's
        // destructor lowers the count again.
        const int outer = m_busy.fetch_add(1);
        BusyClaim claim(m_busy);
        if (outer > 0 && !command->MayNest()) return false;
        ran = RunAccepted(command, args);
    }
    // Placed after the inner block because the claim has been given back by then; inside it the
    // controller would still count as busy. A nested run leaves the pending close to the outer
    // one. The flag is cleared first, so one request leads to one close.
    if (m_closePending && !IsBusy() && !IsWorking()) {
        m_closePending = false;
        if (m_shell && m_shell->IsAlive()) m_shell->CloseLater();
    }
    return ran;
}

// A count and not a flag, so that when several scopes are open at once, the end of one does not
// hide the others.
std::atomic<int> CTolvane::s_workers{0};

bool CTolvane::IsDocumentHeld()
{
    return IsWorking() || CountRunningCommands(false) > 0;
}

struct CTolvane::WorkerScope::Disabled
{
    // Disables the application's top-level windows for as long as it lives and enables them again
    // when destroyed.
    wxWindowDisabler disabler;
};

CTolvane::WorkerScope::WorkerScope(bool disableWindows)
{
    s_workers.fetch_add(1);
    if (disableWindows && wxTheApp) m_disabled = std::make_unique<Disabled>();
}

CTolvane::WorkerScope::~WorkerScope()
{
    // Reset by hand so that the windows come back while the worker is still counted, the reverse
    // of the constructor's order. Left to member destruction, this would happen after the count
    // had dropped.
    m_disabled.reset();
    s_workers.fetch_sub(1);
}

namespace {

// The messages kept back by the open holds, in the order they were sent.
struct HeldMessages
{
    // Guards both the count and the list, which workers and the owners of holds use from different
    // threads.
    std::mutex mutex;
    int holds = 0;
    std::vector<std::pair<std::wstring, std::wstring>> messages; // text, caption
};

HeldMessages& Held()
{
    static HeldMessages held;
    return held;
}

void ShowMessageBox(const std::wstring& message, const std::wstring& caption)
{
    wxMessageBox(wxString(message), wxString(caption), wxOK | wxCENTRE, GetFrontDialogKeptOnTop());
}

// True when the message was kept for later.
bool KeepWhileHeld(std::wstring& message, std::wstring& caption)
{
    // Messages from the user-interface thread are shown at once even during a hold; only those of
    // other threads wait.
    if (wxThread::IsMain()) return false;
    HeldMessages& held = Held();
    const std::lock_guard lock(held.mutex);
    // The count is tested under the same lock as the append, so no message can slip into the list
    // after the last release has emptied it.
    if (held.holds == 0) return false;
    // The caller's strings are moved from only on this path, where the true result tells it not to
    // use them again.
    held.messages.emplace_back(std::move(message), std::move(caption));
    return true;
}

} // namespace

CTolvane::MessageHold::MessageHold()
{
    const std::lock_guard lock(Held().mutex);
    ++Held().holds;
}

CTolvane::MessageHold::~MessageHold()
{
    Release();
}

void CTolvane::MessageHold::Release()
{
    // Makes a second call do nothing, so an early Release followed by the destructor lowers the
    // count once.
    if (!std::exchange(m_holding, false)) return;
    std::vector<std::pair<std::wstring, std::wstring>> kept;
    {
        HeldMessages& held = Held();
        const std::lock_guard lock(held.mutex);
        // With two holds open the first release takes the count from 2 to 1 and returns; the
        // messages wait for the last one.
        if (--held.holds > 0) return;
        // The list is taken out under the lock and shown after it is released. A message box
        // handles events while open, and a worker's message or a new hold would block on the mutex
        // if it were still held. The boxes are opened directly, so the last release belongs on the
        // user-interface thread.
        kept.swap(held.messages);
    }
    for (const auto& [message, caption] : kept) ShowMessageBox(message, caption);
}

CTolvane::SaveAnswer CTolvane::AskSaveChanges(const std::wstring& question)
{
    wxMessageDialog ask(TopParent(), wxString(question), wxGetTranslation("Save Project"),
                        wxYES_NO | wxCANCEL | wxICON_QUESTION);
    ask.SetYesNoCancelLabels(wxGetTranslation("Save"), wxGetTranslation("Don't Save"),
                             wxGetTranslation("Cancel"));
    const int answer = ask.ShowModal();
    if (answer == wxID_YES) return SaveAnswer::Save;
    if (answer == wxID_NO) return SaveAnswer::DontSave;
    // Any outcome but the two explicit choices counts as Cancel, so closing the box never discards
    // changes.
    return SaveAnswer::Cancel;
}

bool CTolvane::MayReplaceDocument()
{
    if (!m_doc->IsModified()) return true;
    switch (AskSaveChanges(wxGetTranslation("Save changes before opening another file?").ToStdWstring())) {
    case SaveAnswer::DontSave:
        return true;
    case SaveAnswer::Save: {
        // Inside the opener, which may not nest with the save: run directly.
        CCAMCommand* save = ::FindCommand("SaveJob");
        // Both conditions must hold: a save that reports ok but leaves the document modified does
        // not allow the replacement. An exception from this direct call is not caught here and
        // passes to the caller.
        return save && save->Execute(this, m_doc.get(), json_value()).IsOk() && !m_doc->IsModified();
    }
    case SaveAnswer::Cancel:
        break;
    }
    return false;
}

bool CTolvane::RunAccepted(CCAMCommand* command, const json_value& args)
{
    // Filled inside the handlers, where the exception is still current, and shown after them. An
    // exception of any other type is not caught here; it leaves through RunCommand, where the
    // claim still lowers the busy count.
    std::string failure;
    try {
        const Result result = command->Execute(this, m_doc.get(), args);
        // Shutdown may have been called or the shell closed while the command ran, so both are
        // tested again before the shell is used. The answer is then false whatever the command's
        // result was.
        if (m_shutdown) return false;
        if (!m_shell || !m_shell->IsAlive()) return false;
        UpdateSidePanel();
        UpdateToolpathList();
        m_shell->UpdateUndoMenu();
        // The panels are refreshed first and for every result, since a failed command may already
        // have changed the document. A cancelled command shows no message.
        if (result.IsError()) ShowError(result.GetMessage());
        return result.IsOk();
    } catch (const std::exception&) {
        failure = CurrentExceptionText();
    } catch (const tl::Exception&) {
        failure = CurrentExceptionText();
    }
    if (m_shutdown) return false;
    ShowError(Translated("Error: ") + failure + Translated("\nProgram may be in an unstable state.\n") +
              Translated("Please exit and restart.\n"));
    return false;
}

void CTolvane::ShowError(const std::string& text)
{
    if (m_shell)
        m_shell->ShowError(text);
    else
        logError(text);
}

void CTolvane::QueueCommand(const std::string& name, const json_value& args)
{
    if (m_shutdown) return;
    m_queue.push_back({name, args});
}

void CTolvane::QueueCommandNext(const std::string& name, const json_value& args)
{
    if (m_shutdown) return;
    // Requests placed in front run in reverse order of their calls: after A and then B, B runs
    // first.
    m_queue.push_front({name, args});
}

bool CTolvane::RunQueuedCommands()
{
    // Tested anew on each pass, because a command may shut the controller down or queue further
    // requests.
    while (!m_shutdown && !m_queue.empty() && !IsBusy()) {
        // Copied and removed before it runs, since the command may itself change the queue. A
        // request that RunCommand refuses is not put back.
        const QueuedCommand request = m_queue.front();
        m_queue.pop_front();
        RunCommand(request.name, request.args);
    }
    return true;
}

bool CTolvane::IsBlockingClose() const
{
    if (!IsBusy()) return false;
    for (unsigned i = 0; i < GetCommandCount(); ++i) {
        const CCAMCommand* command = GetCommandAt(i);
        if (command->IsRunning() && command->BlocksClose()) return true;
    }
    return false;
}

void CTolvane::Shutdown()
{
    // The flag is set before the commands are stopped, so nothing that stopping them sets off can
    // queue or start another.
    m_shutdown = true;
    m_queue.clear();
    StopAllCommands();
}

CCAMCommand* CTolvane::FindCommand(const std::string& name) const
{
    return ::FindCommand(name);
}

bool CTolvane::DisableCommand(const std::string& name)
{
    CCAMCommand* command = ::FindCommand(name);
    if (!command) return false;
    command->Disable();
    return true;
}

void CTolvane::EnableAllCommands()
{
    ::EnableAllCommands();
}

std::string CTolvane::ValidateCommandName(const std::string& name) const
{
    if (!::FindCommand(name)) throw tl::Exception("Command " + name + " cannot be validated.");
    // Handing the name back lets a caller wrap the check around the name in the expression that
    // uses it.
    return name;
}

void CTolvane::UpdateSidePanel()
{
    if (m_shell) m_shell->UpdateSidePanel();
}

void CTolvane::UpdateToolpathList()
{
    if (m_shell) m_shell->UpdateToolpathList();
}

CTolvane* GetController()
{
    return &CTolvane::Get();
}

Preferences* GetPreferences()
{
    return CTolvane::GetPreferences();
}

void CTolvane::Error(std::wstring message)
{
    ShowMessage(std::move(message), TranslatedW("Error"));
}

void CTolvane::Warning(std::wstring message)
{
    ShowMessage(std::move(message), TranslatedW("Warning"));
}

void CTolvane::ShowMessage(std::wstring message, std::wstring caption)
{
    if (KeepWhileHeld(message, caption)) return;
    // A worker waits here until the user closes the box; during a hold it has already returned
    // above and goes on at once.
    OnGuiThread([&] { ShowMessageBox(message, caption); });
}

bool CTolvane::AskYesNo(std::wstring message, std::wstring caption)
{
    return OnGuiThread([&] {
        wxMessageDialog dialog(GetFrontDialogKeptOnTop(), wxString(message), wxString(caption), wxYES_NO);
        dialog.SetYesNoLabels(_("Yes"), _("No"));
        return dialog.ShowModal() == wxID_YES;
    });
}

bool CTolvane::AskDouble(std::wstring message, double& value, double min, double max, std::wstring unit)
{
    return OnGuiThread([&] {
        // Taken before the unit is appended, so the title names the field alone.
        const std::wstring field = PromptFieldName(message);
        if (!unit.empty()) message += L" (" + unit + L")";
        const auto text = AskForText(message, FormatPromptNumber(value, 3), true, field);
        if (!text) return false;
        const double number = ReadPromptDouble(*text, value);
        // Equal bounds mean no limit. Unlike the length prompts, a number out of range is not
        // offered again: the result is false, as for Cancel, and `value` is unchanged.
        if (min != max && (number < min || number > max)) return false;
        value = number;
        return true;
    });
}

bool CTolvane::AskDimension(std::wstring message, Dimension& value, double minMM, double maxMM,
                            double minInch, double maxInch)
{
    return OnGuiThread([&] {
        // Converted in place before the question, so `value` is in the display unit afterwards
        // even when the prompt is cancelled.
        value.ConvertTo(IsDisplayMM());
        const LengthPrompt prompt = LengthPrompt::For(value.IsMM(), minMM, maxMM, minInch, maxInch);
        const auto text = AskPromptLength(message, prompt, prompt.InitialText(value.GetVal()));
        if (!text) return false;
        value.SetVal(prompt.Answer(*text, prompt.Clamp(value.GetVal())));
        return true;
    });
}

bool CTolvane::AskLength(std::wstring message, double& mm, double minMM, double maxMM, double minInch,
                         double maxInch)
{
    return OnGuiThread([&] {
        const bool displayMM = IsDisplayMM();
        const LengthPrompt prompt = LengthPrompt::For(displayMM, minMM, maxMM, minInch, maxInch);
        const double shown = displayMM ? mm : mm / 25.4;
        const auto text = AskPromptLength(message, prompt, prompt.InitialText(shown));
        if (!text) return false;
        const double answer = prompt.Answer(*text, prompt.Clamp(shown));
        // The number typed is what gets converted back, not the earlier value. In inches, 12.7 mm
        // is shown as "0.5000" and returns as 12.7, while 10 mm is shown as "0.3937" and,
        // confirmed unchanged, returns as 9.99998.
        mm = displayMM ? answer : answer * 25.4;
        return true;
    });
}

bool CTolvane::AskLong(std::wstring message, int32_t& value, int32_t min, int32_t max)
{
    return OnGuiThread([&] {
        const auto text = AskForText(message, std::to_wstring(value), true, PromptFieldName(message));
        if (!text) return false;
        // Text without a number, or a number beyond 32 bits, reads as the current value, so
        // confirming it succeeds and changes nothing when that value is within the bounds.
        const int32_t number = ReadPromptLong(*text, value);
        if (min != max && (number < min || number > max)) return false;
        value = number;
        return true;
    });
}

bool CTolvane::AskText(std::wstring message, std::wstring& value)
{
    return OnGuiThread([&] {
        const auto text = AskForText(message, value, false, PromptFieldName(message));
        if (!text) return false;
        // A field emptied and confirmed with OK is a valid answer and gives an empty text.
        value = *text;
        return true;
    });
}

std::shared_ptr<CTool> CTolvane::PickTool(std::shared_ptr<CTool> tool)
{
    // TopParent is called inside the lambda, so the windows are looked up on the user-interface
    // thread as well.
    return OnGuiThread([&] { return PickTool(tool, TopParent()); });
}

int CTolvane::PreselectTool(const std::shared_ptr<CTool>& tool)
{
    ToolLibrary* library = m_doc->GetToolLibrary();
    // The same object is tried first, then IndexOf, then the tool's number; the tool is added only
    // when all three find nothing. A negative result preselects nothing, which is also the outcome
    // for a null or invalid tool.
    int index = library->IndexOfObject(tool);
    if (index >= 0 || !tool || !tool->IsValid()) return index;
    index = library->IndexOf(tool);
    if (index >= 0) return index;
    // A number in use gets no second entry: the same cutter under it is
    // preselected, another cutter nothing.
    index = library->IndexOfNumber(*tool);
    if (index >= 0) return library->GetTool(index)->IsSameCutter(*tool) ? index : -1;
    // AddTool only tells whether it worked, so the new entry's place is looked up afterwards.
    return library->AddTool(tool) ? library->IndexOfObject(tool) : -1;
}

namespace {

// Installed from static initialisation, so the variable is made on first use.
CTolvane::ToolListDialog& InstalledToolList()
{
    static CTolvane::ToolListDialog dialog;
    return dialog;
}

} // namespace

void CTolvane::SetToolListDialog(ToolListDialog dialog)
{
    InstalledToolList() = std::move(dialog);
}

std::shared_ptr<CTool> CTolvane::PickTool(std::shared_ptr<CTool> tool, wxWindow* parent)
{
    // Done before the test for an installed dialog, so the library may gain the tool even when no
    // list is shown. This overload does not change threads and must be called on the
    // user-interface thread.
    const int preselected = PreselectTool(tool);
    const ToolListDialog& dialog = InstalledToolList();
    if (!dialog) return tool;
    const int picked = dialog(parent, preselected, this);
    ToolLibrary* library = m_doc->GetToolLibrary();
    if (picked >= 0) {
        // A picked index that yields no tool is treated like a cancelled list: the tool passed in
        // comes back, so a caller cannot tell cancelling from keeping it.
        if (std::shared_ptr<CTool> chosen = library->GetTool(picked)) return chosen;
    }
    return tool;
}

bool CTolvane::IsDisplayMM() const
{
    // Read from the store at each call, so a change of unit applies from the next prompt on.
    return GetDisplayMM(*GetPreferences());
}

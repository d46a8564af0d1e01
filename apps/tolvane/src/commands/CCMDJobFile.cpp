/*
 * Loads and saves job files behind a busy box, asking the user's questions beforehand. Opening is
 * split into a read into a separate record and an install into the document, so a failed read
 * never reaches the document. The two save commands differ in how they choose a path and then
 * share one save step. The current path is held by the shell window, so the commands keep no state
 * of their own between runs.
 */
#include "commands/CCMDJobFile.h"

#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/FilePrompt.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <wx/filedlg.h>
#include <wx/filename.h>

namespace {

class CCMDOpenTlfFile : public CCAMCommand
{
public:
    CCMDOpenTlfFile() : CCAMCommand(kAvailableAlways, "open_tlf_file", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        std::wstring path;
        args.get("filename").get_wstring(path);
        if (path.empty()) {
            path = AskOpenFileName(kJobFileFilter).ToStdWstring();
            if (path.empty()) return Result::Cancelled();
        }
        // Asked after the file is chosen, so backing out of the file question does not raise the
        // one about unsaved work.
        if (!controller->MayReplaceDocument()) return Result::Cancelled();
        // The worker only reads the file into a record of its own; the job
        // is installed here once it has ended, so the view, which draws the
        // document on this thread meanwhile, never meets a job half replaced.
        JobFileContents contents;
        bool read = false;
        std::wstring why;
        RunWithBusyInfo([&] { read = ReadJobFile(path, contents, &why); }, "Loading TLF file...");
        // The install is skipped when the read failed. Both steps report through the same `why`,
        // which therefore holds the reason of the step that failed.
        if (!read || !InstallJobFile(*doc, contents, &why))
            return Result::Error(JobLoadFailureMessage(path, why));

        CEventWatcher::PostOpenGeometry();
        StartNewJobFile(controller, doc, path);
        // The shell may be null; the job is then loaded all the same, without a path or title to
        // update.
        if (ControllerShell* frame = GetWindowShell()) {
            frame->SetJobPath(wxString(path));
            frame->UpdateTitle();
        }
        return Result::Ok();
    }
};

// The save question: OK gives the chosen path, anything else an empty one.
std::wstring AskSavePath(const wxString& folder, const wxString& name)
{
    return AskSaveFileName(kJobFileFilter, folder, name).ToStdWstring();
}

class CCMDSaveJobBase : public CCAMCommand
{
public:
    using CCAMCommand::CCAMCommand;
    // A half-written save must not be cut off by closing the window.
    bool BlocksClose() const override { return true; }

protected:
    // Shared end of both save commands. `path` must not be empty, which the callers ensure. The
    // document is marked saved, and the path and title change, only after a successful write.
    Result Save(CTolvaneDoc* doc, const std::wstring& path)
    {
        bool saved = false;
        std::wstring why;
        // Only what was written counts as saved: a change that lands during
        // the write keeps the document modified.
        const std::uint64_t revision = doc->GetRevision();
        RunWithBusyInfo([&] { saved = SaveJobFile(*doc, path, &why); }, "Saving Job");
        // Tested before the result is looked at, so a command that is stopping shows no error and
        // leaves the saved mark, the path and the title alone.
        if (IsStopping()) return Result::Cancelled();
        if (!saved) return Result::Error("Error saving job.\n" + toNarrow(why));
        doc->MarkSaved(revision);
        if (ControllerShell* frame = GetWindowShell()) {
            frame->SetJobPath(wxString(path));
            frame->UpdateTitle();
        }
        return Result::Ok();
    }

    // Empty when there is no shell window, which the callers treat like a job that has no file
    // yet.
    static wxString JobPath()
    {
        const ControllerShell* frame = GetWindowShell();
        return frame ? frame->GetJobPath() : wxString();
    }
};

class CCMDSaveJob : public CCMDSaveJobBase
{
public:
    CCMDSaveJob() : CCMDSaveJobBase(kAvailableAlways, "SaveJob", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        if (IsStopping()) return Result::Cancelled();
        std::wstring path = JobPath().ToStdWstring();
        if (path.empty()) {
            path = AskSavePath(wxEmptyString, wxEmptyString);
            // The command can be told to stop while the question is open, so this is tested again
            // before anything is written.
            if (IsStopping() || path.empty()) return Result::Cancelled();
        }
        return Save(doc, path);
    }
};

class CCMDSaveJobAs : public CCMDSaveJobBase
{
public:
    CCMDSaveJobAs() : CCMDSaveJobBase(kAvailableAlways, "SaveJobAs", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        if (IsStopping()) return Result::Cancelled();
        wxString folder, name;
        const wxString current = JobPath();
        // Splits the current path into the question's proposals: C:\jobs\a.tlf gives the folder
        // C:\jobs, drive included, and the name a.tlf. Without a current file both stay empty.
        if (!current.empty()) {
            const wxFileName file(current);
            folder = file.GetPath(wxPATH_GET_VOLUME);
            name = file.GetFullName();
        }
        const std::wstring path = AskSavePath(folder, name);
        if (IsStopping() || path.empty()) return Result::Cancelled();
        return Save(doc, path);
    }
};

const CCMDOpenTlfFile g_openTlfFile;
const CCMDSaveJob g_saveJob;
const CCMDSaveJobAs g_saveJobAs;

} // namespace

std::string JobLoadFailureMessage(const std::wstring& path, const std::wstring& why)
{
    std::string message = "The job file could not be opened: " + toNarrow(path);
    if (!why.empty()) message += "\n" + toNarrow(why);
    return message;
}

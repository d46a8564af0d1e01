/*
 * Turns a chosen path into a queued opener command, and completes an opening once an opener has
 * built its geometry. The lower-cased extension is looked up in a fixed table, and the command
 * found there goes to the controller's queue with the path as a JSON argument. InstallOpenedModel
 * later puts the finished geometry into the document, sets up the job or refits the stock, and
 * leaves the window side to StartNewJobFile. The command objects are globals, and the one for
 * "Open" records itself in g_instance so that the samples command can run it.
 */
#include "commands/CCMDOpen.h"

#include "controller/ControllerShell.h"
#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/RecentFiles.h"
#include "controller/Tolvane.h"
#include "gui/FilePrompt.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <utility>

namespace {

// Each pattern also in capitals: the file chooser matches letter case, and
// parts come as PART.STL as often as part.stl.
const char* const kOpenFilter =
    "|*.bmp;*.jpg;*.jpeg;*.png;*.stl;*.step;*.stp;*.dxf;*.svg;*.tlf"
    ";*.BMP;*.JPG;*.JPEG;*.PNG;*.STL;*.STEP;*.STP;*.DXF;*.SVG;*.TLF"
    "|STEP Files |*.step;*.stp;*.STEP;*.STP|Tolvane Files |*.tlf;*.tlq;*.TLF;*.TLQ"
    "|3D Files |*.stl;*.STL|2D Files |*.svg;*.dxf;*.SVG;*.DXF"
    "|Image Files |*.bmp;*.jpg;*.png;*.BMP;*.JPG;*.PNG";
const char* const kReplaceFilter =
    "|*.stl;*.step;*.dxf;*.svg;*.STL;*.STEP;*.DXF;*.SVG"
    "|STEP Files |*.step;*.stp;*.STEP;*.STP|3D Files |*.stl;*.STL|2D Files |*.svg;*.dxf;*.SVG;*.DXF";

const char* const kNoPolygonGeometry = "There is no polygon geometry loaded.  Please load a file first.";

// The group strings begin with a bar, so the translated label put in front completes their first
// label and pattern pair. Without that bar the labels and patterns after it would change places.
wxString Wildcard(const char* groups)
{
    return wxString(tlGUI::Translate("All Tolvane Files")) + wxString::FromUTF8(groups);
}

// The cast gives null for a document without geometry and also for geometry of another type, so
// both count as having no polygons.
bool HasPolygonGeometry(const CTolvaneDoc* doc)
{
    const auto model = std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    return model && model->GetObjectCount() > 0;
}

// The overload with an error code answers false instead of throwing when the path cannot be
// queried. A folder is refused as well.
bool IsExistingFile(const std::wstring& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

json_value OpenerArguments(const std::wstring& path, bool replace)
{
    json_value args;
    args["filename"].set_string(toNarrow(path));
    if (replace) args["replace"].set_bool(true);
    return args;
}

// Null from static initialisation, before any constructor runs, so the constructor of g_open can
// set it safely during start-up.
CCMDOpen* g_instance = nullptr;

class CCMDReplaceGeometry : public CCAMCommand
{
public:
    CCMDReplaceGeometry() : CCAMCommand(kAvailableAlways, "ReplaceGeometry", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        if (!HasPolygonGeometry(doc)) return Result::Error(kNoPolygonGeometry);
        const wxString path = AskOpenFileName(Wildcard(kReplaceFilter));
        // The true becomes the opener's "replace" argument; the STL and STEP openers pass it on to
        // InstallOpenedModel, which then refits the stock instead of preparing a new job.
        if (!path.empty()) QueueOpenByExtension(path.ToStdWstring(), true, controller);
        return Result::Ok();
    }
};

class CCMDAppend : public CCAMCommand
{
public:
    CCMDAppend() : CCAMCommand(kAvailableAlways, "Append", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc* doc, const json_value&) override
    {
        if (!HasPolygonGeometry(doc)) return Result::Error(kNoPolygonGeometry);
        return Result::Error("CCMDAppend::Run() Not Implemented");
    }
};

class CCMDOpenSamples : public CCAMCommand
{
public:
    CCMDOpenSamples() : CCAMCommand(kAvailableAlways, "OpenSamples", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        // A sample that cannot be written is logged there; the others open.
        ExtractSampleFiles();
        GetPreferences()->SetString("LastOpenPath", GetSampleFilesDir());
        // Open may show its chooser at once, so the samples and the stored folder have to be in
        // place first. The arguments are passed through: a "filename" among them skips the
        // chooser.
        return CCMDOpen::Instance()->Execute(controller, doc, args);
    }
};

// Constructing this object is what fills g_instance; until then CCMDOpen::Instance() answers null.
const CCMDOpen g_open;
const CCMDReplaceGeometry g_replaceGeometry;
const CCMDAppend g_append;
const CCMDOpenSamples g_openSamples;

} // namespace

// The comparison is exact: "stl" finds "open_stl_file", but "STL" or ".stl" finds nothing. Callers
// therefore pass the result of LowerExtension.
std::string OpenerForExtension(const std::string& extension)
{
    struct Row
    {
        const char* extension;
        const char* opener;
    };
    static const Row table[] = {
        {"png", "open_image_file"}, {"jpg", "open_image_file"}, {"jpeg", "open_image_file"},
        {"bmp", "open_image_file"}, {"stl", "open_stl_file"},   {"tlf", "open_tlf_file"},
        {"tlq", "open_tlq_file"},   {"dxf", "Extrude2D"},       {"svg", "Extrude2D"},
        {"step", "open_step_file"}, {"stp", "open_step_file"},
    };
    for (const Row& row : table)
        if (extension == row.extension) return row.opener;
    return std::string();
}

// For example, "parts.v2/Bracket.STL" gives "stl", and "parts.v2/Bracket" gives an empty text.
std::wstring LowerExtension(const std::wstring& path)
{
    return wxFileName(wxString(path)).GetExt().Lower().ToStdWstring();
}

CCMDOpen::CCMDOpen() : CCAMCommand(kAvailableAlways, "Open", false)
{
    g_instance = this;
}

CCMDOpen::~CCMDOpen()
{
    // Only the registered object clears the pointer, so destroying another instance does not
    // unregister the current one.
    if (g_instance == this) g_instance = nullptr;
}

CCMDOpen* CCMDOpen::Instance()
{
    return g_instance;
}

Result CCMDOpen::Run(CTolvane* controller, CTolvaneDoc*, const json_value& args)
{
    std::wstring path;
    args.get("filename").get_wstring(path);
    if (path.empty()) {
        const wxString chosen = AskOpenFileName(Wildcard(kOpenFilter));
        if (chosen.empty()) return Result::Cancelled();
        path = chosen.ToStdWstring();
    }
    // The file dialog is gone before the opening starts.
    if (wxTheApp) wxTheApp->Yield(true);
    return OpenFile(path, controller);
}

// The checks run from file to extension to opener, and the queue is touched only after the last
// one has passed.
Result CCMDOpen::OpenFile(const std::wstring& path, CTolvane* controller)
{
    if (!IsExistingFile(path)) return Result::Error("File Doesn't Exist");
    const std::wstring extension = LowerExtension(path);
    if (extension.empty()) return Result::Error("Cannot determine the file type. (No extension)");
    const std::string opener = OpenerForExtension(toNarrow(extension));
    if (opener.empty()) return Result::Error("Invalid file extension.");
    // Next, not last: what was asked for after the opening (the first
    // start's fit, units question and tool report) comes over the opened
    // file, not over an empty window before it.
    (controller ? controller : GetController())->QueueCommandNext(opener, OpenerArguments(path, false));
    return Result::Ok();
}

// Makes the same checks as OpenFile, but answers with a bool and queues through QueueCommand, so
// the opener does not jump ahead of commands already waiting.
bool QueueOpenByExtension(const std::wstring& path, bool replace, CTolvane* controller)
{
    if (!IsExistingFile(path)) return false;
    const std::wstring extension = LowerExtension(path);
    if (extension.empty()) {
        wxMessageBox(wxString(tlGUI::Translate("No Extension - Cannot determine type")),
                     wxString(tlGUI::Translate("Error")), wxOK | wxCENTRE, GetFrontDialogKeptOnTop());
        return false;
    }
    const std::string opener = OpenerForExtension(toNarrow(extension));
    if (opener.empty()) return false;
    (controller ? controller : GetController())->QueueCommand(opener, OpenerArguments(path, replace));
    return true;
}

Result InstallOpenedModel(CTolvane* controller, CTolvaneDoc* doc, const OpenedModel& model)
{
    // This must stay ahead of the steps below, since Cancelled promises an unchanged document. The
    // flag is tested first so that an opener which has already asked, as the STL one has, does not
    // make the user answer twice.
    if (!model.unsavedWorkSettled && !controller->MayReplaceDocument()) return Result::Cancelled();
    CEventWatcher::PostOpenGeometry();
    const std::shared_ptr<CTolvaneDoc> shared = doc->shared_from_this();
    document_actions::SetGeometry(shared, model.geometry);
    if (model.replace)
        document_actions::ResetStockToGeometry(shared);
    else
        document_actions::PrepareJobForGeometry(shared, GetRetractHeightPref());

    // Comes after the geometry and job changes so that they do not count as unsaved work or leave
    // undo entries in the new job file.
    StartNewJobFile(controller, doc, model.path);
    if (model.orient) {
        json_value args;
        args["fileUnitsFixed"].set_bool(true);
        controller->QueueCommand("orientgeometry", args);
    }
    return Result::Ok();
}

void StartNewJobFile(CTolvane* controller, CTolvaneDoc* doc, const std::wstring& path)
{
    ControllerShell* frame = GetWindowShell();
    if (!frame) {
        doc->ClearModified();
        doc->ClearUndo();
        return;
    }
    if (!path.empty()) frame->AddRecentFile(wxString(path));
    frame->SetLoadedPath(wxString(path));
    frame->OnNewFile();
    if (wxWindow* window = frame->GetWindow()) {
        // The callback runs later from the event loop and holds plain pointers, so the frame and
        // controller must still exist then. The shutdown test comes before any use of the frame.
        // The view is fitted at once and again by command, because an "orientgeometry" queued by
        // InstallOpenedModel is ahead in the queue and may still turn the part.
        window->CallAfter([frame, controller] {
            if (controller->IsShuttingDown()) return;
            frame->FitToWindow();
            frame->RefreshView();
            controller->QueueCommand("FitToWindow");
        });
    }
}

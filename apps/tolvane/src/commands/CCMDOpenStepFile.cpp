// "open_step_file": makes the solids of a STEP file the document's part, one
// mesh object per solid, then queues the orientation step.
//
// Arguments: "filename" (UTF-8 path; asked for when empty or absent),
// "replace" (boolean true keeps the job). Coordinates are taken as
// millimetres. A file that cannot be opened, read or meshed, or that holds
// no solid, leaves the document unchanged and answers an error.
//
// Thread rules: user-interface thread; the reading and meshing run on a
// worker behind a busy window.

#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "gui/FilePrompt.h"

#include "tolvane/import/StepReader.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <wx/app.h>

#include <memory>
#include <string>

namespace {

class CCMDOpenStepFile : public CCAMCommand
{
public:
    CCMDOpenStepFile() : CCAMCommand(kAvailableAlways, "open_step_file", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};

Result CCMDOpenStepFile::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    std::wstring path;
    args.get("filename").get_wstring(path);
    if (path.empty()) path = AskOpenFileName("Step files (*.step)|*.step").ToStdWstring();
    if (path.empty()) return Result::Cancelled();
    bool replace = false;
    if (args.has_member("replace")) args.get("replace").get_bool(replace, false);

    // Reading and meshing take seconds on a real part: on a worker, behind
    // the busy window, so the window stays alive. The model is the worker's
    // alone until it returns.
    auto model = std::make_shared<CPolygonModel2>();
    StepReadResult read;
    RunWithBusyInfo([&read, &model, file = toNarrow(path)] { read = ReadStepFile(file, *model); },
                    "Loading STEP file...");
    if (!read.opened) return Result::Error("The file could not be opened.");
    if (model->IsEmpty()) return Result::Error("The file contained no geometry");

    OpenedModel opened;
    opened.geometry = model;
    opened.replace = replace;
    opened.path = path;
    opened.orient = true;
    const Result installed = InstallOpenedModel(controller, doc, opened);
    // The part shows at once, before the orientation step takes over.
    if (ControllerShell* frame = GetWindowShell()) {
        frame->FitToWindow();
        frame->RefreshView();
        if (wxTheApp) wxTheApp->Yield(true);
    }
    return installed;
}

const CCMDOpenStepFile g_openStepFile;

} // namespace

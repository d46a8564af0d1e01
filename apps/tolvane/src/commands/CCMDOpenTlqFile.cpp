// "open_tlq_file": the older text model format becomes the part of a new job.
#include "commands/CCMDOpen.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "gui/FilePrompt.h"

#include "tolvane/import/ObjModelReader.h"
#include "tolvane/model/PolygonModel2.h"

#include "tl/core/json_value.h"
#include "tl/core/str.h"

namespace {

class CCMDOpenTlqFile : public CCAMCommand
{
public:
    CCMDOpenTlqFile() : CCAMCommand(kAvailableAlways, "open_tlq_file", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};

// The view is fitted whatever the outcome, as after every opening.
Result FitAndReturn(Result result)
{
    if (ControllerShell* frame = GetWindowShell()) frame->FitToWindow();
    return result;
}

Result CCMDOpenTlqFile::Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    std::wstring path;
    args.get("filename").get_wstring(path);
    if (path.empty()) path = AskOpenFileName("TLQ files (*.tlq)|*.tlq;*.TLQ").ToStdWstring();
    if (path.empty()) return Result::Error("No file name.");

    // A file that cannot be read, or that holds no usable face, changes
    // nothing; the user is told rather than left wondering why nothing
    // opened.
    ObjModel file;
    if (!ReadObjModel(file, toNarrow(path))) return FitAndReturn(Result::Error("Error reading TLQ file."));
    std::shared_ptr<CPolygonModel2> model = BuildObjPolygonModel(file);
    if (!model) return FitAndReturn(Result::Error("The TLQ file contained no faces."));

    OpenedModel opened;
    opened.geometry = std::move(model);
    opened.path = path;
    opened.orient = true;
    return FitAndReturn(InstallOpenedModel(controller, doc, opened));
}

const CCMDOpenTlqFile g_openTlqFile;

} // namespace

// "tool_file_report": warns of what the tool file held that the tool library
// could not take as it was (tools left out, cutters sharing a number). The
// start posts it after the commands that fill the window, so the warning
// comes over a window that shows the part; nothing is shown without a
// problem.
#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"
#include "controller/ToolMessages.h"

#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/ToolLibrary.h"

#include <string>

namespace {

class CCMDToolFileReport : public CCAMCommand
{
public:
    CCMDToolFileReport() : CCAMCommand(kAvailableAlways, "tool_file_report", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        const std::wstring report = ToolLoadReport(doc->GetToolLibrary()->GetLoadProblems());
        if (!report.empty()) controller->Warning(report);
        return Result::Ok();
    }
};

const CCMDToolFileReport g_toolFileReport;

} // namespace

// "tool_file_report": warns of what the tool file held that the tool library
// could not take as it was (entries left out, cutters sharing a number), and,
// with "unreadable_file" (and "kept_as", where its text was copied), of a
// tool file that could not be read at all; "default_tools" says the default
// tools take its place. The start posts it after the units question and
// before the default tools' box, so the reason comes before the news it
// explains; nothing is shown without a problem.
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
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override
    {
        std::wstring report;
        std::wstring file;
        if (args.get("unreadable_file").get_wstring(file) && !file.empty()) {
            std::wstring keptAs;
            args.get("kept_as").get_wstring(keptAs);
            bool defaultTools = false;
            args.get("default_tools").get_bool(defaultTools, false);
            report = UnreadableToolFileMessage(file, keptAs, defaultTools);
        }
        const std::wstring problems = ToolLoadReport(doc->GetToolLibrary()->GetLoadProblems());
        if (!problems.empty()) report += (report.empty() ? L"" : L"\n\n") + problems;
        if (!report.empty()) controller->Warning(report);
        return Result::Ok();
    }
};

const CCMDToolFileReport g_toolFileReport;

} // namespace

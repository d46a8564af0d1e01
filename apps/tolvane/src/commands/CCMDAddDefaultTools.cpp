// "add_default_tools": fills the tool library with eight small inch end
// mills, four ball and four flat; tools the library already holds are not
// added twice, and none takes a number another cutter of it carries.
#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/TolvaneDoc.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"

#include <string>
#include <vector>

namespace {

struct DefaultTool
{
    int32_t number;
    bool ball;
    double diameter; // inches, as the rest of the row
    double fluteLength;
    double shaftDiameter;
    double overallLength;
};

constexpr DefaultTool kDefaultTools[] = {
    {101, true, 0.125, 0.375, 0.125, 1.0},    {102, false, 0.125, 0.375, 0.125, 1.0},
    {111, true, 0.0625, 0.125, 0.125, 1.0},   {112, false, 0.0625, 0.125, 0.125, 1.0},
    {121, true, 0.03125, 0.0625, 0.125, 1.0}, {122, false, 0.03125, 0.0625, 0.125, 1.0},
    {201, false, 0.25, 0.75, 0.25, 1.5},      {202, true, 0.25, 0.75, 0.25, 1.5},
};

class CCMDAddDefaultTools : public CCAMCommand
{
public:
    CCMDAddDefaultTools() : CCAMCommand(kAvailableAlways, "add_default_tools", false) {}

protected:
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value&) override
    {
        ToolLibrary* library = doc->GetToolLibrary();
        std::vector<std::wstring> leftOut;
        for (const DefaultTool& t : kDefaultTools) {
            const auto make = t.ball ? &CTool::MakeInchBall : &CTool::MakeInch;
            const auto tool = make(t.number, t.diameter, t.fluteLength, t.shaftDiameter, t.overallLength, 2);
            if (!library->FindOrAdd(tool)) leftOut.push_back(std::to_wstring(t.number));
        }
        std::wstring message = tlGUI::Translate("Default tools added.");
        // A default tool never takes the number of one of the user's cutters.
        if (!leftOut.empty()) {
            std::wstring numbers;
            for (const std::wstring& number : leftOut) numbers += (numbers.empty() ? L"" : L", ") + number;
            message += L"\n" + tlGUI::FormatTranslated("Tool numbers already used by other cutters were left "
                                                       "out: {}.",
                                                       {numbers});
        }
        controller->ShowMessage(message, L"Tolvane");
        return Result::Ok();
    }
};

const CCMDAddDefaultTools g_addDefaultTools;

} // namespace

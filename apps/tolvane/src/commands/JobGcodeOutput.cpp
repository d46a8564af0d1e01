#include "commands/JobGcodeOutput.h"

#include "controller/CAMCommand.h"
#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "controller/ToolMessages.h"
#include "platform/TranslatedText.h"
#include "post/GcodeFileWriter.h"
#include "post/WxPostDialogs.h"

#include "tolvane/job/Job.h"

#include "camlib/setup/C3AxisSetup.h"
#include "tl/core/dimension.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

void WriteJobGcode(CJob& job, int units)
{
    if (job.HasStaleOperations()) {
        GuiPlatform::Get().Error(tlGUI::Translate(
            "The toolpaths no longer match the job: an operation, its tool or a job setting changed since "
            "they were calculated. Calculate the toolpaths again before saving G-code."));
        return;
    }
    // No post is chosen yet, so the cutters are described in the unit the
    // user reads lengths in.
    const int shown = GetDisplayMM(*CTolvane::GetPreferences()) ? Dimension::MM : Dimension::INCH;
    // The machine's one tool table serves the programs of every setup.
    if (const auto clash = C3AxisSetup::FindToolNumberClash(job.GetSetups())) {
        GuiPlatform::Get().Error(ToolNumberClashMessage(*clash, shown));
        return;
    }
    GcodeFileWriter writer(
        GetPostsDir(), *CTolvane::GetPreferences(), GetPostDialogs(),
        [](std::function<void(std::shared_ptr<tl::progress>)> task, const std::wstring& title) {
            return CCAMCommand::RunWithProgress(std::move(task), wxString(title));
        });
    writer.Write(job, units);
}

/*
 * Runs the job's calculation behind the progress window and turns its outcome into a result: ok,
 * cancelled or an error with text. Only a successful run logs its duration.
 */
#include "commands/ToolpathCalculation.h"

#include "controller/CAMCommand.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/model/CGeometry.h"

#include "tl/core/log.h"
#include "tl/core/progress.h"
#include "tl/core/str.h"

#include <wx/string.h>

#include <chrono>
#include <string>

Result CalculateToolpaths(const std::shared_ptr<CJob>& job, const std::shared_ptr<CGeometry>& geometry)
{
    logInfo("CalculateToolpaths");
    const auto started = std::chrono::steady_clock::now();
    bool ok = false;
    std::wstring errorText;
    const bool cancelled = CCAMCommand::RunWithProgress(
        [&ok, &errorText, job, geometry](std::shared_ptr<tl::progress> progress) {
            ok = job->Calculate(geometry, progress, errorText);
        },
        wxString(tlGUI::Translate("Calculate Setup")));
    // Success is tested before the cancel flag, so a calculation that finished despite a late
    // Cancel still counts as ok.
    if (!ok) {
        // The user's own Cancel is no error: the operations stay to be
        // calculated and nothing is said.
        if (cancelled) return Result::Cancelled();
        if (errorText.empty()) errorText = tlGUI::Translate("The toolpaths could not be calculated.");
        return Result::Error(toNarrow(errorText));
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    logInfo("CalculateToolpaths completed in: {} sec", static_cast<double>(elapsed.count()) / 1e6);
    return Result::Ok();
}

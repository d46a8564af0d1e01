/*
 * Runs a length prompt as check, read, ask, store, commit and redraw, reaching the job value only
 * through `get` and `set`. A refusal or a cancel returns before `set`, so the value stays as it
 * was.
 */
#include "commands/JobLengthPrompt.h"

#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include "tl/core/dimension.h"

Result AskJobLength(CTolvane& controller, CTolvaneDoc& doc, const JobLengthPrompt& prompt,
                    const char* noFileError, const std::function<double()>& get,
                    const std::function<void(double)>& set)
{
    const std::shared_ptr<CGeometry> geometry = doc.GetGeometry();
    if (!geometry || geometry->IsEmpty()) return Result::Error(noFileError);

    Dimension length = Dimension::FromMM(get());
    if (!controller.AskDimension(tlGUI::Translate(prompt.message), length, prompt.minMM, prompt.maxMM,
                                 prompt.minInch, prompt.maxInch))
        return Result::Cancelled();
    set(length.GetMM());
    // Comes after `set`, so the commit covers the new value; an OK with the length unchanged gets
    // here too.
    doc.Commit(CTolvaneDoc::Stale::AllOperations);
    RefreshShellView();
    return Result::Ok();
}

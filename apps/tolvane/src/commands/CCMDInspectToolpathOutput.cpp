/*
 * Writes the G-code files of a job, giving the writer the posts folder, the preferences, the
 * dialogs and a way to run its work behind a progress window.
 */
#include "commands/CCMDInspectToolpath.h"

#include "app/DataFolders.h"
#include "app/Tolvane.h"
#include "post/GcodeFileWriter.h"
#include "post/WxPostDialogs.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/string.h>

#include <utility>

void CCMDInspectToolpath::SaveToolpaths()
{
    WriteFiles(m_doc, m_job);
}

void CCMDInspectToolpath::WriteFiles(CTolvaneDoc* doc, std::shared_ptr<CJob> job)
{
    // Without a document or a job nothing is written and no message appears.
    if (!doc || !job) return;
    GcodeFileWriter writer(
        GetPostsDir(), *CTolvane::GetPreferences(), GetPostDialogs(),
        [](std::function<void(std::shared_ptr<tl::progress>)> task, const std::wstring& title) {
            return RunWithProgress(std::move(task), wxString(title));
        });
    writer.Write(*job, doc->GetUnits());
}

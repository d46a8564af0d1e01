#pragma once
/// The job-file commands: "open_tlf_file" {"filename"} loads a job file and
/// makes it the current one; "SaveJob" writes the job to the current job
/// file, asking for one only when there is none; "SaveJobAs" always asks,
/// proposing the current file.
///
/// A job file that cannot be loaded is reported and leaves the document as
/// it was (the loader checks everything before it changes anything); a save
/// that fails is reported and leaves the previous file, the job path and the
/// modified flags as they were. Loading and saving run on a worker thread
/// behind a busy box; the save commands keep the window from closing while
/// they run.
///
/// Thread rules: user-interface thread.

#include <string>

/// The file filter of the job-file questions.
inline const char* const kJobFileFilter = "Tolvane Job (*.tlf)|*.tlf;*.TLF";

/// The message of a failed load: what the user reads, with the loader's
/// reason on its own line when there is one.
std::string JobLoadFailureMessage(const std::wstring& path, const std::wstring& why);

#pragma once
/// Writes a job's G-code: one file per setup, each through the post
/// processor and to the file the user chooses for that setup, on a worker
/// thread under a cancellable progress window. A file is either complete,
/// ending with the post's END text, or not written at all: a cancelled or
/// failed write leaves a file of that name as it was before and says so.
///
/// The dialogs, the post folder, the preferences and the way a task runs on
/// the worker thread are handed in, so that tests script them.
///
/// Units: the job's lengths are millimetres (`Write` takes the unit of the
/// incoming values); the post converts into its own unit.
///
/// Thread rules: GUI thread; only the setup's output runs in the task.

#include "tl/core/dimension.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CJob;
class PostDialogs;
class Preferences;
namespace tl {
class progress;
}

/// The chord tolerance for arcs that a post without arc templates writes as
/// straight moves: the tolerance of the first enabled operation of the first
/// setup; 0.001 inch when that setup has none.
Dimension GcodeChordTolerance(const CJob& job);

class GcodeFileWriter
{
public:
    /// What became of one setup's file.
    enum class Outcome
    {
        Written,   ///< complete, END text included
        Skipped,   ///< no post or file chosen (the chooser said why, if anything)
        Cancelled, ///< the user stopped the writing; the file was left as it was
        Failed,    ///< the writing failed; the file was left as it was
        NoCut,     ///< no ticked operation of the setup cuts: nothing asked or written
    };
    /// Runs `task` on a worker thread with a new progress tree under a
    /// cancellable progress window titled `title`; true when the user
    /// cancelled. Returns after the task ended.
    using RunTask = std::function<bool(std::function<void(std::shared_ptr<tl::progress>)> task,
                                       const std::wstring& title)>;

    /// `prefs` and `dialogs` must outlive the writer.
    GcodeFileWriter(std::wstring postsDir, Preferences& prefs, PostDialogs& dialogs, RunTask run);

    /// Refuses with "No operation with toolpaths is ticked." when no setup
    /// of `job` has a cut to write, and checks the post folder (an error box
    /// when it is missing); in both cases nothing is written. Then, for every
    /// setup of `job` in turn, tells the user that a setup without a cut gets
    /// no file, or asks for a post and a file titled with the setup's
    /// description and writes the setup there with the home position (0, 0,
    /// the job's safe height). `units` is the unit of the job's values (1
    /// millimetres). One outcome per setup; empty when nothing was written.
    std::vector<Outcome> Write(CJob& job, int units);

private:
    Outcome WriteSetup(CJob& job, unsigned index, int units, Dimension tolerance);
    /// Tells the user `why` the program at `path` was not written and what
    /// the file holds now (`inPlace`: a device or pipe that keeps what
    /// reached it).
    void Discard(const std::wstring& path, bool inPlace, const std::wstring& why,
                 const std::wstring& caption);

    std::wstring m_postsDir;
    Preferences& m_prefs;
    PostDialogs& m_dialogs;
    RunTask m_run;
};

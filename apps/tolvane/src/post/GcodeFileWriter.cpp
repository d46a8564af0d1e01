/*
 * Turns a job into G-code files, one setup at a time. Write first asks the job which setups cut,
 * then checks the post folder, fixes one arc tolerance for the whole run and hands each cutting
 * setup to WriteSetup. That method lets the user choose a post and a file, runs the job's output
 * as a task and closes the file only after a complete write. On a cancel, a failure or an
 * exception the output object is destroyed first, and Discard then tells the user what became of
 * the file.
 */
#include "post/GcodeFileWriter.h"

#include "platform/TranslatedText.h"
#include "post/CPostOutput.h"
#include "post/PostFileChooser.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/log.h"
#include "tolvane/job/Job.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

Dimension GcodeChordTolerance(const CJob& job)
{
    // A job without a first setup falls through to the 0.001 inch default, as does a setup whose
    // operations are all disabled.
    if (const std::shared_ptr<cam_setup> first = job.GetSetup(0))
        for (const std::shared_ptr<CMachineOp>& op : first->GetMachineOps())
            if (op->IsEnabled()) return op->GetTolerance();
    return Dimension::FromInch(0.001);
}

GcodeFileWriter::GcodeFileWriter(std::wstring postsDir, Preferences& prefs, PostDialogs& dialogs, RunTask run)
    : m_postsDir(std::move(postsDir)), m_prefs(prefs), m_dialogs(dialogs), m_run(std::move(run))
{}

std::vector<GcodeFileWriter::Outcome> GcodeFileWriter::Write(CJob& job, int units)
{
    std::vector<Outcome> outcomes;
    // A program of a header, a retract and a spindle stop would pass for the
    // job's, so a setup with nothing ticked that cuts gets no file.
    const unsigned count = job.GetSetupCount();
    std::vector<bool> cuts(count);
    // Every setup is asked before a dialog opens, so a job where nothing cuts gets one error
    // instead of a warning per setup. A job without setups takes that path too.
    for (unsigned i = 0; i < count; ++i) cuts[i] = job.HasCutToWrite(i);
    if (std::find(cuts.begin(), cuts.end(), true) == cuts.end()) {
        m_dialogs.ShowMessage(tlGUI::Translate("No operation with toolpaths is ticked."),
                              tlGUI::Translate("Error"));
        return outcomes;
    }
    if (!PrepareToolpathOutput(m_postsDir, m_dialogs)) return outcomes;
    const Dimension tolerance = GcodeChordTolerance(job);
    for (unsigned i = 0; i < count; ++i) {
        if (cuts[i]) {
            outcomes.push_back(WriteSetup(job, i, units, tolerance));
            continue;
        }
        m_dialogs.ShowMessage(
            tlGUI::FormatTranslated("No operation with toolpaths is ticked in {}: it gets no G-code file.",
                                    {job.GetOutputName(i)}),
            tlGUI::Translate("Warning"));
        outcomes.push_back(Outcome::NoCut);
    }
    return outcomes;
}

GcodeFileWriter::Outcome GcodeFileWriter::WriteSetup(CJob& job, unsigned index, int units,
                                                     Dimension tolerance)
{
    // Destroying the output closes its file without the END text, which is
    // how an unfinished program must stay.
    auto output = std::make_unique<CPostOutput>(tolerance);
    if (!SelectPostAndFile(*output, job.GetOutputName(index), m_postsDir, m_prefs, m_dialogs))
        return Outcome::Skipped;
    output->SetUnits(units);
    output->SetHomePosition(Point(0.0, 0.0, job.GetSafeHeight()));
    // Both are read now because the output object is gone by the time Discard needs them.
    const std::wstring path = output->GetOutputPath();
    const bool inPlace = output->WritesInPlace();

    bool written = false;
    bool cancelled = false;
    try {
        // The task uses locals by reference, which holds because m_run returns only after the task
        // has ended.
        cancelled = m_run(
            [&job, index, &output, &written](std::shared_ptr<tl::progress> progress) {
                written = job.Output(index, output.get(), progress);
            },
            tlGUI::Translate("Writing Toolpath"));
    } catch (...) {
        // The output has to be gone before Discard looks at the path; the exception still reaches
        // the caller after the message.
        output.reset();
        Discard(path, inPlace, tlGUI::Translate("The toolpath could not be written."),
                tlGUI::Translate("Error"));
        throw;
    }

    // Cancelling is tested before `written`, so a stopped output is reported as a cancel and not
    // as a failure.
    if (cancelled) {
        output.reset();
        Discard(path, inPlace, tlGUI::Translate("Writing the G-code file was cancelled."),
                tlGUI::Translate("Warning"));
        return Outcome::Cancelled;
    }
    if (!written) {
        // The error text is copied before reset() destroys the object that holds it; an empty one
        // gives way to a general message.
        const std::wstring why = output->GetWriteError().empty()
                                     ? tlGUI::Translate("The toolpath could not be written.")
                                     : output->GetWriteError();
        output.reset();
        Discard(path, inPlace, why, tlGUI::Translate("Error"));
        return Outcome::Failed;
    }
    // Closing can fail too, so a setup counts as Written only once Close has succeeded.
    if (!output->Close()) {
        const std::wstring why = output->GetWriteError();
        output.reset();
        Discard(path, inPlace, why, tlGUI::Translate("Error"));
        return Outcome::Failed;
    }
    return Outcome::Written;
}

void GcodeFileWriter::Discard(const std::wstring& path, bool inPlace, const std::wstring& why,
                              const std::wstring& caption)
{
    std::wstring message = why + L"\n";
    if (inPlace) {
        // A device or pipe keeps what reached it, and a program that stops
        // half-way must not be mistaken for a whole one.
        message += tlGUI::FormatTranslated(
            "The incomplete G-code file {} could not be removed. Do not run it.", {path});
        logError(message.c_str());
    } else {
        // The unfinished program never took the place of the file.
        std::error_code error;
        if (std::filesystem::exists(std::filesystem::path(path), error))
            message += tlGUI::FormatTranslated("The G-code file {} was left as it was.", {path});
        else
            message += tlGUI::FormatTranslated("No G-code file was written to {}.", {path});
    }
    m_dialogs.ShowMessage(message, caption);
}

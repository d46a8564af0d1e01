#pragma once
/// `SelectJobDialog`: the "Select Job Type" choice, one picture and one
/// button per job type, built from the embedded layout "SELECT_JOB". A
/// button closes the dialog with its choice; the job type command acts on
/// it: "3 Axis" and "2-Side Machining" rebuild the document's job, "Quick
/// Flip" queues the quick-flip command.
///
/// Thread rules: user-interface thread; modal.

#include <wx/dialog.h>

/// The job type a button of the dialog chose.
enum class JobTypeChoice
{
    None, ///< closed without a button
    ThreeAxis,
    Flip,
    QuickFlip,
};

class SelectJobDialog : public wxDialog
{
public:
    /// Loads the layout under `parent`. A layout that cannot be loaded
    /// throws tl::Exception, and the half-built window goes with the object.
    explicit SelectJobDialog(wxWindow* parent);

    /// Loads "SELECT_JOB" under `parent`, shows the three pictures at a third
    /// of their pixel size, fits the dialog and binds the buttons.
    void InitWidgetsFromXRC(wxWindow* parent);

    /// The button that closed the dialog; None until one did.
    JobTypeChoice GetChoice() const { return m_choice; }

private:
    JobTypeChoice m_choice = JobTypeChoice::None;
};

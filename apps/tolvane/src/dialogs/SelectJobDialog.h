#pragma once
/// `SelectJobDialog`: the "Select Job Type" choice, one picture and one
/// button per job type, built from the embedded layout "SELECT_JOB". A
/// button acts at once and closes the dialog: "3 Axis" and "2-Side
/// Machining" rebuild the document's job, "Quick Flip" queues the quick-flip
/// command, which runs after the job type command has returned. Nothing is
/// read back after the dialog closed.
///
/// Ownership: the document and the controller are borrowed and must outlive
/// the dialog.
/// Thread rules: user-interface thread; modal.

#include <wx/dialog.h>

class CTolvane;
class CTolvaneDoc;

class SelectJobDialog : public wxDialog
{
public:
    /// Loads the layout under `parent`. `controller` receives the quick-flip
    /// request (null: the process's controller). A layout that cannot be
    /// loaded throws tl::Exception, and the half-built window goes with the
    /// object.
    SelectJobDialog(wxWindow* parent, CTolvaneDoc* doc, CTolvane* controller = nullptr);

    /// Loads "SELECT_JOB" under `parent`, shows the three pictures at a third
    /// of their pixel size, fits the dialog and binds the buttons.
    void InitWidgetsFromXRC(wxWindow* parent);

private:
    CTolvaneDoc* m_doc;
    CTolvane* m_controller;
};

#pragma once
/// `InspectDialog`: the modeless "Inspect Toolpath" dialog of the inspection.
/// It lists the enabled operations of the chosen setup with their
/// estimated machining time, lets the user choose the setup, hide single
/// operations, the part and the rapid moves, start or remove the cut
/// simulation, write G-code and end the inspection. Built from the embedded
/// layout "INSPECT_TOOLPATH"; its handlers act on its `InspectTarget`, which
/// keeps every flag and the chosen setup.
///
/// Thread rules: user-interface thread.

#include "dialogs/InspectTarget.h"

#include <wx/dialog.h>

#include <memory>
#include <string>
#include <vector>

class CMachineOp;
class wxButton;
class wxCheckListBox;
class wxChoice;

/// A row of the list: `name`, then the minutes with one decimal and '.'
/// whatever the locale, the translated "minutes", in brackets:
/// "Rough Operation (12.3 minutes)".
std::wstring InspectRowText(const std::wstring& name, double minutes);

class InspectDialog : public wxDialog
{
public:
    /// Builds the dialog over `parent`, showing `target`'s job; `target`
    /// is not owned and must outlive the dialog.
    InspectDialog(wxWindow* parent, InspectTarget& target);

    /// Loads the layout, ticks the two check boxes, fills the setup choice
    /// and the list and binds the handlers.
    void InitWidgetsFromXRC(wxWindow* parent);
    /// Refills the list from the setup chosen in the setup choice; nothing
    /// changes when no valid setup is chosen.
    void FillToolpathList();
    /// Shows the target's job as it is now, after its toolpaths and times
    /// were worked out again (the job may be another one after an undo):
    /// refills the setup choice, choosing the target's setup, and the list.
    void ShowCurrentJob();

    /// Names the simulate button after what it does now: "Hide Simulation"
    /// while a simulated stock is shown, else "Simulate Toolpath".
    void UpdateSimulateLabel();

    /// True once Done was pressed.
    bool IsDone() const { return m_done; }
    /// The listed operations in row order.
    const std::vector<std::shared_ptr<CMachineOp>>& GetShownOps() const { return m_shownOps; }

private:
    void FillSetupChoice();

    InspectTarget& m_target;
    wxCheckListBox* m_list = nullptr;
    wxChoice* m_setupChoice = nullptr;
    wxButton* m_simulateButton = nullptr;
    bool m_done = false;
    std::vector<std::shared_ptr<CMachineOp>> m_shownOps;
};

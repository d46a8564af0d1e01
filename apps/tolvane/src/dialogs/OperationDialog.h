#pragma once
/// `OperationDialog`: what every operation dialog built from an embedded
/// layout shares. It loads the layout with no parent window, finds the
/// controls by name (a missing one throws, naming the member), and handles
/// the buttons: OK validates and ends with wxID_OK only when every check
/// passes; Cancel (and the close box and Escape) ends with wxID_CANCEL
/// without reading anything; Select Tool picks a tool and recalculates the
/// feeds and speeds for it. The feed rate, plunge rate, rpm, tool label and
/// units hint belong to every such dialog and are kept here.
///
/// A derived dialog inherits its kind's value struct as well (so
/// `dialog.stepoverPercent` is a value member) and supplies the kind's
/// fields, range checks, recalculated values and enabling rule.
///
/// Ownership: the controller and document given to `SetContext` are
/// borrowed and must outlive the dialog.
/// Thread rules: user-interface thread; modal.

#include "dialogs/OperationDialogRules.h"

#include "camlib/tools/FeedsAndSpeeds.h"

#include <wx/dialog.h>

#include <string>
#include <vector>

class CTolvane;
class CTolvaneDoc;
class MachineDefinition;
class Material;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

/// A feeds-and-speeds rule in the form of CalculateFeedsAndSpeedsForTool (machine, material, tool,
/// forced).
using FeedsAndSpeedsCalculator = FeedsAndSpeeds (*)(const MachineDefinition&, const Material&,
                                                    std::shared_ptr<CTool>, bool);

class OperationDialog : public wxDialog
{
public:
    ~OperationDialog() override;

    /// The controller whose machine and tool picker, and the document whose
    /// material, Select Tool uses.
    void SetContext(CTolvane* controller, CTolvaneDoc* doc);
    /// Units hint, `UpdateControls`, the enabling rule, then the modal loop;
    /// true when the dialog was closed with OK.
    bool Execute();
    /// Writes the value members into the controls.
    void UpdateControls();
    /// Reads the controls into the value members. With `check`: first a tool
    /// must be present ("No tool selected"), then the kind's range checks in
    /// order over the values and the fields' texts; the first failure is
    /// reported, its field focused with the user's text left in it, and the
    /// result is false. Without `check` the result is true.
    bool ValidateValues(bool check);
    /// The Select Tool button: the picker, then the kind's calculation for
    /// the tool that came back, over what the user has typed so far.
    void OnSelectTool();

protected:
    /// `calculator`: the rule Select Tool recalculates with.
    explicit OperationDialog(FeedsAndSpeedsCalculator calculator);

    /// Loads `resource` into this dialog and finds the shared controls;
    /// throws tl::Exception when the layout or a shared control is missing.
    void LoadLayout(const char* resource);
    /// The control named `name`; throws tl::Exception naming `member` when
    /// the layout lacks it or it is of another kind.
    template <class Control>
    Control* Find(const char* name, const char* member)
    {
        Control* control = dynamic_cast<Control*>(FindWindow(name));
        if (!control) MissingControl(name, member);
        return control;
    }
    /// Re-applies the enabling rule whenever `control` changes (a choice's
    /// selection or a check box's tick).
    void UpdateEnablingOn(wxWindow* control);

    /// The kind's value struct, inherited by the derived dialog.
    virtual OperationValues& Values() = 0;
    /// The kind's own fields.
    virtual void ShowValues() = 0;
    virtual void ReadValues() = 0;
    /// The kind's range checks, in order.
    virtual std::vector<OperationRules::RangeEntry> RangeEntries() const = 0;
    /// Select Tool: the kind's calculated values replace the members.
    virtual void TakeSelectedToolValues(const FeedsAndSpeeds& calculated) = 0;
    /// Enables and disables fields from the controls' current state.
    virtual void UpdateEnabling() {}
    /// A check of OK that runs after the fields were read and before the
    /// range checks; it reports its own failure. True lets OK go on.
    virtual bool CheckBeforeRanges() { return true; }

    /// Units hint, `UpdateControls`, the enabling rule, then the modal loop;
    /// the code the dialog ended with.
    int ShowModalWithValues();

    wxTextCtrl* feedrateCtrl = nullptr;
    wxTextCtrl* plungerateCtrl = nullptr;
    wxTextCtrl* rpmCtrl = nullptr;
    wxStaticText* toolTextCtrl = nullptr;

private:
    [[noreturn]] static void MissingControl(const char* name, const char* member);
    void ShowToolLabel();

    FeedsAndSpeedsCalculator m_calculator;
    CTolvane* m_controller = nullptr;
    CTolvaneDoc* m_doc = nullptr;
    wxWindow* m_unitsText = nullptr;
};

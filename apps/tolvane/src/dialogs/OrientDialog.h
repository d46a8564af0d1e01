#pragma once
/// `OrientDialog`: the modeless "Orient Geometry" dialog of the orientation
/// command: six sides to machine, "Flip", the part's size and "OK". Built
/// from the embedded layout "ORIENT_DIALOG". It holds no geometry: a side
/// chosen and "Flip" go at once to the `OrientDialogTarget` that the
/// orientation command implements.
///
/// Ownership: the target is borrowed and outlives the dialog.
/// Thread rules: user-interface thread.

#include <wx/dialog.h>

class CTolvaneDoc;
class wxRadioButton;
class wxStaticText;

/// What the orientation dialog acts on; implemented by the orientation
/// command. Sides: 0 top, 1 bottom, 2 front, 3 back, 4 left, 5 right.
class OrientDialogTarget
{
public:
    virtual ~OrientDialogTarget() = default;
    /// Turns the part so that `side` faces the tool and shows it.
    virtual void ChooseSide(int side) = 0;
    /// Swaps the side with its partner and shows it.
    virtual void Flip() = 0;
};

class OrientDialog : public wxDialog
{
public:
    OrientDialog(wxWindow* parent, OrientDialogTarget& target);

    /// Loads the layout, finds the controls and binds the handlers.
    void InitWidgetsFromXRC(wxWindow* parent);
    /// Shows the size of the document's part (supports left out) in the
    /// display unit and selects `side`.
    void UpdateFromDoc(CTolvaneDoc* doc, int side);

private:
    OrientDialogTarget& m_target;
    wxRadioButton* m_sides[6] = {};
    wxStaticText* m_size[3] = {};
};

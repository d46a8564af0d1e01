#pragma once
/// `OrientDialog`: the modeless "Orient Geometry" dialog of the orientation
/// command: six sides to machine, "Flip", the part's size and "OK". Built
/// from the embedded layout "ORIENT_DIALOG"; its handlers act on the one
/// orientation command object.
///
/// Thread rules: user-interface thread.

#include <wx/dialog.h>

class CTolvaneDoc;
class wxRadioButton;
class wxStaticText;

class OrientDialog : public wxDialog
{
public:
    explicit OrientDialog(wxWindow* parent);

    /// Loads the layout, finds the controls and binds the handlers.
    void InitWidgetsFromXRC(wxWindow* parent);
    /// Shows the size of the document's part (supports left out) in the
    /// display unit and selects the command's current side.
    void UpdateFromDoc(CTolvaneDoc* doc);

private:
    wxRadioButton* m_sides[6] = {};
    wxStaticText* m_size[3] = {};
};

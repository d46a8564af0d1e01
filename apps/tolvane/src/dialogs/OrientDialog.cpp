/*
 * Connects the orientation layout to its target: a side button or "Flip" calls the target at once,
 * and nothing is stored here. Changes come back through UpdateFromDoc, which refreshes the size
 * labels and the selected side.
 */
#include "dialogs/OrientDialog.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"

#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

OrientDialog::OrientDialog(wxWindow* parent, OrientDialogTarget& target) : m_target(target)
{
    InitWidgetsFromXRC(parent);
}

void OrientDialog::InitWidgetsFromXRC(wxWindow* parent)
{
    wxXmlResource::Get()->LoadDialog(this, parent, "ORIENT_DIALOG");
    FitTitle(*this);
    CentreOnParent();
    ShowAtOnce(*this);
    static const char* const sides[6] = {"idTop", "idBottom", "idFront", "idBack", "idLeft", "idRight"};
    for (int i = 0; i < 6; ++i) {
        m_sides[i] = XRCCTRL(*this, sides[i], wxRadioButton);
        if (!m_sides[i]) continue;
        // The order of `sides` is the target's side numbering, so clicking "idLeft" calls
        // ChooseSide(4). Reordering the names would turn the part the wrong way.
        m_sides[i]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_target.ChooseSide(i); });
    }
    static const char* const sizes[3] = {"idSizeX", "idSizeY", "idSizeZ"};
    for (int i = 0; i < 3; ++i) m_size[i] = XRCCTRL(*this, sizes[i], wxStaticText);
    // Setting a radio button from code sends no event, so neither this nor UpdateFromDoc calls
    // back into the target.
    if (m_sides[0]) m_sides[0]->SetValue(true);
    if (auto* flip = XRCCTRL(*this, "idFlip", wxButton))
        flip->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_target.Flip(); });
    // Only hides the modeless dialog; the object and its bindings remain.
    if (auto* ok = XRCCTRL(*this, "idOk", wxButton))
        ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Hide(); });
}

// Without a document or geometry the size labels keep their text, and a side outside 0 to 5, such
// as -1, leaves the selection alone. The unit is read on each call, so a changed preference shows
// at the next update.
void OrientDialog::UpdateFromDoc(CTolvaneDoc* doc, int side)
{
    const bool displayMM = GetDisplayMM(*GetPreferences());
    if (doc && doc->GetGeometry()) {
        const Point size = doc->GetGeometry()->GetBounds(true).GetSize();
        for (int axis = 0; axis < 3; ++axis)
            if (m_size[axis]) tlGUI::SetLabelLengthWithUnit(m_size[axis], size.Coord(axis), displayMM, -1);
    }
    if (side >= 0 && side < 6 && m_sides[side]) m_sides[side]->SetValue(true);
    Layout();
}

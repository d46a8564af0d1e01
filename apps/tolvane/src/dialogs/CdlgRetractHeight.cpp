/*
 * Builds a two-column dialog around one length field and hands the accepted length back in the
 * unit it came in. The field's validator works on `m_edited`, which starts as a copy of the given
 * height, and `OnOK` moves that into `m_height` once the check and the read have both succeeded.
 */
#include "dialogs/CdlgRetractHeight.h"

#include "gui/DimensionValidator.h"
#include "platform/TranslatedText.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgRetractHeight, wxDialog)
    EVT_BUTTON(wxID_OK, CdlgRetractHeight::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgRetractHeight::CdlgRetractHeight(wxWindow* parent, Dimension height)
    : wxDialog(parent, wxID_ANY, tlGUI::Translate("Set Retract Height"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_height(height), m_units(height.IsMM() ? 1 : 0), m_edited(height)
{
    // The controls must exist before the `FindWindow` call below, which looks up the height field
    // to attach its validator.
    CreateControls(true, true);
    CentreOnParent();
    // A height of zero or below would drag the tool through the stock between
    // cuts, so the field accepts only positive lengths.
    FindWindow(ID_HEIGHT)->SetValidator(MakePositiveDimValidator(&m_edited, wxString()));
}

CdlgRetractHeight::~CdlgRetractHeight() = default;

wxSizer* CdlgRetractHeight::CreateControls(bool fit, bool setSizer)
{
    const int border = FromDIP(5);
    const int gap = FromDIP(3);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    const int flags = wxALIGN_CENTER | wxALL;
    grid->Add(new wxStaticText(this, ID_LABEL, tlGUI::Translate("Retract Height Above Program Zero")), 0,
              flags, border);
    grid->Add(new wxTextCtrl(this, ID_HEIGHT, wxString(), wxDefaultPosition, FromDIP(wxSize(80, -1))), 0,
              flags, border);
    grid->Add(new wxButton(this, wxID_OK, tlGUI::Translate("OK")), 0, flags, border);
    grid->Add(new wxButton(this, wxID_CANCEL, tlGUI::Translate("Cancel")), 0, flags, border);
    // Without `setSizer`, `fit` has no effect and the returned sizer is not yet attached to the
    // dialog.
    if (setSizer) {
        SetSizer(grid);
        if (fit) grid->SetSizeHints(this);
    }
    return grid;
}

void CdlgRetractHeight::OnOK(wxCommandEvent&)
{
    if (!Validate() || !TransferDataFromWindow()) return;
    m_height = m_edited;
    // The typed unit may differ from the given one: a height given in millimetres set `m_units` to
    // 1, so a length typed in inches is turned back into millimetres here.
    m_height.ConvertTo(m_units == 1);
    EndModal(wxID_OK);
}

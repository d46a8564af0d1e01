/*
 * Lets the user size the support struts and place their axis, with the position rules kept in free
 * functions that the dialog calls. Run copies the caller's lengths into members, validators tie
 * those members to the text fields, and the lengths go back to the caller only after OK.
 * m_alignment mirrors the selected radio button: SelectAlignment sets both, and the radio events
 * update it on a click. The position is worked out on a click to fill the field and again after OK
 * from the final height. The window and its controls must exist before Run.
 */
#include "dialogs/CdlgSupportDimensions.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/DimensionValidator.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// Stored choices are found by this exact text, so changing it makes choices saved earlier
// unreachable.
constexpr const char* kAlignmentKey = "SupportAlignment";

} // namespace

// Works on the axis, so the edge choices step half the strut's height away from the face. With top
// 10, bottom 0 and height 4, the top choice gives 8 less the inset, the middle 5 and the bottom 2
// plus the inset; the middle ignores the height.
Dimension SupportPositionFor(int alignment, const Dimension& height, const Dimension& top,
                             const Dimension& bottom, const Dimension& other)
{
    // Moving the strut a hair into the part makes it touch the part's face
    // rather than end just short of it.
    const Dimension inset = Dimension::FromInch(1e-8);
    // After the clamp only 0 to 3 can arrive, so the default branch stands for kSupportAtOther
    // alone. A number above 3 therefore returns `other`, and a negative one counts as the top
    // choice.
    switch (ClampSupportAlignment(alignment)) {
    case kSupportAtTop:
        return top - height / 2.0 - inset;
    case kSupportAtMiddle:
        return (top + bottom) / 2.0;
    case kSupportAtBottom:
        return bottom + height / 2.0 + inset;
    default:
        return other;
    }
}

// Keeps a stored or passed number usable as an enum value and as an index into the button array of
// SelectAlignment: -1 becomes 0 and 7 becomes 3.
int ClampSupportAlignment(int alignment)
{
    return std::clamp(alignment, static_cast<int>(kSupportAtTop), static_cast<int>(kSupportAtOther));
}

int ReadSupportAlignment(Preferences& prefs)
{
    prefs.SetDefaultInt(kAlignmentKey, kSupportAtMiddle);
    // Starts at the middle choice so that the variable holds a valid alignment before the read.
    // The clamp below guards against a stored number outside the enum.
    int32_t alignment = kSupportAtMiddle;
    prefs.GetInt(kAlignmentKey, alignment);
    return ClampSupportAlignment(alignment);
}

// Creation by class name goes through the default constructor, which makes no window; Create has
// to follow before the dialog can be shown.
wxIMPLEMENT_DYNAMIC_CLASS(CdlgSupportDimensions, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgSupportDimensions, wxDialog)
    EVT_TEXT(CdlgSupportDimensions::ID_HEIGHT, CdlgSupportDimensions::OnText)
    EVT_TEXT(CdlgSupportDimensions::ID_WIDTH, CdlgSupportDimensions::OnText)
    EVT_RADIOBUTTON(CdlgSupportDimensions::ID_TOP, CdlgSupportDimensions::OnAlignment)
    EVT_RADIOBUTTON(CdlgSupportDimensions::ID_MIDDLE, CdlgSupportDimensions::OnAlignment)
    EVT_RADIOBUTTON(CdlgSupportDimensions::ID_BOTTOM, CdlgSupportDimensions::OnAlignment)
    EVT_RADIOBUTTON(CdlgSupportDimensions::ID_OTHER, CdlgSupportDimensions::OnOther)
    EVT_UPDATE_UI(CdlgSupportDimensions::ID_POSITION, CdlgSupportDimensions::OnUpdatePosition)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgSupportDimensions::CdlgSupportDimensions() = default;

CdlgSupportDimensions::CdlgSupportDimensions(wxWindow* parent, wxWindowID id, const wxString& caption,
                                             const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

CdlgSupportDimensions::~CdlgSupportDimensions() = default;

bool CdlgSupportDimensions::Create(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos, const wxSize& size, long style)
{
    // The controls need this dialog as their parent, so they are built in a callback run during
    // creation and not before it.
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, true,
                              [this] { CreateControls(); });
}

// Builds the size fields, the position group and the buttons, and attaches the validators last.
// The radio buttons and the position field are kept in members because SelectAlignment and the
// event handlers use them later; the two size fields are reached only through their validators.
void CdlgSupportDimensions::CreateControls()
{
    const int border = FromDIP(5);
    // Wide enough for a length with four decimals and its unit.
    const wxSize fieldSize = FromDIP(wxSize(100, -1));
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    grid->Add(new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Support Height")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* height = new wxTextCtrl(this, ID_HEIGHT, wxString(), wxDefaultPosition, fieldSize);
    grid->Add(height, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    grid->Add(new wxStaticText(this, wxID_STATIC, tlGUI::Translate("Support Width")), 0,
              wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* width = new wxTextCtrl(this, ID_WIDTH, wxString(), wxDefaultPosition, fieldSize);
    grid->Add(width, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* boxSizer = new wxStaticBoxSizer(wxVERTICAL, this, tlGUI::Translate("Vertical Position"));
    top->Add(boxSizer, 0, wxEXPAND | wxALL, border);
    // The radio buttons and the position field are children of the box, not of the dialog. Their
    // command and update events travel up the parent chain, so the dialog's event table still
    // receives them.
    wxStaticBox* box = boxSizer->GetStaticBox();
    // The four buttons are created one after another with no other radio group between them, so
    // the toolkit treats them as one group and selecting one clears the rest.
    m_top = new wxRadioButton(box, ID_TOP, tlGUI::Translate("Top of Geometry"));
    boxSizer->Add(m_top, 0, wxALIGN_LEFT | wxALL, border);
    m_middle = new wxRadioButton(box, ID_MIDDLE, tlGUI::Translate("Middle of Geometry"));
    boxSizer->Add(m_middle, 0, wxALIGN_LEFT | wxALL, border);
    m_bottom = new wxRadioButton(box, ID_BOTTOM, tlGUI::Translate("Bottom of Geometry"));
    boxSizer->Add(m_bottom, 0, wxALIGN_LEFT | wxALL, border);
    auto* otherRow = new wxBoxSizer(wxHORIZONTAL);
    boxSizer->Add(otherRow, 0, wxALIGN_LEFT, 0);
    m_other = new wxRadioButton(box, ID_OTHER, tlGUI::Translate("Other"));
    otherRow->Add(m_other, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    m_positionField = new wxTextCtrl(box, ID_POSITION, wxString(), wxDefaultPosition, fieldSize);
    otherRow->Add(m_positionField, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    // The standard identifiers bring the toolkit's own handling: OK validates the fields and
    // transfers them to the members before it ends the modal loop, while Cancel ends it without
    // that transfer.
    buttons->Add(new wxButton(this, wxID_OK, tlGUI::Translate("&OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
                 border);
    buttons->Add(new wxButton(this, wxID_CANCEL, tlGUI::Translate("&Cancel")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, border);

    // The validators hold pointers to the members, so Run must fill these before ShowModal for the
    // fields to open with the right values. Unlike the two sizes, the position does not go through
    // the positive-length validator.
    height->SetValidator(MakePositiveDimValidator(&m_height, tlGUI::Translate("Height")));
    width->SetValidator(MakePositiveDimValidator(&m_width, tlGUI::Translate("Width")));
    m_positionField->SetValidator(CDimensionValidator(&m_position));
}

// Works on member copies throughout, so that the caller's references stay untouched unless the
// result is wxID_OK.
int CdlgSupportDimensions::Run(Dimension& width, Dimension& height, Dimension& position, const Dimension& top,
                               const Dimension& bottom)
{
    m_geometryBottom = bottom;
    m_geometryTop = top;
    Preferences* prefs = CTolvane::GetPreferences();
    // Without preferences the dialog opens on the middle choice, and the choice made is not stored
    // at the end.
    SelectAlignment(prefs ? ReadSupportAlignment(*prefs) : static_cast<int>(kSupportAtMiddle));
    m_position = position;
    m_width = width;
    m_height = height;

    const int result = ShowModal();
    if (result != wxID_OK) return result;
    width = m_width;
    height = m_height;
    // Computed again here because the height may have changed since the last click on a radio
    // button. For "Other" the call hands back m_position itself; for the three remaining choices
    // its value is replaced.
    m_position = SupportPositionFor(m_alignment, m_height, m_geometryTop, m_geometryBottom, m_position);
    position = m_position;
    if (prefs) prefs->SetInt(kAlignmentKey, m_alignment);
    return result;
}

// Sets the member directly because SetValue on a radio button sends no event, so OnAlignment does
// not run. Before the controls exist the button pointers are null and only the member changes.
void CdlgSupportDimensions::SelectAlignment(int alignment)
{
    m_alignment = ClampSupportAlignment(alignment);
    // The order must follow the values of SupportAlignment, since m_alignment is the index: 2
    // picks m_bottom.
    wxRadioButton* const buttons[] = {m_top, m_middle, m_bottom, m_other};
    if (wxRadioButton* button = buttons[m_alignment]) button->SetValue(true);
}

void CdlgSupportDimensions::OnAlignment(wxCommandEvent& event)
{
    // Relies on the button identifiers running in step with SupportAlignment from ID_TOP on:
    // ID_BOTTOM gives 10138 - 10136 = 2, which is kSupportAtBottom. Renumbering either enum alone
    // would select the wrong rule.
    const int alignment = event.GetId() - ID_TOP;
    m_alignment = alignment;
    // A height the user has not yet given a valid length for leaves the
    // field as it is.
    if (!m_positionField || !m_height.IsSet() || !m_geometryTop.IsSet() || !m_geometryBottom.IsSet()) return;
    const Dimension position =
        SupportPositionFor(alignment, m_height, m_geometryTop, m_geometryBottom, m_position);
    // ChangeValue replaces the text without sending a text event. Only the field is updated;
    // m_position keeps its value.
    m_positionField->ChangeValue(position.ToWString(4, true));
}

// Leaves the field's text alone, so the user can start from the position last shown there. The
// field itself is enabled by OnUpdatePosition.
void CdlgSupportDimensions::OnOther(wxCommandEvent&)
{
    m_alignment = kSupportAtOther;
}

void CdlgSupportDimensions::OnUpdatePosition(wxUpdateUIEvent& event)
{
    // Asks the button itself and not m_alignment, so the field can be edited exactly while "Other"
    // is selected. The null test covers a dialog without controls.
    event.Enable(m_other && m_other->GetValue());
}

void CdlgSupportDimensions::OnText(wxCommandEvent& event)
{
    // Skipping lets the text event go on to further handlers, as if this one were not there.
    event.Skip();
}

wxBitmap CdlgSupportDimensions::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgSupportDimensions::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

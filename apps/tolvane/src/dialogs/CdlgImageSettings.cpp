/*
 * Lets the user set a bitmap's relief size, density and height mapping, keeping the dependent
 * fields in step while typing. Text events hand the typed value to the rules in
 * `ImageSettingsRules`, which work on members in millimetres, and the handlers then write the
 * members that follow back into the other fields. The `updating` flag keeps those writes from
 * being taken for typing. `ShowModal` moves members into controls before the loop starts; OK goes
 * through `AcceptValues`, which reads the fields again and closes the dialog only when the rules
 * agree.
 */
#include "dialogs/CdlgImageSettings.h"

#include "dialogs/CdlgYesNoDontAsk.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

namespace {

constexpr int kAllowResizeId = 10000;
// The event table spells out 10036, 10053 and 10054 as plain numbers, so changing this id or the X
// and Y size ids means changing the table as well.
constexpr int kDensityId = 10036;
constexpr int kXSizeId = 10053;
constexpr int kYSizeId = 10054;
constexpr int kZSizeId = 10055;
constexpr int kBlackLowId = 10061;
constexpr int kBlackHighId = 10062;

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

void Tell(const wxString& message)
{
    wxMessageBox(message, Tr("Open Bitmap"), wxOK);
}

// Text without a number reads as 0; typed, it moves no other field, and OK
// refuses it.
bool HoldsNumber(const wxTextCtrl* field)
{
    return tlGUI::HasLeadingNumber(field->GetValue().ToStdWstring());
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CdlgImageSettings, wxDialog);

// Z Size has no text handler because no other field follows from it; its value is picked up by
// `ReadFields`.
wxBEGIN_EVENT_TABLE(CdlgImageSettings, wxDialog) EVT_TEXT(10053, CdlgImageSettings::OnXSizeChanged)
    EVT_TEXT(10054, CdlgImageSettings::OnYSizeChanged) EVT_TEXT(10036, CdlgImageSettings::OnPixelsChanged)
        EVT_UPDATE_UI(10036, CdlgImageSettings::OnPixelsUpdateUI) EVT_BUTTON(wxID_OK, CdlgImageSettings::OnOK)
            wxEND_EVENT_TABLE()

                CdlgImageSettings::CdlgImageSettings()
{
    Init();
}

CdlgImageSettings::CdlgImageSettings(wxWindow* parent, wxWindowID id, const wxString& caption,
                                     const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CdlgImageSettings::~CdlgImageSettings() = default;

// The pointers only refer to controls that belong to their parent windows, so nothing is deleted
// here or in the destructor. `Create` calls this again, which lets the default constructor
// followed by `Create` start from the same state as the full constructor.
void CdlgImageSettings::Init()
{
    m_sizeGroup = nullptr;
    m_xSize = nullptr;
    m_ySize = nullptr;
    m_zSize = nullptr;
    m_densityLabel = nullptr;
    m_density = nullptr;
    m_unitsLabel = nullptr;
    m_allowResize = nullptr;
    m_blackLow = nullptr;
    m_blackHigh = nullptr;
}

bool CdlgImageSettings::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    Init();
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, false,
                              [this] { CreateControls(); });
}

void CdlgImageSettings::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* sizeGroup = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Size"));
    m_sizeGroup = sizeGroup;
    wxStaticBox* sizeBox = sizeGroup->GetStaticBox();
    top->Add(sizeGroup, 0, wxEXPAND | wxALL, 5);
    auto* grid = new wxFlexGridSizer(2, 0, 0);
    sizeGroup->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Adds one label and text field to the two-column grid and returns both. The size fields keep
    // only the control; density keeps its label too, because `ShowModal` rewords it for the
    // display unit.
    auto field = [&](const char* label, int id, const char* name, wxSize size) {
        auto* text = new wxStaticText(sizeBox, wxID_STATIC, Tr(label));
        grid->Add(text, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* control =
            new wxTextCtrl(sizeBox, id, wxEmptyString, wxDefaultPosition, size, 0, wxDefaultValidator, name);
        grid->Add(control, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return std::make_pair(text, control);
    };
    m_xSize = field("X Size", kXSizeId, "xSize", wxSize(80, -1)).second;
    m_ySize = field("Y Size", kYSizeId, "ySize", wxDefaultSize).second;
    m_zSize = field("Z Size", kZSizeId, "zSize", wxDefaultSize).second;
    std::tie(m_densityLabel, m_density) = field("Pixels/Inch", kDensityId, "density", wxDefaultSize);
    // This text is never meant to be read: `ShowModal` replaces it with the unit line before the
    // dialog appears.
    m_unitsLabel = new wxStaticText(sizeBox, wxID_STATIC, "Static text");
    sizeGroup->Add(m_unitsLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    sizeGroup->Add(5, 5);
    m_allowResize = new wxCheckBox(sizeBox, kAllowResizeId, Tr("Allow Resize"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "allowResize");
    m_allowResize->SetValue(false);
    sizeGroup->Add(m_allowResize, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* mapping = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Height Mapping"));
    wxStaticBox* mappingBox = mapping->GetStaticBox();
    top->Add(mapping, 0, wxEXPAND | wxALL, 5);
    // `wxRB_GROUP` opens a group that the next radio button joins, so choosing one clears the
    // other; the two must stay adjacent in creation order.
    m_blackLow = new wxRadioButton(mappingBox, kBlackLowId, Tr("Black is Z-"), wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "blackLow");
    m_blackLow->SetValue(true);
    mapping->Add(m_blackLow, 0, wxALIGN_LEFT | wxALL, 5);
    m_blackHigh = new wxRadioButton(mappingBox, kBlackHighId, Tr("Black is Z+"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "blackHigh");
    m_blackHigh->SetValue(false);
    mapping->Add(m_blackHigh, 0, wxALIGN_LEFT | wxALL, 5);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_OK, Tr("&OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("&Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

bool CdlgImageSettings::ResizeTicked() const
{
    return m_allowResize->GetValue();
}

void CdlgImageSettings::ShowDensity()
{
    tlGUI::SetCtrlNumber(m_density, ShownDensity(), 1);
}

// Overwrites the size members and the density with what the fields hold, converting from the
// display unit. `shown` starts at 0, so the density has a defined value even if nothing is read
// into it.
void CdlgImageSettings::ReadFields()
{
    tlGUI::GetCtrlLength(m_xSize, xSize, displayMM);
    tlGUI::GetCtrlLength(m_ySize, ySize, displayMM);
    tlGUI::GetCtrlLength(m_zSize, zSize, displayMM);
    double shown = 0;
    tlGUI::GetCtrlNumber(m_density, shown);
    pixelsPerMM = DensityFromShown(shown);
}

int CdlgImageSettings::ShowModal()
{
    updating = true;
    m_unitsLabel->SetLabel(Tr(displayMM ? "Units are MM" : "Units are Inch"));
    m_densityLabel->SetLabel(Tr(displayMM ? "Pixels/MM" : "Pixels/Inch"));
    m_blackHigh->SetValue(!blackIsZMinus);
    m_blackLow->SetValue(blackIsZMinus);
    // Without a resize the relief keeps the image's own pixels, so the density follows from the
    // width: 1000 pixels across 100 mm are 10 pixels/mm. With a resize the caller's density
    // stands.
    if (!allowResize) pixelsPerMM = imageWidth / xSize;
    m_allowResize->SetValue(allowResize);
    updating = false;
    if (imageWidth == 0 || imageHeight == 0) {
        Tell(Tr("Image dimensions must be greater than zero"));
        return wxID_CANCEL;
    }
    tlGUI::SetCtrlLength(m_xSize, xSize, displayMM, 2);
    tlGUI::SetCtrlLength(m_ySize, ySize, displayMM, 2);
    tlGUI::SetCtrlLength(m_zSize, zSize, displayMM, 2);
    ShowDensity();
    // Runs the update handler once by hand, so the density field agrees with the resize box before
    // the window is first seen. It reads every field back into the members, so the fields must be
    // filled before this point.
    wxUpdateUIEvent refresh(kDensityId);
    refresh.SetEventObject(m_density);
    OnPixelsUpdateUI(refresh);
    Layout();
    GetSizer()->SetSizeHints(this);
    const int result = wxDialog::ShowModal();
    // The radio buttons have no handler; their state is taken here, whatever button ended the
    // loop. Callers should use the members only after wxID_OK.
    blackIsZMinus = m_blackLow->GetValue();
    return result;
}

// The X field itself is not rewritten, which leaves the user's text and caret alone. The density
// is shown again only while the resize box is clear, since only then is it tied to the size.
void CdlgImageSettings::OnXSizeChanged(wxCommandEvent&)
{
    if (updating || !HoldsNumber(m_xSize)) return;
    updating = true;
    double x = 0;
    tlGUI::GetCtrlLength(m_xSize, x, displayMM);
    XSizeTyped(x, ResizeTicked());
    tlGUI::SetCtrlLength(m_ySize, ySize, displayMM, 2);
    if (!ResizeTicked()) ShowDensity();
    updating = false;
}

void CdlgImageSettings::OnYSizeChanged(wxCommandEvent&)
{
    if (updating || !HoldsNumber(m_ySize)) return;
    updating = true;
    double y = 0;
    tlGUI::GetCtrlLength(m_ySize, y, displayMM);
    YSizeTyped(y, ResizeTicked());
    tlGUI::SetCtrlLength(m_xSize, xSize, displayMM, 2);
    if (!ResizeTicked()) ShowDensity();
    updating = false;
}

void CdlgImageSettings::OnPixelsChanged(wxCommandEvent&)
{
    if (updating || !HoldsNumber(m_density)) return;
    updating = true;
    // With the box ticked the density is independent of the size, so typing it leaves X and Y as
    // they are. Otherwise both sizes are recomputed and shown with three decimals.
    if (!ResizeTicked()) {
        double shown = 0;
        tlGUI::GetCtrlNumber(m_density, shown);
        DensityTyped(DensityFromShown(shown), false);
        tlGUI::SetCtrlLength(m_xSize, xSize, displayMM, 3);
        tlGUI::SetCtrlLength(m_ySize, ySize, displayMM, 3);
    }
    updating = false;
}

// wxWidgets sends this event repeatedly while the dialog is up, so the members track the fields
// and the resize box needs no handler of its own. The density is rewritten only when
// `ResizeBoxRead` returns true, as rewriting it every time would disturb typing.
void CdlgImageSettings::OnPixelsUpdateUI(wxUpdateUIEvent&)
{
    ReadFields();
    if (ResizeBoxRead(ResizeTicked())) {
        updating = true;
        ShowDensity();
        updating = false;
    }
}

bool CdlgImageSettings::AcceptValues()
{
    const std::pair<wxTextCtrl*, const char*> fields[] = {
        {m_xSize, "X Size"},
        {m_ySize, "Y Size"},
        {m_zSize, "Z Size"},
        {m_density, displayMM ? "Pixels/MM" : "Pixels/Inch"},
    };
    // Must come before `ReadFields`, where text without a number would pass as 0. The first bad
    // field stops the check and gets the focus with its text selected, ready to be typed over.
    for (const auto& [field, name] : fields)
        if (!HoldsNumber(field)) {
            Tell(wxString(tlGUI::NotANumberMessage(tlGUI::Translate(name))));
            field->SetFocus();
            field->SelectAll();
            return false;
        }
    ReadFields();
    switch (CheckOK(ResizeTicked())) {
    case Verdict::DensityNotPositive:
        Tell(Tr("Pixels per In/MM must be greater than zero"));
        return false;
    case Verdict::NoPixels:
        Tell(Tr("Image dimensions must be greater than zero"));
        return false;
    case Verdict::TooLarge:
        Tell(tlGUI::FormatTranslated(
            "The settings chosen will create a relief with a dimension > {} pixels.\n  "
            "Please adjust settings to reduce relief size.",
            {std::to_wstring(kImageReliefPixelLimit)}));
        return false;
    // The two wordings describe nearly the same limit, as 12 pixels/mm are 12 * 25.4 = 304.8
    // pixels/inch; `CheckOK` decides when to ask. Any answer but wxID_NO counts as consent.
    case Verdict::AskHighDensity: {
        const char* message = displayMM
                                  ? "Excessive memory use and calculation time can result if more than 12 "
                                    "pixels/MM are used.  Do you want to continue?"
                                  : "Excessive memory use and calculation time can result if more than 300 "
                                    "pixels/inch are used.  Do you want to continue?";
        return AskYesNoDontAsk(Tr("Warning"), Tr(message), "DPITooHigh") != wxID_NO;
    }
    case Verdict::Accept:
        break;
    }
    return true;
}

void CdlgImageSettings::OnOK(wxCommandEvent&)
{
    if (AcceptValues()) EndModal(wxID_OK);
}

wxBitmap CdlgImageSettings::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgImageSettings::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

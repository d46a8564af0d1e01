/*
 * Carries the side pick or the three typed angles into m_angleX, m_angleY and m_angleZ, which the
 * caller reads. A side button reaches them through PickSide, which looks the side up in
 * SideToMachineAngles and ends the modal loop itself. The OK button has no handler here, so
 * wxDialog's own handling runs the number validators, which write the typed text into the same
 * three members. Init has to come before Create, because the controls are built around the
 * addresses of those members.
 */
#include "dialogs/dlgRotateGeometry.h"

#include "controller/DataFolders.h"
#include "gui/CommonDialog.h"
#include "platform/TranslatedText.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/icon.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

// Each side needs a turn about one axis at most, so the order in which the caller applies the axes
// makes no difference to these entries. The signs follow from the rotation sense stated for
// RotationAngles: the front looks along (0, -1, 0), and +90 about X takes (x, y, z) to (x, z, -y),
// which gives (0, 0, 1). The left looks along (-1, 0, 0) and needs -90 about Y, which takes (x, y,
// z) to (z, y, -x), again (0, 0, 1).
std::optional<RotationAngles> SideToMachineAngles(int side)
{
    switch (side) {
    case 0:
        return RotationAngles{0, 0, 0};
    case 1:
        // Half a turn about X keeps the X direction and reverses Y and Z; half a turn about Y
        // would also bring the bottom up, but would reverse X instead.
        return RotationAngles{180, 0, 0};
    case 2:
        return RotationAngles{90, 0, 0};
    case 3:
        return RotationAngles{-90, 0, 0};
    case 4:
        return RotationAngles{0, -90, 0};
    case 5:
        return RotationAngles{0, 90, 0};
    // Kept apart from the all-zero answer of side 0, so a caller can tell an unknown number from a
    // side that needs no turn.
    default:
        return std::nullopt;
    }
}

namespace {

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

} // namespace

// Creation by class name goes through the default constructor, so an object made that way has its
// members set by Init but no window until Create is called.
wxIMPLEMENT_DYNAMIC_CLASS(dlgRotateGeometry, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgRotateGeometry, wxDialog)
    EVT_BUTTON(dlgRotateGeometry::ID_BOTTOM, dlgRotateGeometry::OnBottom)
    EVT_BUTTON(dlgRotateGeometry::ID_FRONT, dlgRotateGeometry::OnFront)
    EVT_BUTTON(dlgRotateGeometry::ID_BACK, dlgRotateGeometry::OnBack)
    EVT_BUTTON(dlgRotateGeometry::ID_LEFT, dlgRotateGeometry::OnLeft)
    EVT_BUTTON(dlgRotateGeometry::ID_RIGHT, dlgRotateGeometry::OnRight)
wxEND_EVENT_TABLE()
    // clang-format on

    dlgRotateGeometry::dlgRotateGeometry()
{
    Init();
}

dlgRotateGeometry::dlgRotateGeometry(wxWindow* parent, wxWindowID id, const wxString& caption,
                                     const wxPoint& pos, const wxSize& size, long style)
{
    // Running Init after Create would set the button pointers back to null and lose the controls
    // just made.
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgRotateGeometry::~dlgRotateGeometry() = default;

// The members have no initialisers in the class, so both constructors depend on this for defined
// values.
void dlgRotateGeometry::Init()
{
    m_bottom = nullptr;
    m_front = nullptr;
    m_back = nullptr;
    m_left = nullptr;
    m_right = nullptr;
    m_aboutStockCentre = true;
    m_angleX = 0.0;
    m_angleY = 0.0;
    m_angleZ = 0.0;
}

bool dlgRotateGeometry::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    CreateCommonDialog(*this, parent, id, caption, pos, size, style, true, [this] { CreateControls(); });
    return true;
}

void dlgRotateGeometry::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* sideBox = new wxStaticBoxSizer(wxHORIZONTAL, this, Tr("Pick side to machine"));
    top->Add(sideBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    auto* sideRow = new wxBoxSizer(wxHORIZONTAL);
    sideBox->Add(sideRow, 0, wxALIGN_CENTER_VERTICAL);
    // Controls laid out inside a static box sizer take the box itself as their parent, not the
    // dialog; the angle rows below do the same.
    wxWindow* sideParent = sideBox->GetStaticBox();
    // The buttons start without a picture; the loop at the end of this method sets the pictures
    // once all five exist.
    auto makeButton = [&](int id, const char* name) {
        auto* button = new wxBitmapButton(sideParent, id, wxNullBitmap, wxDefaultPosition, wxDefaultSize,
                                          wxBU_AUTODRAW, wxDefaultValidator, name);
        sideRow->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return button;
    };
    m_bottom = makeButton(ID_BOTTOM, "idBottom");
    m_front = makeButton(ID_FRONT, "idFront");
    m_back = makeButton(ID_BACK, "idBack");
    m_left = makeButton(ID_LEFT, "idLeft");
    m_right = makeButton(ID_RIGHT, "idRight");

    auto* angleBox = new wxStaticBoxSizer(wxVERTICAL, this, Tr("Enter rotation angles"));
    top->Add(angleBox, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    wxWindow* angleParent = angleBox->GetStaticBox();
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    angleBox->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // Adds one grid row of axis name, entry and unit. The text control keeps its own copy of the
    // validator, but that copy still points at the angle member, so the member has to live as long
    // as the control. Up to 3 decimals are kept and trailing zeroes dropped, so 90 shows as 90 and
    // not as 90.000.
    auto addRow = [&](const char* axis, int id, const char* name, double* angle) {
        grid->Add(new wxStaticText(angleParent, wxID_STATIC, Tr(axis)), 0, wxALIGN_CENTER | wxALL, 5);
        wxFloatingPointValidator<double> validator(3, angle, wxNUM_VAL_NO_TRAILING_ZEROES);
        grid->Add(new wxTextCtrl(angleParent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                 validator, name),
                  0, wxALIGN_CENTER | wxALL, 5);
        grid->Add(new wxStaticText(angleParent, wxID_STATIC, Tr("Degrees")), 0, wxALIGN_CENTER | wxALL, 5);
    };
    addRow("X", ID_ANGLE_X, "idAngleX", &m_angleX);
    addRow("Y", ID_ANGLE_Y, "idAngleY", &m_angleY);
    addRow("Z", ID_ANGLE_Z, "idAngleZ", &m_angleZ);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_OK, Tr("OK")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // A missing picture leaves its button blank rather than failing.
    const std::pair<wxBitmapButton*, const char*> pictures[] = {
        {m_bottom, "rotate-bottom.png"}, {m_front, "rotate-front.png"}, {m_back, "rotate-back.png"},
        {m_left, "rotate-left.png"},     {m_right, "rotate-right.png"},
    };
    for (const auto& [button, file] : pictures) {
        const wxImage image = LoadEmbeddedImage(file);
        if (image.IsOk()) button->SetBitmapLabel(wxBitmap(image));
    }
}

// Returns the null bitmap for every name; the side pictures come from LoadEmbeddedImage in
// CreateControls.
wxBitmap dlgRotateGeometry::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgRotateGeometry::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

// Ending the loop with EndModal does not run the validators, so the values set here are not
// overwritten by the text in the entries. OnFront passes 2, for example, and the caller then reads
// 90, 0, 0. The fallback to zero angles would only apply to a number outside the table, and the
// handlers below pass 1 to 5.
void dlgRotateGeometry::PickSide(int side)
{
    const RotationAngles angles = SideToMachineAngles(side).value_or(RotationAngles{});
    m_angleX = angles.x;
    m_angleY = angles.y;
    m_angleZ = angles.z;
    EndModal(wxID_OK);
}

// Side 0 has no button, since pressing OK with all three angles at 0 gives the same result.
void dlgRotateGeometry::OnBottom(wxCommandEvent&)
{
    PickSide(1);
}

void dlgRotateGeometry::OnFront(wxCommandEvent&)
{
    PickSide(2);
}

void dlgRotateGeometry::OnBack(wxCommandEvent&)
{
    PickSide(3);
}

void dlgRotateGeometry::OnLeft(wxCommandEvent&)
{
    PickSide(4);
}

void dlgRotateGeometry::OnRight(wxCommandEvent&)
{
    PickSide(5);
}

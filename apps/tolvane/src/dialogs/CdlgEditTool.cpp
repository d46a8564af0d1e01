/*
 * Lets the user edit one tool in a modal dialog whose text fields are bound by validators to a
 * working copy of the tool's values. `Run` fills that copy, shows the dialog and writes the copy
 * back after an accepted OK. Meanwhile the type buttons, the unit buttons and the taper rule
 * change the copy and push it to the fields again. `Create` has to come before `Run`, which uses
 * the controls at once. Two ways of reading the fields exist: the base class's plain transfer for
 * intermediate steps, and the override here, which also runs the checks of OK.
 */
#include "dialogs/CdlgEditTool.h"

#include "controller/DataFolders.h"
#include "controller/Tolvane.h"
#include "gui/DimensionValidator.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>
#include <wx/valtext.h>

namespace {

// These ids link three places: the controls made in `CreateControls`, the event table, and
// `FieldId`, through which a refused value finds its field.
enum : int
{
    ID_FLUTE_DIAMETER = 10001,
    ID_OVERALL_LENGTH = 10002,
    ID_SHAFT_DIAMETER = 10003,
    ID_FLUTE_LENGTH = 10004,
    ID_CORNER_RADIUS = 10005,
    ID_BALL = 10021,
    ID_ENDMILL = 10022,
    ID_BULLMILL = 10023,
    ID_TAPER_ANGLE = 10024,
    ID_RPM = 10075,
    ID_FEEDRATE = 10099,
    ID_STEPOVER = 10100,
    ID_DEPTH_PER_PASS = 10101,
    ID_PLUNGE_RATE = 10102,
    ID_TOOL_NUMBER = 10112,
    ID_PASTE_TOOL = 10162,
    ID_USE_INCH = 10208,
    ID_USE_MM = 10209,
};

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// An unknown type falls back to the end mill picture.
const char* TypePicture(int type)
{
    switch (type) {
    case kCdlgBallmill:
        return "tool_ballmill.png";
    case kCdlgBullmill:
        return "tool_bullmill.png";
    default:
        return "tool_endmill.png";
    }
}

// The field of a refused value; the flute count has none here.
int FieldId(EditToolField field)
{
    switch (field) {
    case EditToolField::ToolNumber:
        return ID_TOOL_NUMBER;
    case EditToolField::FluteDiameter:
        return ID_FLUTE_DIAMETER;
    case EditToolField::FluteLength:
        return ID_FLUTE_LENGTH;
    case EditToolField::ShaftDiameter:
        return ID_SHAFT_DIAMETER;
    case EditToolField::OverallLength:
        return ID_OVERALL_LENGTH;
    case EditToolField::TaperAngle:
        return ID_TAPER_ANGLE;
    case EditToolField::CornerRadius:
        return ID_CORNER_RADIUS;
    case EditToolField::Feedrate:
        return ID_FEEDRATE;
    case EditToolField::PlungeRate:
        return ID_PLUNGE_RATE;
    case EditToolField::RPM:
        return ID_RPM;
    case EditToolField::Stepover:
        return ID_STEPOVER;
    case EditToolField::StepDown:
        return ID_DEPTH_PER_PASS;
    // Yields `wxID_NONE`, so a refusal about the flute count shows its message without moving the
    // focus.
    case EditToolField::NumFlutes:
        break;
    }
    return wxID_NONE;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CdlgEditTool, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgEditTool, wxDialog)
    EVT_IDLE(CdlgEditTool::OnIdle)
    EVT_BUTTON(ID_BALL, CdlgEditTool::SetBallmill)
    EVT_BUTTON(ID_ENDMILL, CdlgEditTool::SetEndmill)
    EVT_BUTTON(ID_BULLMILL, CdlgEditTool::SetBullmill)
    EVT_BUTTON(ID_USE_INCH, CdlgEditTool::OnUseInch)
    EVT_BUTTON(ID_USE_MM, CdlgEditTool::OnUseMM)
    EVT_BUTTON(ID_PASTE_TOOL, CdlgEditTool::OnPasteTool)
    EVT_UPDATE_UI(ID_SHAFT_DIAMETER, CdlgEditTool::OnShaftDiameterUpdateUI)
    EVT_UPDATE_UI(ID_FLUTE_LENGTH, CdlgEditTool::OnFluteLengthUpdateUI)
    EVT_UPDATE_UI(ID_TAPER_ANGLE, CdlgEditTool::OnTaperAngleUpdateUI)
    EVT_BUTTON(wxID_OK, CdlgEditTool::OnOK)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgEditTool::CdlgEditTool()
{
    Init();
}

CdlgEditTool::CdlgEditTool(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CdlgEditTool::~CdlgEditTool() = default;

// Runs in both constructors ahead of `Create`, since the validators made there are bound to these
// members.
void CdlgEditTool::Init()
{
    m_values = CdlgEditToolValues();
    m_toolNumberText.clear();
}

bool CdlgEditTool::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style)
{
    m_toolBitmap = nullptr;
    m_toolTypeLabel = nullptr;
    m_pasteToolButton = nullptr;
    m_dimensionsGrid = nullptr;
    m_shaftDiameterCtrl = nullptr;
    m_fluteDiameterCtrl = nullptr;
    m_fluteLengthCtrl = nullptr;
    m_cornerRadiusLabel = nullptr;
    m_cornerRadiusCtrl = nullptr;
    m_taperAngleLabel = nullptr;
    m_taperAngleCtrl = nullptr;
    m_toolNumberCtrl = nullptr;
    m_rpmCtrl = nullptr;
    // Keeps command events of the controls from climbing to the parent window, where equal ids
    // could trigger other handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The parent does the scaling because this dialog has no window of its own yet. Without a
    // parent the size is used as it is.
    const wxSize pixels = parent ? parent->FromDIP(size) : size;
    wxDialog::Create(parent, id, caption, pos, pixels, style, "dialog");
    CreateControls();
    // Fits the window to its controls and makes that its smallest size, so the layout prevails
    // over the size passed in. It must follow `CreateControls`, which sets the sizer.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

void CdlgEditTool::CreateControls()
{
    const int border = FromDIP(5);
    // Wide enough for a length with 4 decimals and its unit.
    const wxSize fieldSize(FromDIP(100), -1);
    auto label = [this](const char* text) {
        return new wxStaticText(this, wxID_STATIC, T(text), wxDefaultPosition, wxDefaultSize, 0,
                                "staticText");
    };
    auto field = [this, fieldSize](int id) {
        return new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, fieldSize, 0, wxDefaultValidator,
                              "text");
    };
    auto button = [this](int id, const char* text) {
        return new wxButton(this, id, T(text), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                            "button");
    };

    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    top->Add(columns, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    auto* typeBox =
        new wxStaticBox(this, wxID_ANY, T("Tool Type"), wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* typeSizer = new wxStaticBoxSizer(typeBox, wxVERTICAL);
    columns->Add(typeSizer, 0, wxEXPAND | wxALL, border);
    const int centred = wxALIGN_CENTER_HORIZONTAL | wxALL;
    for (int i = 0; i < 3; ++i) typeSizer->Add(5, 5, 0, centred, border);
    // Picture and label are placeholders here; `ApplyType` replaces them when `Run` loads a tool.
    m_toolBitmap = new wxStaticBitmap(this, wxID_STATIC, GetBitmapResource("Images/ballmill.xpm"),
                                      wxDefaultPosition, wxSize(40, 45), 0, "staticBitmap");
    typeSizer->Add(m_toolBitmap, 0, centred, border);
    m_toolTypeLabel = label("Static text");
    typeSizer->Add(m_toolTypeLabel, 0, centred, border);
    for (int i = 0; i < 2; ++i) typeSizer->Add(5, 5, 0, centred, border);
    typeSizer->Add(button(ID_BALL, "Ball"), 0, centred, border);
    typeSizer->Add(button(ID_ENDMILL, "Endmill"), 0, centred, border);
    typeSizer->Add(button(ID_BULLMILL, "Bullmill"), 0, centred, border);
    typeSizer->Add(5, 25, 0, centred, border);
    typeSizer->Add(button(ID_USE_INCH, "Use Inch"), 0, centred, border);
    typeSizer->Add(button(ID_USE_MM, "Use MM"), 0, centred, border);
    typeSizer->Add(5, 5, 0, centred, border);
    m_pasteToolButton = button(ID_PASTE_TOOL, "Paste Tool");
    if (ShowToolTips()) m_pasteToolButton->SetToolTip(T("Paste from GWizard"));
    typeSizer->Add(m_pasteToolButton, 0, centred, border);

    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(right, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    auto* dimBox =
        new wxStaticBox(this, wxID_ANY, T("Dimensions"), wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* dimSizer = new wxStaticBoxSizer(dimBox, wxVERTICAL);
    right->Add(dimSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, border);
    // Two columns and as many rows as needed: the cells fill from left to right, so `addRow` must
    // add the label before its field.
    m_dimensionsGrid = new wxFlexGridSizer(0, 2, 0, 0);
    dimSizer->Add(m_dimensionsGrid, 0, centred, border);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALIGN_CENTER_HORIZONTAL | wxALL;
    auto addRow = [&](wxFlexGridSizer* grid, wxStaticText* text, wxTextCtrl* control) {
        grid->Add(text, 0, cell, border);
        grid->Add(control, 0, cell, border);
        return control;
    };
    // Tab order follows the order in which the controls are created, so moving a row also changes
    // how the user tabs through the fields.
    wxTextCtrl* overall = addRow(m_dimensionsGrid, label("Overall Length"), field(ID_OVERALL_LENGTH));
    m_shaftDiameterCtrl = addRow(m_dimensionsGrid, label("Shaft Diameter"), field(ID_SHAFT_DIAMETER));
    m_fluteDiameterCtrl = addRow(m_dimensionsGrid, label("Flute Diameter"), field(ID_FLUTE_DIAMETER));
    m_fluteLengthCtrl = addRow(m_dimensionsGrid, label("Flute Length"), field(ID_FLUTE_LENGTH));
    m_cornerRadiusLabel = label("Corner Radius");
    m_cornerRadiusCtrl = addRow(m_dimensionsGrid, m_cornerRadiusLabel, field(ID_CORNER_RADIUS));
    m_taperAngleLabel = label("Taper Angle");
    m_taperAngleCtrl = addRow(m_dimensionsGrid, m_taperAngleLabel, field(ID_TAPER_ANGLE));
    m_toolNumberCtrl = addRow(m_dimensionsGrid, label("Tool Number"), field(ID_TOOL_NUMBER));
    m_rpmCtrl = addRow(m_dimensionsGrid, label("Spindle Speed (RPM)"), field(ID_RPM));

    auto* feedBox = new wxStaticBox(this, wxID_ANY, T("Default Toolpath Settings"), wxDefaultPosition,
                                    wxDefaultSize, 0, "groupBox");
    auto* feedSizer = new wxStaticBoxSizer(feedBox, wxVERTICAL);
    right->Add(feedSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    auto* feedGrid = new wxFlexGridSizer(0, 2, 0, 0);
    feedSizer->Add(feedGrid, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxTOP, border);
    wxTextCtrl* feedrate = addRow(feedGrid, label("Feedrate"), field(ID_FEEDRATE));
    wxTextCtrl* plunge = addRow(feedGrid, label("Plunge Rate"), field(ID_PLUNGE_RATE));
    wxTextCtrl* stepover = addRow(feedGrid, label("Stepover"), field(ID_STEPOVER));
    wxTextCtrl* depth = addRow(feedGrid, label("Depth per Pass"), field(ID_DEPTH_PER_PASS));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    buttons->Add(button(wxID_OK, "&OK"), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    buttons->Add(button(wxID_CANCEL, "&Cancel"), 0, wxALIGN_CENTER_VERTICAL | wxALL, border);

    // The validators receive addresses inside `m_values`. Load new values by assigning to that
    // member, as `Run` does; binding to a temporary copy would leave the fields writing to dead
    // memory.
    CdlgEditToolValues& v = m_values;
    overall->SetValidator(MakePositiveOrZeroDimValidator(&v.overallLength, wxEmptyString));
    m_shaftDiameterCtrl->SetValidator(MakePositiveOrZeroDimValidator(&v.shaftDiameter, wxEmptyString));
    m_fluteDiameterCtrl->SetValidator(MakePositiveDimValidator(&v.fluteDiameter, T("Flute Diameter")));
    m_fluteLengthCtrl->SetValidator(MakePositiveDimValidator(&v.fluteLength, wxEmptyString));
    m_cornerRadiusCtrl->SetValidator(MakePositiveOrZeroDimValidator(&v.cornerRadius, wxEmptyString));
    wxFloatingPointValidator<double> taper(3, &v.taperAngle, wxNUM_VAL_NO_TRAILING_ZEROES);
    m_taperAngleCtrl->SetValidator(taper);
    // The text validator needs a `wxString`, while the rules take a `std::wstring`. The number
    // therefore has its own member, which `Run` and `TransferDataFromWindow` copy across.
    m_toolNumberCtrl->SetValidator(wxTextValidator(wxFILTER_NONE, &m_toolNumberText));
    m_rpmCtrl->SetValidator(wxIntegerValidator<unsigned int>(&v.rpm, 0));
    feedrate->SetValidator(MakePositiveDimValidator(&v.feedrate, T("Feedrate")));
    plunge->SetValidator(MakePositiveDimValidator(&v.plungeRate, T("Plunge Rate")));
    stepover->SetValidator(MakePositiveDimValidator(&v.stepover, T("Stepover")));
    depth->SetValidator(MakePositiveDimValidator(&v.depthPerPass, T("Depth per Pass")));
}

// The name serves only as a key: the picture itself comes from the embedded PNG of the ball mill.
// A picture that fails to load gives a null bitmap, like an unknown name.
wxBitmap CdlgEditTool::GetBitmapResource(const wxString& name)
{
    if (name == "Images/ballmill.xpm") {
        const wxImage image = LoadEmbeddedImage(TypePicture(kCdlgBallmill));
        if (image.IsOk()) return wxBitmap(image);
    }
    return wxNullBitmap;
}

bool CdlgEditTool::Run(const std::shared_ptr<CTool>& tool)
{
    if (!tool) return false;
    // A mark left over from an earlier run would look like a field the user has just left and set
    // off the taper rule at once.
    m_taperAngleHadFocus = false;
    m_fluteLengthHadFocus = false;
    m_shaftDiameterHadFocus = false;
    m_values = CdlgEditToolValuesFromTool(*tool);
    m_toolNumberText = wxString(m_values.toolNumberText);
    // Sets the picture, the label and the state of the corner field before the dialog appears. For
    // an end mill it also zeroes the corner radius in the working copy, not in the tool.
    ApplyType(m_values.toolType);
    m_checked = false;
    // Held while the dialog is open, because the checks take the values this dialog does not show
    // from the tool.
    m_tool = tool;
    // Showing the dialog fills the fields from `m_values` through the validators. The OK code
    // alone is not enough: `m_checked` proves that the checks passed on the last transfer.
    const bool accepted = ShowModal() == wxID_OK && m_checked;
    m_tool.reset();
    if (!accepted) return false;
    m_values.toolNumberText = m_toolNumberText.ToStdWstring();
    // The first write to the caller's tool. Cancel, or a failed check, returns earlier and leaves
    // the tool as it was.
    WriteCdlgEditToolValues(m_values, *tool);
    return true;
}

// Switches the working copy and the display to `type`. The corner radius can be typed for a bull
// mill only: an end mill has none, and a ball mill's is derived from the flute diameter when the
// values are written.
void CdlgEditTool::ApplyType(int type)
{
    const bool bull = type == kCdlgBullmill;
    m_cornerRadiusCtrl->Enable(bull);
    m_cornerRadiusLabel->Enable(bull);
    m_values.toolType = type;
    if (type == kCdlgEndmill) {
        m_values.cornerRadius.SetVal(0);
        // Refreshes this one field. Transferring the whole dialog would overwrite what the user
        // has typed in the other fields but not yet committed.
        m_cornerRadiusCtrl->GetValidator()->TransferToWindow();
    }
    const wxImage image = LoadEmbeddedImage(TypePicture(type));
    // When the picture cannot be loaded, the previous one stays.
    if (image.IsOk()) m_toolBitmap->SetBitmap(wxBitmap(image));
    // Indexed by the type constants, so the order here must match their values, and `type` must be
    // one of the three.
    static const char* const names[] = {"Endmill", "Bullmill", "Ballmill"};
    m_toolTypeLabel->SetLabel(T(names[type]));
    // The new label may be wider or narrower than the old one, so the sizers have to place it
    // again.
    Layout();
}

void CdlgEditTool::SetBallmill(wxCommandEvent&)
{
    ApplyType(kCdlgBallmill);
}

void CdlgEditTool::SetEndmill(wxCommandEvent&)
{
    ApplyType(kCdlgEndmill);
}

void CdlgEditTool::SetBullmill(wxCommandEvent&)
{
    ApplyType(kCdlgBullmill);
}

// Reads the fields, converts the working copy and shows it again. A flute diameter of 0.25 inch
// becomes 6.35 mm, and the feeds and steps change with the lengths. Taper angle, spindle speed and
// tool number carry no length unit and are left out of the list.
void CdlgEditTool::ConvertUnits(bool mm)
{
    // Calls the base class on purpose: the override would run the checks of OK and show an error
    // for a tool that is still half entered.
    wxDialog::TransferDataFromWindow();
    CdlgEditToolValues& v = m_values;
    for (Dimension* d : {&v.cornerRadius, &v.depthPerPass, &v.feedrate, &v.fluteDiameter, &v.fluteLength,
                         &v.overallLength, &v.plungeRate, &v.shaftDiameter, &v.stepover}) {
        // A dimension without a value has nothing to convert and stays unset.
        if (!d->IsSet()) continue;
        if (mm)
            d->ConvertToMM();
        else
            d->ConvertToInch();
    }
    TransferDataToWindow();
}

void CdlgEditTool::OnUseInch(wxCommandEvent&)
{
    ConvertUnits(false);
}

void CdlgEditTool::OnUseMM(wxCommandEvent&)
{
    ConvertUnits(true);
}

void CdlgEditTool::OnPasteTool(wxCommandEvent&) {}

void CdlgEditTool::OnIdle(wxIdleEvent&) {}

// Detects that the user has left `field` by comparing the focus with that of the previous update
// event. Only the step from focused to not focused acts: `hadFocus` true and `has` false
// recomputes once, then `hadFocus` becomes false and the following events do nothing.
void CdlgEditTool::WatchFocus(wxTextCtrl* field, bool& hadFocus, TaperField recompute)
{
    const bool has = FindFocus() == field;
    if (hadFocus && !has) {
        // The typed text must reach `m_values` before the taper rule reads them. The base version
        // is used so that merely tabbing onward raises no error box.
        wxDialog::TransferDataFromWindow();
        // The fields are rewritten only when the rule reports a result, so other entries keep the
        // form in which they were typed.
        if (RecomputeTaper(m_values, recompute)) TransferDataToWindow();
    }
    hadFocus = has;
}

void CdlgEditTool::OnShaftDiameterUpdateUI(wxUpdateUIEvent&)
{
    // The last argument names the field that was left, not the one to change: leaving the shank
    // diameter can alter the flute length.
    WatchFocus(m_shaftDiameterCtrl, m_shaftDiameterHadFocus, TaperField::ShaftDiameter);
}

void CdlgEditTool::OnFluteLengthUpdateUI(wxUpdateUIEvent&)
{
    WatchFocus(m_fluteLengthCtrl, m_fluteLengthHadFocus, TaperField::FluteLength);
}

void CdlgEditTool::OnTaperAngleUpdateUI(wxUpdateUIEvent&)
{
    WatchFocus(m_taperAngleCtrl, m_taperAngleHadFocus, TaperField::TaperAngle);
}

bool CdlgEditTool::TransferDataFromWindow()
{
    // Cleared first, so that a failed attempt cannot leave the mark of an earlier success
    // standing.
    m_checked = false;
    if (!wxDialog::TransferDataFromWindow()) return false;
    m_values.toolNumberText = m_toolNumberText.ToStdWstring();
    // Looked up at each check, so without a machine set here the limits are those of the
    // controller's machine at that moment.
    const MachineDefinition machine =
        m_machine ? *m_machine : GetController()->GetMachineStore().GetCurrentMachine();
    // Stands in as the source of the values not shown when the checks run outside `Run`, where
    // `m_tool` is null.
    const CTool unsaved;
    const std::optional<EditToolRefusal> refusal =
        CheckCdlgEditToolValues(m_values, m_tool ? *m_tool : unsaved, machine);
    if (refusal) {
        wxMessageBox(wxString(refusal->message), T("Error"), wxOK | wxCENTRE, nullptr);
        // The cast gives null for a refusal that has no text field here, and the focus then stays
        // where it is.
        if (auto* field = dynamic_cast<wxTextCtrl*>(FindWindow(FieldId(refusal->field)))) {
            field->SetFocus();
            field->SelectAll();
        }
        return false;
    }
    m_checked = true;
    return true;
}

void CdlgEditTool::OnOK(wxCommandEvent&)
{
    // The validators judge each field by itself before the transfer checks the tool as a whole.
    // Either failure keeps the dialog open. The event is not skipped, so the base class does not
    // handle OK a second time.
    if (!Validate()) return;
    if (TransferDataFromWindow()) EndModal(wxID_OK);
}

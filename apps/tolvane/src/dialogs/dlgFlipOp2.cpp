/*
 * Edits the settings of a quick flip: a bottom offset, an optional facing cut and an optional edge
 * cut, each cut with its tool. Run writes the public members into the controls and shows the
 * dialog; OK reads them back through ValidateValues, which leaves parsing and checking to
 * ReadFlipOp, a function free of any window. Picking a tool takes the same route without the
 * checks and then rewrites the controls. The members are working state and can change before OK
 * succeeds, so a caller should use them only after Run returned true.
 */
#include "dialogs/dlgFlipOp2.h"

#include "controller/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "gui/UIScale.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/GuiPlatform.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

namespace {

// Each limit is a round number in its own display unit, not a conversion of the other: 8 in is
// 203.2 mm. A change to one therefore needs a decision about the other.
constexpr double kMaxLengthMM = 200.0;
constexpr double kMaxLengthIn = 8.0;

// A null tool is a normal state, shown as a text of its own; it becomes an error only when its cut
// is enabled and OK is pressed.
wxString ToolLabel(const std::shared_ptr<CTool>& tool)
{
    return tool ? wxString(tool->GetShortName()) : _("No Tool Selected");
}

} // namespace

EntryFailure ReadFlipOp(const FlipOpTexts& texts, bool faceEnabled, bool edgeEnabled, bool hasFacingTool,
                        bool hasEdgeTool, bool isMM, bool report, FlipOpValues& values)
{
    // The flags are stored before anything can be refused. A missing tool then returns early,
    // leaving the lengths in `values` as the caller passed them in.
    values.faceEnabled = faceEnabled;
    values.edgeEnabled = edgeEnabled;
    if (report && faceEnabled && !hasFacingTool) return {-1, tlGUI::Translate("No facing tool selected")};
    if (report && edgeEnabled && !hasEdgeTool) return {-1, tlGUI::Translate("No edge tool selected")};
    // All four lengths are stored before the checks, also those of a disabled cut, so a refused or
    // untested number still ends up in `values`.
    values.bottomOffset = tlGUI::ParseLength(texts[kFlipBottomOffset], isMM);
    values.facingDepth = tlGUI::ParseLength(texts[kFlipFacingDepth], isMM);
    values.edgeDistance = tlGUI::ParseLength(texts[kFlipEdgeDistance], isMM);
    values.edgeDepth = tlGUI::ParseLength(texts[kFlipEdgeDepth], isMM);
    if (!report) return {};
    struct Check
    {
        FlipOpField field;
        bool tested;
        const char* name;
    };
    // Fields of a disabled cut are not tested, so leftover text there can't block OK. With 250
    // typed as edge depth in millimetre display, the entry is refused as field 3 while the edge
    // cut is on, and accepted when it is off.
    const Check checks[] = {
        {kFlipBottomOffset, true, "Bottom Offset"},
        {kFlipFacingDepth, faceEnabled, "Facing Depth"},
        {kFlipEdgeDistance, edgeEnabled, "Edge Distance"},
        {kFlipEdgeDepth, edgeEnabled, "Edge Depth"},
    };
    for (const Check& check : checks) {
        if (!check.tested) continue;
        // The check gets the typed text, not the parsed length: text without a number was read as
        // 0, which lies inside the range and would pass.
        std::wstring message = tlGUI::LengthEntryMessage(texts[check.field], isMM, 0.0, kMaxLengthMM, 0.0,
                                                         kMaxLengthIn, tlGUI::Translate(check.name));
        if (!message.empty()) return {check.field, std::move(message)};
    }
    return {};
}

wxIMPLEMENT_DYNAMIC_CLASS(dlgFlipOp2, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgFlipOp2, wxDialog)
wxEND_EVENT_TABLE();
// clang-format on

dlgFlipOp2::dlgFlipOp2()
{
    // Leaves the control pointers null. Create must follow before Run, UpdateControls or
    // ValidateValues, which use the controls.
    Init();
}

dlgFlipOp2::dlgFlipOp2(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                       const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgFlipOp2::~dlgFlipOp2() = default;

bool dlgFlipOp2::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                        const wxSize& size, long style)
{
    // The controls need the finished window as their parent, so their construction is handed to
    // the shared helper as a callback.
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgFlipOp2::Init()
{
    // Must run before Create; afterwards it would wipe the pointers to the live controls.
    m_offsetPicture = m_facePicture = m_edgePicture = nullptr;
    m_bottomOffset = m_facingDepth = m_edgeDistance = m_edgeDepth = nullptr;
    m_faceEnable = m_edgeEnable = nullptr;
    m_faceSelectTool = m_edgeSelectTool = m_ok = m_cancel = nullptr;
    m_faceToolLabel = m_edgeToolLabel = m_unitsLabel = nullptr;
}

void dlgFlipOp2::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    auto label = [border](wxWindow* parent, wxSizer* sizer, const wxString& text) {
        auto* control = new wxStaticText(parent, wxID_STATIC, text);
        sizer->Add(control, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        return control;
    };
    auto field = [this, border](wxWindow* parent, wxSizer* sizer, int id, bool wide) {
        auto* control = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition,
                                       wide ? FromDIP(wxSize(80, -1)) : wxDefaultSize);
        sizer->Add(control, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        return control;
    };
    // A framed group with its picture at the left; the controls go right of it.
    auto group = [this, top, border](const wxString& title, wxStaticBitmap*& picture) {
        // Controls of a group are made as children of its static box, not of the dialog, as
        // wxStaticBoxSizer expects. The bitmap stays empty until Run loads it.
        auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, title);
        top->Add(box, 0, wxEXPAND | wxALL, border);
        picture = new wxStaticBitmap(box->GetStaticBox(), wxID_STATIC, wxNullBitmap);
        box->Add(picture, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
        return box;
    };

    auto* offsetBox = group(_("Geometry Offset"), m_offsetPicture);
    wxWindow* offsetParent = offsetBox->GetStaticBox();
    label(offsetParent, offsetBox, _("Offset from Stock Bottom"));
    m_bottomOffset = field(offsetParent, offsetBox, ID_BOTTOM_OFFSET, true);

    // A cut's group: its picture, then a grid of the "Enable" box, the tool
    // button with the tool's name, and the cut's fields.
    auto cutGroup = [&](const wxString& title, wxStaticBitmap*& picture, int enableId, wxCheckBox*& enable,
                        int selectId, wxButton*& select, wxStaticText*& toolLabel) {
        auto* box = group(title, picture);
        wxWindow* parent = box->GetStaticBox();
        auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
        box->Add(grid, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
        enable = new wxCheckBox(parent, enableId, _("Enable"));
        grid->Add(enable, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        // Fills the second cell beside "Enable". The two-column grid is filled in order of adding,
        // so without this spacer the tool button would move up and each later label and field
        // would be one cell off.
        grid->Add(FromDIP(5), FromDIP(5));
        select = new wxButton(parent, selectId, _("Select Tool"));
        grid->Add(select, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        toolLabel = label(parent, grid, _("Static text"));
        // Hands back the box and the grid, so that the caller can append the cut's own label and
        // field pairs: one for facing, two for the edges.
        return std::make_pair(parent, grid);
    };

    auto [faceParent, faceGrid] =
        cutGroup(_("Face Top of Stock"), m_facePicture, ID_FACE_ENABLE, m_faceEnable, ID_FACE_SELECT_TOOL,
                 m_faceSelectTool, m_faceToolLabel);
    label(faceParent, faceGrid, _("Facing Depth"));
    m_facingDepth = field(faceParent, faceGrid, ID_FACING_DEPTH, true);

    auto [edgeParent, edgeGrid] =
        cutGroup(_("Cut Reference Edges"), m_edgePicture, ID_EDGE_ENABLE, m_edgeEnable, ID_EDGE_SELECT_TOOL,
                 m_edgeSelectTool, m_edgeToolLabel);
    label(edgeParent, edgeGrid, _("Distance to Remove"));
    m_edgeDistance = field(edgeParent, edgeGrid, ID_EDGE_DISTANCE, true);
    label(edgeParent, edgeGrid, _("Cut Depth"));
    m_edgeDepth = field(edgeParent, edgeGrid, ID_EDGE_DEPTH, false);

    m_unitsLabel = new wxStaticText(this, wxID_STATIC, _("Static text"));
    top->Add(m_unitsLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_ok = new wxButton(this, wxID_OK, _("OK"));
    buttons->Add(m_ok, 0, wxALL, border);
    m_cancel = new wxButton(this, wxID_CANCEL, _("Cancel"));
    buttons->Add(m_cancel, 0, wxALL, border);

    // Comes last because it uses the four button pointers set above.
    BindButtons();
}

void dlgFlipOp2::BindButtons()
{
    // Cancel doesn't restore the members: a tool picked earlier, and the entries read back with
    // it, remain in them.
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    m_faceSelectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectFacingTool(); });
    m_edgeSelectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectEdgeTool(); });
    // The event is not skipped, so wxDialog's own handling of wxID_OK doesn't run and a refused
    // entry keeps the dialog open.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ValidateValues(true)) EndModal(wxID_OK);
    });
}

bool dlgFlipOp2::Run()
{
    // The pictures are loaded before Layout and Fit so that their size counts in the window's
    // size.
    tlGUI::SetResourceBitmap("z_offset.png", m_offsetPicture, 3.0);
    tlGUI::SetResourceBitmap("face_depth.png", m_facePicture, 3.0);
    tlGUI::SetResourceBitmap("edge_dimensions.png", m_edgePicture, 3.0);
    Layout();
    Fit();
    UpdateControls();
    return ShowModal() == wxID_OK;
}

void dlgFlipOp2::UpdateControls()
{
    tlGUI::SetUnitsHint(m_unitsLabel, displayMM);
    tlGUI::SetCheck(m_edgeEnable, edgeEnabled);
    tlGUI::SetCheck(m_faceEnable, faceEnabled);
    tlGUI::SetCtrlLength(m_bottomOffset, bottomOffset, displayMM, -1);
    tlGUI::SetCtrlLength(m_facingDepth, facingDepth, displayMM, -1);
    tlGUI::SetCtrlLength(m_edgeDistance, edgeDistance, displayMM, -1);
    tlGUI::SetCtrlLength(m_edgeDepth, edgeDepth, displayMM, -1);
    m_faceToolLabel->SetLabel(ToolLabel(facingTool));
    m_edgeToolLabel->SetLabel(ToolLabel(edgeTool));
    // A longer tool name needs room; the dialog grows rather than clipping it.
    if (GetSizer()) GetSizer()->SetSizeHints(this);
}

bool dlgFlipOp2::ValidateValues(bool report)
{
    bool face = false;
    bool edge = false;
    tlGUI::GetCheck(m_edgeEnable, edge);
    tlGUI::GetCheck(m_faceEnable, face);
    // Must keep the order of FlipOpField, since it fills `texts` by index and a failure's field
    // number picks the control from it again.
    const std::array<wxTextCtrl*, 4> fields = {m_bottomOffset, m_facingDepth, m_edgeDistance, m_edgeDepth};
    FlipOpTexts texts;
    for (size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->GetValue().ToStdWstring();
    // Starts from the current members, so when ReadFlipOp returns before reading the lengths, the
    // copy back below leaves them unchanged.
    FlipOpValues values{bottomOffset, facingDepth, edgeDistance, edgeDepth, faceEnabled, edgeEnabled};
    const EntryFailure failure =
        ReadFlipOp(texts, face, edge, facingTool != nullptr, edgeTool != nullptr, displayMM, report, values);
    bottomOffset = values.bottomOffset;
    facingDepth = values.facingDepth;
    edgeDistance = values.edgeDistance;
    edgeDepth = values.edgeDepth;
    faceEnabled = values.faceEnabled;
    edgeEnabled = values.edgeEnabled;
    if (!failure.Failed()) return true;
    // A negative field means that no text field is at fault, as with a missing tool, so the
    // message is shown without pointing at a control.
    if (failure.field < 0) {
        GuiPlatform::Get().Error(failure.message);
        return false;
    }
    return tlGUI::RefuseEntry(fields[static_cast<size_t>(failure.field)], failure.message);
}

void dlgFlipOp2::OnSelectFacingTool()
{
    // The current tool is handed to the picker. A null answer is passed on as well, and TakeTool
    // ignores it.
    TakeFacingTool(GetController()->PickTool(facingTool, this));
}

void dlgFlipOp2::OnSelectEdgeTool()
{
    TakeEdgeTool(GetController()->PickTool(edgeTool, this));
}

void dlgFlipOp2::TakeFacingTool(std::shared_ptr<CTool> tool)
{
    TakeTool(facingTool, std::move(tool));
}

void dlgFlipOp2::TakeEdgeTool(std::shared_ptr<CTool> tool)
{
    TakeTool(edgeTool, std::move(tool));
}

// `slot` is the facingTool or edgeTool member itself, so both cuts share these steps.
void dlgFlipOp2::TakeTool(std::shared_ptr<CTool>& slot, std::shared_ptr<CTool> tool)
{
    if (!tool) return;
    slot = std::move(tool);
    // Reads the controls before they are rewritten. If facingDepth is 2 and the user has typed 3,
    // this stores 3; without it UpdateControls would put the 2 back. No checks are made, as the
    // user may still be halfway through the form.
    ValidateValues(false);
    UpdateControls();
}

wxBitmap dlgFlipOp2::GetBitmapResource(const wxString&)
{
    // The name is ignored; the dialog's pictures are loaded in Run.
    return wxNullBitmap;
}

wxIcon dlgFlipOp2::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

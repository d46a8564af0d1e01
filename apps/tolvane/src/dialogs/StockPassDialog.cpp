/*
 * Builds and runs a dialog for a stock pass, with its controls laid out in code. The constructor
 * only clears the pointers; Create makes the controls and must come before Run. Run shows the
 * settings from PassSettings, and OK reads the fields back through ValidateValues. The distance
 * travels separately, through ShownDistance and StoreDistance. Picking a tool reads the typed
 * values, lets the tool replace what depends on it and shows the result.
 */
#include "dialogs/StockPassDialog.h"

#include "controller/Tolvane.h"
#include "dialogs/StockPassDialogRules.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/GuiPlatform.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <utility>

StockPassDialog::StockPassDialog()
{
    Init();
}

StockPassDialog::~StockPassDialog() = default;

bool StockPassDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    // CreateControls is handed over as a callback, to be run as part of the common creation steps.
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void StockPassDialog::Init()
{
    // The controls do not exist until CreateControls, so nothing that uses these pointers may run
    // before it.
    m_toolLabel = m_distanceLabel = m_unitsLabel = nullptr;
    m_selectTool = m_ok = m_cancel = nullptr;
    m_feedrate = m_plungeRate = m_rpm = m_stepover = m_stepdown = m_distance = m_maxDepth = nullptr;
}

void StockPassDialog::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // No auto-resize keeps the label at the width the sizer gives it, so a tool name set later
    // stays centred.
    m_toolLabel = new wxStaticText(this, ID_TOOL_LABEL, _("No Tool Selected"), wxDefaultPosition,
                                   wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE);
    top->Add(m_toolLabel, 0, wxEXPAND | wxALL, border);
    m_selectTool = new wxButton(this, ID_SELECT_TOOL, _("Select Tool"));
    top->Add(m_selectTool, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    // A framed group holding a grid of label and field; its first field is
    // made wide enough for the longest value, the others follow the grid.
    auto group = [this, top, border](const wxString& title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        top->Add(box, 0, wxEXPAND | wxALL, border);
        // Zero rows with two columns lets the grid gain a row for each label and field pair.
        auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
        grid->AddGrowableCol(1);
        box->Add(grid, 0, wxEXPAND | wxALL, border);
        // Hands back the static box along with the grid, because the fields are created as its
        // children.
        return std::make_pair(box->GetStaticBox(), grid);
    };
    auto field = [this, border](std::pair<wxStaticBox*, wxFlexGridSizer*> g, const wxString& label, int id,
                                bool first, wxStaticText** labelOut = nullptr) {
        auto* text = new wxStaticText(g.first, wxID_STATIC, label);
        g.second->Add(text, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        if (labelOut) *labelOut = text;
        // The width is given in device-independent pixels so that it scales with the display; -1
        // keeps the default height.
        auto* control = new wxTextCtrl(g.first, id, wxEmptyString, wxDefaultPosition,
                                       first ? FromDIP(wxSize(80, -1)) : wxDefaultSize);
        g.second->Add(control, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, border);
        return control;
    };

    const auto speeds = group(_("Speeds and Feeds"));
    m_feedrate = field(speeds, _("Feedrate"), ID_FEEDRATE, true);
    m_plungeRate = field(speeds, _("Plunge Rate"), ID_PLUNGE_RATE, false);
    m_rpm = field(speeds, _("RPM"), ID_RPM, false);
    const auto cutting = group(_("Cutting Parameters"));
    m_stepover = field(cutting, _("Stepover %"), ID_STEPOVER, true);
    m_stepdown = field(cutting, _("Step Down"), ID_STEPDOWN, false);
    const auto options = group(_("Options"));
    // The label comes from DistanceName at run time, so it is translated by a direct call instead
    // of the literal macro. Its control is kept in m_distanceLabel.
    m_distance = field(options, wxGetTranslation(DistanceName()), ID_DISTANCE, true, &m_distanceLabel);
    m_maxDepth = field(options, _("Max Depth"), ID_MAX_DEPTH, false);

    // The text is only a placeholder until UpdateControls sets the units hint.
    m_unitsLabel = new wxStaticText(this, ID_UNITS, _("Static text"));
    top->Add(m_unitsLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_ok = new wxButton(this, wxID_OK, _("&OK"));
    buttons->Add(m_ok, 0, wxALL, border);
    m_cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    buttons->Add(m_cancel, 0, wxALL, border);

    // Comes last because it dereferences the three buttons made above.
    BindButtons();
}

void StockPassDialog::BindButtons()
{
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    m_selectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectTool(); });
    // A refused entry keeps the dialog open, since the event is not skipped and EndModal is not
    // reached.
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ValidateValues(true)) EndModal(wxID_OK);
    });
}

std::array<wxTextCtrl*, 7> StockPassDialog::Fields() const
{
    // This order is the numbering of the texts passed to ReadStockPassEntries and of the field in
    // its failure, so both must change together. Index 5, for example, is the distance.
    return {m_feedrate, m_plungeRate, m_rpm, m_stepover, m_stepdown, m_distance, m_maxDepth};
}

bool StockPassDialog::Run()
{
    UpdateControls();
    return ShowModal() == wxID_OK;
}

void StockPassDialog::UpdateControls()
{
    const StockPassSettings& settings = PassSettings();
    tlGUI::SetUnitsHint(m_unitsLabel, displayMM);
    tlGUI::SetCtrlLength(m_stepdown, settings.stepdown, displayMM, -1);
    tlGUI::SetCtrlLength(m_distance, ShownDistance(), displayMM, -1);
    tlGUI::SetCtrlLength(m_maxDepth, settings.maxDepth, displayMM, -1);
    // Rates are lengths per minute, so the length conversion serves them as well: 2540 mm per
    // minute is 100 inches per minute.
    tlGUI::SetCtrlLength(m_feedrate, settings.feedrate, displayMM, 1);
    tlGUI::SetCtrlLength(m_plungeRate, settings.plungerate, displayMM, 1);
    tlGUI::SetCtrlInt(m_rpm, settings.rpm);
    // Without a tool the label keeps its present text, which at first is "No Tool Selected".
    if (settings.tool) m_toolLabel->SetLabel(wxString(settings.tool->GetShortName()));
    // The settings hold no percentage to show directly; it is worked out from them on each
    // refresh.
    tlGUI::SetCtrlNumber(m_stepover, StockPassStepoverPercent(settings), 1);
}

bool StockPassDialog::ValidateValues(bool report)
{
    const std::array<wxTextCtrl*, 7> fields = Fields();
    StockPassTexts texts;
    for (size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->GetValue().ToStdWstring();
    // Starts from the present distance, so the local variable has a valid value even if reading
    // stops before that field.
    double distance = ShownDistance();
    const EntryFailure failure =
        ReadStockPassEntries(texts, displayMM, report, DistanceName(), StepRule(), PassSettings(), distance);
    // A failure with a negative field number belongs to no field and means that nothing was read,
    // so the distance is not stored. After a failure at a numbered field it still is.
    const bool nothingRead = failure.Failed() && failure.field < 0;
    if (!nothingRead) StoreDistance(distance);
    if (!failure.Failed()) return true;
    if (failure.field < 0) {
        // With no field to point at, the message is shown on its own.
        GuiPlatform::Get().Error(failure.message);
        return false;
    }
    // The number indexes the same array the texts were taken from, so the refusal lands on the
    // field that caused it.
    return tlGUI::RefuseEntry(fields[static_cast<size_t>(failure.field)], failure.message);
}

void StockPassDialog::OnSelectTool()
{
    CTolvane* controller = GetController();
    std::shared_ptr<CTool> picked = controller->PickTool(PassSettings().tool, this);
    // No tool was picked, so the settings and the typed text stay untouched.
    if (!picked) return;
    TakeTool(std::move(picked), controller->GetMachineStore().GetCurrentMachine(),
             controller->GetDoc()->GetMaterial());
}

void StockPassDialog::TakeTool(std::shared_ptr<CTool> tool, const MachineDefinition& machine,
                               const Material& material)
{
    if (!tool) return;
    // A reference, so the changes below go straight into the dialog's settings. The tool is first
    // copied into them, not moved, because it is needed again for TakeStockPassTool.
    StockPassSettings& settings = PassSettings();
    // The typed values are read against the picked tool's diameter.
    settings.tool = tool;
    // Saves what the user typed before the refresh below overwrites the fields. The result is
    // ignored, so an unfinished entry does not stop the tool change.
    ValidateValues(false);
    // Must follow the reading of the fields, or the old typed values would replace those taken
    // from the new tool.
    TakeStockPassTool(settings, std::move(tool), machine, material);
    UpdateControls();
}

void StockPassDialog::OnIdle(wxIdleEvent& event)
{
    // Skipping passes the event on, so that idle handling elsewhere still takes place.
    event.Skip();
}

void StockPassDialog::OnButtonPassOn(wxCommandEvent& event)
{
    event.Skip();
}

wxBitmap StockPassDialog::GetBitmapResource(const wxString&)
{
    // Gives the null bitmap whatever name is asked for; the layout above uses no pictures.
    return wxNullBitmap;
}

wxIcon StockPassDialog::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

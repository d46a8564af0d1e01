#include "dialogs/CdlgFacingToolpath.h"

#include "app/Tolvane.h"
#include "gui/CommonDialog.h"
#include "gui/EntryHelpers.h"
#include "gui/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/FeedsAndSpeeds.h"
#include "camlib/tools/GuiPlatform.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <utility>

namespace {

constexpr int kMinRpm = 100;
constexpr int kMaxRpm = 100000;

// The integer a text begins with (blanks and a sign allowed, anything after
// it ignored: "12.5" gives 12); false when it begins with none or the number
// does not fit an int.
bool ReadLeadingInt(const std::wstring& text, int& value)
{
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    errno = 0;
    const long parsed = std::wcstol(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    return true;
}

double ToolDiameterMM(const FaceSettings& settings)
{
    return settings.tool ? settings.tool->GetDiameterMM() : 0.0;
}

} // namespace

double FacingStepoverPercent(const FaceSettings& settings)
{
    const double diameter = ToolDiameterMM(settings);
    if (!(diameter > 0.0) || !std::isfinite(settings.stepover)) return 50.0;
    return std::clamp(settings.stepover / diameter * 100.0, 1.0, 100.0);
}

EntryFailure ReadFacingEntries(const FacingTexts& texts, bool isMM, bool report, FaceSettings& settings)
{
    if (report && !settings.tool) return {-1, tlGUI::Translate("No tool selected")};
    settings.stepdown = tlGUI::ParseLength(texts[kFacingStepdown], isMM);
    settings.feedrate = tlGUI::ParseLength(texts[kFacingFeedrate], isMM);
    settings.plungerate = tlGUI::ParseLength(texts[kFacingPlungeRate], isMM);
    settings.extraDistance = tlGUI::ParseLength(texts[kFacingExtraDistance], isMM);
    settings.maxDepth = tlGUI::ParseLength(texts[kFacingMaxDepth], isMM);
    const bool rpmRead = ReadLeadingInt(texts[kFacingRpm], settings.rpm);
    const double percent = tlGUI::ParseNumber(texts[kFacingStepoverPercent]);
    if (settings.tool) settings.stepover = ToolDiameterMM(settings) * percent / 100.0;
    if (!report) return {};

    if (!rpmRead)
        return {kFacingRpm, tlGUI::IntRangeMessage(kMinRpm - 1, kMinRpm, kMaxRpm, tlGUI::Translate("RPM"))};
    if (std::wstring m = tlGUI::IntRangeMessage(settings.rpm, kMinRpm, kMaxRpm, tlGUI::Translate("RPM"));
        !m.empty())
        return {kFacingRpm, std::move(m)};
    if (std::wstring m = tlGUI::NumberEntryMessage(texts[kFacingStepoverPercent], 1, 1.0, 100.0,
                                                   tlGUI::Translate("Stepover"));
        !m.empty())
        return {kFacingStepoverPercent, std::move(m)};
    struct LengthCheck
    {
        FacingField field;
        double minMM, maxMM, minIn, maxIn;
        const char* name;
    };
    const LengthCheck checks[] = {
        {kFacingStepdown, 0.0, 50.0, 0.0, 2.0, "Step Down"},
        {kFacingFeedrate, 1.0, 10000.0, 0.1, 1000.0, "Feedrate"},
        {kFacingPlungeRate, 0.0, 10000.0, 0.0, 1000.0, "Plunge Rate"},
        {kFacingExtraDistance, 0.0, 200.0, 0.0, 8.0, "Distance Around Stock"},
        {kFacingMaxDepth, 0.0, 75.0, 0.0, 3.0, "Max Depth"},
    };
    for (const LengthCheck& c : checks) {
        std::wstring m = tlGUI::LengthEntryMessage(texts[c.field], isMM, c.minMM, c.maxMM, c.minIn, c.maxIn,
                                                   tlGUI::Translate(c.name));
        if (!m.empty()) return {c.field, std::move(m)};
    }
    return {};
}

void ApplyFacingFeedsAndSpeeds(const FeedsAndSpeeds& proposal, FaceSettings& settings)
{
    settings.feedrate = proposal.feedrate;
    settings.plungerate = proposal.plungerate;
    settings.rpm = std::isfinite(proposal.rpm)
                       ? static_cast<int32_t>(std::clamp(proposal.rpm, 0.0, static_cast<double>(INT32_MAX)))
                       : 0;
    settings.stepdown = proposal.stepdown;
    const double diameter = ToolDiameterMM(settings);
    settings.stepover = std::clamp(proposal.stepover, diameter * 0.01, diameter);
}

wxIMPLEMENT_DYNAMIC_CLASS(CdlgFacingToolpath, wxDialog);

// The buttons act through handlers bound on the buttons themselves; these
// entries only pass on what reaches the dialog.
// clang-format off
wxBEGIN_EVENT_TABLE(CdlgFacingToolpath, wxDialog)
    EVT_IDLE(CdlgFacingToolpath::OnIdle)
    EVT_BUTTON(CdlgFacingToolpath::ID_SELECT_TOOL, CdlgFacingToolpath::OnButtonPassOn)
    EVT_BUTTON(wxID_OK, CdlgFacingToolpath::OnButtonPassOn)
wxEND_EVENT_TABLE();
// clang-format on

CdlgFacingToolpath::CdlgFacingToolpath()
{
    Init();
}

CdlgFacingToolpath::CdlgFacingToolpath(wxWindow* parent, wxWindowID id, const wxString& caption,
                                       const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

CdlgFacingToolpath::~CdlgFacingToolpath() = default;

bool CdlgFacingToolpath::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CdlgFacingToolpath::Init()
{
    m_toolLabel = m_extraDistanceLabel = m_unitsLabel = nullptr;
    m_selectTool = m_ok = m_cancel = nullptr;
    m_feedrate = m_plungeRate = m_rpm = m_stepover = m_stepdown = m_extraDistance = m_maxDepth = nullptr;
}

void CdlgFacingToolpath::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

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
        auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
        grid->AddGrowableCol(1);
        box->Add(grid, 0, wxEXPAND | wxALL, border);
        return std::make_pair(box->GetStaticBox(), grid);
    };
    auto field = [this, border](std::pair<wxStaticBox*, wxFlexGridSizer*> g, const wxString& label, int id,
                                bool first, wxStaticText** labelOut = nullptr) {
        auto* text = new wxStaticText(g.first, wxID_STATIC, label);
        g.second->Add(text, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        if (labelOut) *labelOut = text;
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
    m_extraDistance =
        field(options, _("Distance Around Stock"), ID_EXTRA_DISTANCE, true, &m_extraDistanceLabel);
    m_maxDepth = field(options, _("Max Depth"), ID_MAX_DEPTH, false);

    m_unitsLabel = new wxStaticText(this, ID_UNITS, _("Static text"));
    top->Add(m_unitsLabel, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_ok = new wxButton(this, wxID_OK, _("&OK"));
    buttons->Add(m_ok, 0, wxALL, border);
    m_cancel = new wxButton(this, wxID_CANCEL, _("&Cancel"));
    buttons->Add(m_cancel, 0, wxALL, border);

    BindButtons();
}

void CdlgFacingToolpath::BindButtons()
{
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); });
    m_selectTool->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSelectTool(); });
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (ValidateValues(true)) EndModal(wxID_OK);
    });
}

std::array<wxTextCtrl*, 7> CdlgFacingToolpath::Fields() const
{
    return {m_feedrate, m_plungeRate, m_rpm, m_stepover, m_stepdown, m_extraDistance, m_maxDepth};
}

bool CdlgFacingToolpath::Run()
{
    UpdateControls();
    return ShowModal() == wxID_OK;
}

void CdlgFacingToolpath::UpdateControls()
{
    tlGUI::SetUnitsHint(m_unitsLabel, displayMM);
    tlGUI::SetCtrlLength(m_stepdown, settings.stepdown, displayMM, -1);
    tlGUI::SetCtrlLength(m_extraDistance, settings.extraDistance, displayMM, -1);
    tlGUI::SetCtrlLength(m_maxDepth, settings.maxDepth, displayMM, -1);
    tlGUI::SetCtrlLength(m_feedrate, settings.feedrate, displayMM, 1);
    tlGUI::SetCtrlLength(m_plungeRate, settings.plungerate, displayMM, 1);
    tlGUI::SetCtrlInt(m_rpm, settings.rpm);
    if (settings.tool) m_toolLabel->SetLabel(wxString(settings.tool->GetShortName()));
    tlGUI::SetCtrlNumber(m_stepover, FacingStepoverPercent(settings), 1);
}

bool CdlgFacingToolpath::ValidateValues(bool report)
{
    const std::array<wxTextCtrl*, 7> fields = Fields();
    FacingTexts texts;
    for (size_t i = 0; i < fields.size(); ++i) texts[i] = fields[i]->GetValue().ToStdWstring();
    const EntryFailure failure = ReadFacingEntries(texts, displayMM, report, settings);
    if (!failure.Failed()) return true;
    if (failure.field < 0) {
        GuiPlatform::Get().Error(failure.message);
        return false;
    }
    return tlGUI::RefuseEntry(fields[static_cast<size_t>(failure.field)], failure.message);
}

void CdlgFacingToolpath::OnSelectTool()
{
    CTolvane* controller = GetController();
    std::shared_ptr<CTool> picked = controller->PickTool(settings.tool, this);
    if (!picked) return;
    TakeTool(std::move(picked), controller->GetCurrentMachine(), controller->GetDoc()->GetMaterial());
}

void CdlgFacingToolpath::TakeTool(std::shared_ptr<CTool> tool, const MachineDefinition& machine,
                                  const Material& material)
{
    if (!tool) return;
    settings.tool = std::move(tool);
    const FeedsAndSpeeds proposal = CalculateFeedsAndSpeedsForTool(machine, material, settings.tool, false);
    ValidateValues(false);
    ApplyFacingFeedsAndSpeeds(proposal, settings);
    UpdateControls();
}

void CdlgFacingToolpath::OnIdle(wxIdleEvent& event)
{
    event.Skip();
}

void CdlgFacingToolpath::OnButtonPassOn(wxCommandEvent& event)
{
    event.Skip();
}

wxBitmap CdlgFacingToolpath::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon CdlgFacingToolpath::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

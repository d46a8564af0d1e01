/*
 * Builds the scrolling side panel that shows a job's settings as clickable values, with a list of
 * its toolpaths below. Clicks on links and buttons mostly become named commands sent to the
 * controller, and the panel changes no setting itself; UpdateFromDoc later rewrites the labels
 * from the document. UpdateToolpathList rebuilds the rows, whose numbers are how the mouse
 * handlers find an operation again. Marking and dragging rows do change the document, through the
 * leftpane rules, and are held off while the document is held. A drag lives in m_dragIndex and
 * m_dragCursor from OnBeginDrag to EndDrag.
 */
#include "gui/LeftPane.h"

#include "gui/LeftPaneRules.h"
#include "platform/TranslatedText.h"

#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/setup/cam_setup.h"
#include "tl/core/json_value.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <wx/button.h>
#include <wx/hyperlink.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <functional>
#include <vector>

wxIMPLEMENT_DYNAMIC_CLASS(LeftPane, wxPanel);

// Every handler is bound at run time by the full constructor.
wxBEGIN_EVENT_TABLE(LeftPane, wxScrolledWindow) wxEND_EVENT_TABLE()

    namespace
{

    // Kept as plain integers so that m_dragCursor can also hold -1 for no cursor chosen yet;
    // OnDragMotion casts them back to the toolkit's type.
    constexpr int kCursorNoEntry = wxCURSOR_NO_ENTRY;
    constexpr int kCursorHand = wxCURSOR_HAND;

    void Run(const char* command)
    {
        GetController()->RunCommand(command);
    }

    // Names the operation by its id instead of its row, since a row number means something else
    // once the list has been reordered.
    void RunWithUuid(const char* command, const std::string& uuid)
    {
        json_value args;
        args["UUID"].set_string(uuid);
        GetController()->RunCommand(command, args);
    }

    // Asked for anew by each handler instead of being kept in the panel, so no handler works on a
    // document that has since been replaced.
    CTolvaneDoc* ControllerDoc()
    {
        return GetController()->GetDoc();
    }

} // namespace

// The lambda keeps the pointer, not a copy of the characters, so the command text must outlive the
// link; Bindings passes string literals. The event is not skipped, so the toolkit takes it as
// handled and does not go on to open an address.
void BindLink(wxHyperlinkCtrl* link, const char* command)
{
    link->Bind(wxEVT_HYPERLINK, [command](wxHyperlinkEvent&) { Run(command); });
}

// Serves both the moving pointer and the release, so the cursor shown during a drag agrees with
// where the drop will go. The pointer's height within the row it is over, together with the
// dragged row, decides the target.
int GetDropIndex(wxListCtrl* list, const wxPoint& point, int draggedRow)
{
    int flags = 0;
    const long hit = list->HitTest(point, flags);
    logInfo("Hit Index: {}, Flags: {}, Y: {}", hit, flags, point.y);
    // The pointer is over no row, for instance below the last one, so there is no rectangle to ask
    // for.
    if (hit == -1) return -1;
    wxRect rect;
    list->GetItemRect(hit, rect);
    const int target = leftpane::DropRow(static_cast<int>(hit), point.y, rect.y, rect.height, draggedRow);
    logInfo("Target: {}", target);
    return target;
}

// Leaves a panel without controls, as the toolkit's creation by class name needs. The update
// functions test for null pointers and do nothing in that state.
LeftPane::LeftPane()
{
    Init();
}

LeftPane::LeftPane(wxWindow* parent, int id, const wxString&, const wxPoint& pos, const wxSize& size,
                   long style)
{
    // The order matters: Init clears the pointers that Create then fills, Bindings attaches
    // handlers to those controls, and SetupScrolling measures the sizer and the stock link. The
    // unnamed text parameter is ignored.
    Init();
    Create(parent, id, pos, size, style);
    Bindings();
    SetupScrolling();
}

// Nothing to free by hand: the controls are child windows and the sizers belong to the panel, so
// the toolkit deletes both.
LeftPane::~LeftPane() = default;

void LeftPane::Init()
{
    m_mainSizer = nullptr;
    m_loadButton = nullptr;
    m_setupButton = nullptr;
    m_helpButton = nullptr;
    m_partSetupSizer = nullptr;
    m_rotateScaleLink = nullptr;
    m_materialLink = nullptr;
    m_stockLink = nullptr;
    m_programZeroLink = nullptr;
    m_maxDepthLink = nullptr;
    m_regionsLink = nullptr;
    m_supportsLabel = nullptr;
    m_supportsLink = nullptr;
    m_jobSetupSizer = nullptr;
    m_jobTypeLabel = nullptr;
    m_jobTypeLink = nullptr;
    m_toleranceLink = nullptr;
    m_areaLabel = nullptr;
    m_areaLink = nullptr;
    m_marginLabel = nullptr;
    m_marginLink = nullptr;
    m_toolpathList = nullptr;
    m_calculateButton = nullptr;
    m_clearAllButton = nullptr;
    // Rows count from 0, so -1 stands for no drag under way; the mouse handlers test for a
    // negative value.
    m_dragIndex = -1;
    m_dragCursor = -1;
}

bool LeftPane::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style)
{
    wxScrolledWindow::Create(parent, id, pos, size, style, "panel");
    CreateControls();
    Centre(wxBOTH);
    return true;
}

// The order of the calls below is the order on screen from top to bottom. The links get their real
// texts only when UpdateFromDoc runs.
void LeftPane::CreateControls()
{
    // Sizes and borders are dialog units of the panel's font.
    const auto across = [this](int units) { return ConvertDialogToPixels(wxSize(units, 0)).x; };
    // Height and width convert differently: a horizontal unit is a quarter of the average
    // character width, a vertical one an eighth of the character height. With characters of 8 by
    // 16 pixels, across(3) is 3 * 8 / 4 = 6 and down(5) is 5 * 16 / 8 = 10.
    const auto down = [this](int units) { return ConvertDialogToPixels(wxSize(0, units)).y; };
    const auto spacer = [&](wxBoxSizer* sizer) {
        sizer->Add(across(3), down(5), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, across(3));
    };
    const auto heading = [&](const char* text) {
        auto* label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(text));
        label->SetFont(
            wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false, "Tahoma"));
        m_mainSizer->Add(label, 0, wxALL, across(3));
    };
    // Adds exactly two cells, caption and link, which keeps the two-column grid aligned. A caption
    // is handed back through keptCaption for rows that may be hidden, because caption and link
    // must disappear together.
    const auto row = [&](wxGridSizer* grid, const char* caption, int linkId, int reserve,
                         wxStaticText** keptCaption) {
        auto* label = new wxStaticText(this, wxID_STATIC, wxGetTranslation(caption));
        grid->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL | reserve, across(3));
        // The toolkit demands a label or an address at creation, so a placeholder stands here
        // until the first update.
        auto* link = new wxHyperlinkCtrl(this, linkId, wxGetTranslation("Label"), wxEmptyString,
                                         wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxHL_ALIGN_RIGHT);
        // The toolkit takes the label as the address when none is given;
        // these links run commands and have none.
        link->SetURL(wxEmptyString);
        // Without a tip of its own the toolkit offers the (empty) address as
        // one, an empty box beside the link.
        link->SetToolTip(wxGetTranslation(caption));
        grid->Add(link, 0, wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL | reserve, across(3));
        if (keptCaption) *keptCaption = label;
        return link;
    };
    namespace ids = leftpane_ids;

    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    // The panel takes ownership of the sizer here, and with it everything nested inside. The
    // spacer and heading helpers add to this sizer, so it has to exist before they are called.
    SetSizer(m_mainSizer);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, across(5));
    m_loadButton = new wxButton(this, ids::kLoad, wxGetTranslation("Load"));
    buttons->Add(m_loadButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, across(3));
    m_setupButton = new wxButton(this, ids::kSetup, wxGetTranslation("Setup"));
    buttons->Add(m_setupButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, across(3));
    m_helpButton = new wxButton(this, ids::kHelp, wxGetTranslation("Help"));
    buttons->Add(m_helpButton, 0, wxALIGN_CENTER_VERTICAL | wxALL, across(3));

    spacer(m_mainSizer);
    heading("Part Setup");
    // Labels keep their width and the values take what is left, so a long
    // label never runs into its value under a wide font.
    auto* partSetupSizerGrid = new wxFlexGridSizer(0, 2, 0, 0);
    partSetupSizerGrid->AddGrowableCol(1);
    m_partSetupSizer = partSetupSizerGrid;
    m_mainSizer->Add(m_partSetupSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, across(4));
    m_rotateScaleLink = row(m_partSetupSizer, "Rotate / Scale", ids::kRotateScale, 0, nullptr);
    m_materialLink = row(m_partSetupSizer, "Material", ids::kMaterial, 0, nullptr);
    m_stockLink = row(m_partSetupSizer, "Stock", ids::kStock, 0, nullptr);
    m_programZeroLink = row(m_partSetupSizer, "Program Zero", ids::kProgramZero, 0, nullptr);
    m_maxDepthLink = row(m_partSetupSizer, "Max Depth", ids::kMaxDepth, 0, nullptr);
    m_regionsLink = row(m_partSetupSizer, "Machine Regions", ids::kRegions, 0, nullptr);
    m_supportsLink = row(m_partSetupSizer, "Supports", ids::kSupports, 0, &m_supportsLabel);

    spacer(m_mainSizer);
    heading("Job Setup");
    auto* jobSetupSizerGrid = new wxFlexGridSizer(0, 2, 0, 0);
    jobSetupSizerGrid->AddGrowableCol(1);
    m_jobSetupSizer = jobSetupSizerGrid;
    m_mainSizer->Add(m_jobSetupSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, across(4));
    m_jobTypeLink = row(m_jobSetupSizer, "Job Type", ids::kJobType, 0, &m_jobTypeLabel);
    m_toleranceLink = row(m_jobSetupSizer, "Tolerance:", ids::kTolerance, 0, nullptr);
    m_areaLink = row(m_jobSetupSizer, "Area to Machine", ids::kArea, 0, &m_areaLabel);
    // The only row that keeps its space when hidden: switching between the whole stock and a
    // smaller area then does not shift the controls below.
    m_marginLink = row(m_jobSetupSizer, "Distance Around Geometry", ids::kMargin,
                       wxRESERVE_SPACE_EVEN_IF_HIDDEN, &m_marginLabel);

    spacer(m_mainSizer);
    // A width of its own until the sizer widens it: the toolkit's default
    // leaves its scroll bars a negative length, reported at every start.
    m_toolpathList =
        new wxListCtrl(this, ids::kToolpathList, wxDefaultPosition, wxSize(across(120), down(80)),
                       wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
    m_mainSizer->Add(m_toolpathList, 0, wxEXPAND | wxALL, across(3));
    m_calculateButton =
        new wxButton(this, ids::kCalculate, wxGetTranslation("       Calculate Toolpaths       "));
    // Space is reserved for both buttons, so the scrolled height does not jump when the list goes
    // from empty to filled.
    m_mainSizer->Add(m_calculateButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN,
                     across(3));
    m_clearAllButton = new wxButton(this, ids::kClearAll, wxGetTranslation("Clear All Toolpaths"));
    m_mainSizer->Add(m_clearAllButton, 0, wxALIGN_CENTER_HORIZONTAL | wxALL | wxRESERVE_SPACE_EVEN_IF_HIDDEN,
                     across(3));
}

// The height of one caption and link row: the taller of link and character, plus the border above
// and below. A link of 17 pixels, characters of 16 and a border of 6 give 17 + 12 = 29. The border
// repeats the one used for rows in CreateControls, so the two must change together.
int LeftPane::RowHeight() const
{
    const int border = ConvertDialogToPixels(wxSize(3, 0)).x;
    return std::max(m_stockLink->GetBestSize().y, GetCharHeight()) + 2 * border;
}

wxWindow* LeftPane::ListMouseWindow() const
{
    // The toolkit's generic list draws its rows in a child window, which is
    // the one that receives the mouse.
    wxWindow* rows = m_toolpathList->GetTargetWindow();
    return rows ? rows : m_toolpathList;
}

void LeftPane::Bindings()
{
    Bind(wxEVT_SIZE, &LeftPane::OnSize, this);
    m_loadButton->Bind(wxEVT_BUTTON, &LeftPane::onLoadButton, this);
    m_setupButton->Bind(wxEVT_BUTTON, &LeftPane::onSetupButton, this);
    m_helpButton->Bind(wxEVT_BUTTON, &LeftPane::onHelpButton, this);
    m_toolpathList->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &LeftPane::OnListCtrlRight, this);
    m_toolpathList->Bind(wxEVT_LIST_ITEM_ACTIVATED, &LeftPane::OnToolpathActivated, this);
    // Marking and unmarking share one handler, which reads the new state from the list.
    m_toolpathList->Bind(wxEVT_LIST_ITEM_CHECKED, &LeftPane::OnToolpathChecked, this);
    m_toolpathList->Bind(wxEVT_LIST_ITEM_UNCHECKED, &LeftPane::OnToolpathChecked, this);
    m_toolpathList->Bind(wxEVT_LIST_BEGIN_DRAG, &LeftPane::OnBeginDrag, this);
    // Mouse events do not travel up to parent windows, so these two must be bound on the very
    // window that receives them.
    ListMouseWindow()->Bind(wxEVT_MOTION, &LeftPane::OnDragMotion, this);
    ListMouseWindow()->Bind(wxEVT_LEFT_UP, &LeftPane::OnDragEnd, this);
    // This link offers two commands, so it opens a menu instead of going through BindLink.
    m_rotateScaleLink->Bind(wxEVT_HYPERLINK, &LeftPane::onScaleRotate, this);
    BindLink(m_materialLink, "selectmaterial");
    BindLink(m_stockLink, "definestock2");
    BindLink(m_programZeroLink, "SetProgramZero3a");
    BindLink(m_maxDepthLink, "setmaxdepth");
    BindLink(m_regionsLink, "DefineBoundary");
    BindLink(m_supportsLink, "MoveSupports");
    BindLink(m_jobTypeLink, "SetJobType");
    BindLink(m_toleranceLink, "settolerance");
    BindLink(m_areaLink, "SetAreaToMachine");
    BindLink(m_marginLink, "setmachiningmargin");
    m_calculateButton->Bind(wxEVT_BUTTON, &LeftPane::OnCalculateToolpaths, this);
    m_clearAllButton->Bind(wxEVT_BUTTON, &LeftPane::OnClearAllToolpaths, this);
}

void LeftPane::SetupScrolling()
{
    EnableScrolling(false, true);
    // The vertical bar is always present, so the width left for the rows does not change as the
    // content grows.
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_ALWAYS);
    // Gives the panel its scrollable height from the sizer's minimum size; the updates repeat this
    // whenever rows or texts change.
    m_mainSizer->FitInside(this);
    // A wheel notch moves the panel by whole rows of values, not by pixels.
    SetScrollRate(0, RowHeight());
}

// ---- menus and buttons -------------------------------------------------------

namespace {

// The id ties the menu item to its action, so ids must differ within one menu but may be used
// again in another.
struct MenuEntry
{
    int id;
    const char* text;
    std::function<void(wxCommandEvent&)> action;
};

// PopupMenu returns only after the menu has closed, so the menu can live on the stack. Each action
// is bound to the menu itself and vanishes with it, which is why several menus can share the same
// ids.
void PopupEntries(wxWindow* window, const std::vector<MenuEntry>& entries)
{
    wxMenu menu(wxEmptyString, 0);
    for (const MenuEntry& entry : entries) {
        menu.Append(entry.id, wxGetTranslation(entry.text), wxEmptyString, wxITEM_NORMAL);
        menu.Bind(wxEVT_MENU, entry.action, entry.id);
    }
    window->PopupMenu(&menu);
}

} // namespace

void LeftPane::onLoadButton(wxCommandEvent&)
{
    Run("Open");
}

void LeftPane::onSetupButton(wxCommandEvent&)
{
    PopupEntries(
        this,
        {{leftpane_ids::kFirstMenuEntry, "List Tools", [](wxCommandEvent&) { Run("ListTools"); }},
         {leftpane_ids::kSecondMenuEntry, "Set Machine", [](wxCommandEvent&) { Run("selectmachine"); }}});
}

void LeftPane::onHelpButton(wxCommandEvent&)
{
    PopupEntries(this, {{leftpane_ids::kSecondMenuEntry, "Getting Started", [](wxCommandEvent&) {
                             // The window shell may be absent, in which case the entry does
                             // nothing.
                             if (ControllerShell* frame = GetWindowShell()) frame->ShowGettingStarted();
                         }}});
}

void LeftPane::onScaleRotate(wxHyperlinkEvent&)
{
    PopupEntries(this, {{leftpane_ids::kFirstMenuEntry, "Scale Geometry",
                         [](wxCommandEvent&) { Run("ScaleGeometry"); }},
                        {leftpane_ids::kSecondMenuEntry, "Rotate Geometry",
                         [](wxCommandEvent&) { Run("RotateGeometry"); }}});
}

// Skipping passes the event on, so the scrolled window still does its own resizing work.
void LeftPane::OnSize(wxSizeEvent& event)
{
    event.Skip();
}

// The same command runs whether UpdateToolpathList has labelled the button for calculating or for
// showing.
void LeftPane::OnCalculateToolpaths(wxCommandEvent&)
{
    Run("InspectToolpath");
}

// Sends no id, unlike the Delete entry of a row's menu, which names a single operation.
void LeftPane::OnClearAllToolpaths(wxCommandEvent&)
{
    Run("DeleteToolpath");
}

// ---- values ------------------------------------------------------------------

std::string LeftPane::UpdateProgramZeroText(std::shared_ptr<CJob> job)
{
    // These starting values stand on all three axes when there is no job to ask.
    int x = 3, y = 3, z = 3;
    if (job) job->GetProgramZeroModes(x, y, z);
    std::string text;
    // The text leaves here as UTF-8 and UpdateFromDoc decodes it as such; the two ends must stay
    // in step.
    utf8Encode(text, leftpane::ProgramZeroText(x, y, z));
    return text;
}

void LeftPane::UpdateFromDoc(CTolvaneDoc* doc)
{
    // Without a document, a job or built controls the labels keep what they showed before.
    if (!doc || !m_mainSizer) return;
    const std::shared_ptr<CJob> job = doc->GetJob();
    if (!job) return;
    // SetLabelText escapes ampersands, so a material named "A & B" is shown in full instead of
    // losing the sign to a mnemonic.
    const auto plain = [](wxHyperlinkCtrl* link, const std::wstring& text) { link->SetLabelText(text); };

    plain(m_rotateScaleLink, tlGUI::Translate("Edit"));
    const Material material = doc->GetMaterial();
    plain(m_materialLink, leftpane::MaterialText(material.group, material.name));
    plain(m_stockLink, tlGUI::Translate("Edit"));
    m_programZeroLink->SetLabel(wxString::FromUTF8(UpdateProgramZeroText(job)));

    // Read from the preferences at each update, so a changed display unit shows up the next time
    // this runs.
    const bool isMM = GetDisplayMM(*GetPreferences());
    plain(m_maxDepthLink, leftpane::LengthText(job->GetMaxDepth(), isMM));
    plain(m_regionsLink, leftpane::CountText(leftpane::RegionCount(*job)));

    // The cast gives null for other kinds of geometry, and for no geometry at all; the supports
    // and job type rows are then hidden along with their captions.
    const auto mesh = std::dynamic_pointer_cast<CPolygonModel2>(doc->GetGeometry());
    if (mesh) plain(m_supportsLink, leftpane::CountText(mesh->GetSupportCount()));
    m_supportsLink->Show(mesh != nullptr);
    m_supportsLabel->Show(mesh != nullptr);

    plain(m_jobTypeLink, leftpane::JobTypeText(job->GetJobType()));
    m_jobTypeLink->Show(mesh != nullptr);
    m_jobTypeLabel->Show(mesh != nullptr);

    plain(m_toleranceLink, leftpane::LengthText(job->GetTolerance(), isMM));
    m_areaLink->SetLabel(leftpane::AreaText(job->IsWholeStock()));
    // A margin has no use when the whole stock is machined, so the row is hidden, though its text
    // is still kept up to date.
    m_marginLabel->Show(!job->IsWholeStock());
    m_marginLink->Show(!job->IsWholeStock());
    plain(m_marginLink, leftpane::LengthText(job->GetMargin(), isMM));

    m_jobSetupSizer->Layout();
    m_partSetupSizer->Layout();
    // Longer texts or shown rows change how far the panel scrolls.
    m_mainSizer->FitInside(this);
    Layout();
    Refresh(true);
}

// ---- toolpath list -------------------------------------------------------------

void LeftPane::UpdateToolpathList(CTolvaneDoc* doc)
{
    if (!m_toolpathList) return;
    // The remembered row would point at another operation after the rebuild, so a drag under way
    // is dropped first.
    if (m_dragIndex >= 0) EndDrag();
    // Removes the columns as well as the rows, which is why the single column is inserted again
    // below.
    m_toolpathList->ClearAll();
    m_toolpathList->EnableCheckBoxes(true);
    m_toolpathList->InsertColumn(0, wxGetTranslation("Toolpath"), wxLIST_FORMAT_LEFT, wxLIST_AUTOSIZE);

    int row = 0;
    bool dirty = false;
    const std::shared_ptr<CJob> job = doc ? doc->GetJob() : nullptr;
    if (job) {
        // Rows are numbered straight through all setups: two with 2 and 3 operations fill rows 0
        // to 1 and 2 to 4. GetOpForRow and the leftpane rules are given these numbers, so their
        // counting has to match this loop, including the skipped null setups.
        for (const std::shared_ptr<cam_setup>& setup : job->GetSetups()) {
            if (!setup) continue;
            for (const std::shared_ptr<CMachineOp>& op : setup->GetMachineOps()) {
                m_toolpathList->InsertItem(row,
                                           leftpane::ToolpathRowText(setup->GetDescription(), op->GetName()));
                m_toolpathList->SetItemData(row, row);
                m_toolpathList->CheckItem(row, op->IsEnabled());
                ++row;
                // One changed operation is enough to make the button offer a calculation; it
                // offers to show the toolpaths only when none is dirty.
                if (op->IsDirty()) dirty = true;
            }
        }
    }
    // Fits the column to its widest row, so it has to come after the rows are in.
    m_toolpathList->SetColumnWidth(0, wxLIST_AUTOSIZE);

    m_calculateButton->Show(row >= 1);
    m_clearAllButton->Show(row >= 1);
    m_calculateButton->SetLabelText(wxGetTranslation(dirty ? "Calculate Toolpaths" : "Show Toolpaths"));
    // The best size is cached; without this the button could keep the width of its previous label.
    m_calculateButton->InvalidateBestSize();
    m_calculateButton->SetSize(m_calculateButton->GetBestSize());
    m_mainSizer->FitInside(this);
    Layout();
    Refresh(true);
}

// Does nothing when the list is already in the wanted state, which spares a repaint. The null
// colour used on enabling gives the rows their default colour back.
void LeftPane::EnableToolpathEdits(bool enable)
{
    if (!m_toolpathList || m_toolpathList->IsEnabled() == enable) return;
    m_toolpathList->Enable(enable);
    // The toolkit's list draws its rows alike either way; grey text says
    // the marks take no click now.
    m_toolpathList->SetForegroundColour(enable ? wxNullColour
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    m_toolpathList->Refresh();
}

void LeftPane::OnToolpathActivated(wxListEvent& event)
{
    const std::shared_ptr<CMachineOp> op = GetOpForRow(ControllerDoc(), static_cast<int>(event.GetIndex()));
    // A row without an operation, such as one the document no longer has, leaves the event to the
    // toolkit.
    if (!op) {
        event.Skip();
        return;
    }
    RunWithUuid("EditToolpath", op->GetUuid());
}

void LeftPane::OnToolpathChecked(wxListEvent& event)
{
    // The list is disabled while a command holds the document; this holds
    // off a mark that reached it anyway.
    if (CTolvane::IsDocumentHeld()) return;
    const long row = event.GetIndex();
    // The row is tested against the list before its mark is read, so an event without a valid row
    // counts as unmarked; whether such a row is accepted is left to SetToolpathEnabled, and the
    // event is skipped when it returns false.
    const bool mark = row >= 0 && row < m_toolpathList->GetItemCount() && m_toolpathList->IsItemChecked(row);
    if (!leftpane::SetToolpathEnabled(ControllerDoc(), static_cast<int>(row), mark)) event.Skip();
}

void LeftPane::OnListCtrlRight(wxListEvent& event)
{
    const long row = event.GetIndex();
    const std::shared_ptr<CMachineOp> op =
        row == -1 ? nullptr : GetOpForRow(ControllerDoc(), static_cast<int>(row));
    if (op) {
        // Copied into the action, so the command does not depend on an operation that it may
        // itself remove.
        const std::string uuid = op->GetUuid();
        PopupEntries(this, {{leftpane_ids::kFirstMenuEntry, "Delete",
                             [uuid](wxCommandEvent&) { RunWithUuid("DeleteToolpath", uuid); }}});
    }
    event.Skip();
}

void LeftPane::OnBeginDrag(wxListEvent& event)
{
    // Only notes the row; the panel carries out the drag itself, with OnDragMotion following it
    // and OnDragEnd finishing it.
    m_dragIndex = static_cast<int>(event.GetIndex());
    m_dragCursor = -1;
}

void LeftPane::OnDragMotion(wxMouseEvent& event)
{
    if (m_dragIndex < 0) {
        event.Skip();
        return;
    }
    if (!event.Dragging()) {
        // The button was released outside the list.
        event.Skip();
        EndDrag();
        return;
    }
    const int target = GetDropIndex(m_toolpathList, event.GetPosition(), m_dragIndex);
    // Over its own place or over no row a drop would move nothing, so the pointer shows that no
    // drop is possible.
    const int cursor = (target == m_dragIndex || target < 0) ? kCursorNoEntry : kCursorHand;
    // The cursor is set only when it changes. At the start of a drag m_dragCursor is -1, which
    // equals neither constant, so the first movement always sets one.
    if (m_dragCursor != cursor) SetCursor(wxCursor(static_cast<wxStockCursor>(cursor)));
    m_dragCursor = cursor;
}

void LeftPane::OnDragEnd(wxMouseEvent& event)
{
    // A release also follows every ordinary click, so work is done only when a drag was begun; the
    // event is passed on in both cases.
    if (m_dragIndex >= 0) {
        // A local copy, because a successful move rebuilds the list and thereby resets m_dragIndex
        // before this function is done.
        const int dragged = m_dragIndex;
        // Worked out again from the release point, since the last movement may have been reported
        // elsewhere.
        const int target = GetDropIndex(m_toolpathList, event.GetPosition(), dragged);
        switch (leftpane::ClassifyDrop(dragged, target, m_toolpathList->GetItemCount())) {
        case leftpane::DropAction::LastToLast:
            logInfo("Last -> Last");
            break;
        case leftpane::DropAction::Same:
            logInfo("SAME");
            break;
        case leftpane::DropAction::Move:
            logInfo("Move {} -> {}", dragged, target);
            MoveToolpath(dragged, target);
            break;
        }
        // After a move the rebuild has already ended the drag; a second call only sets the same
        // values again.
        EndDrag();
    }
    event.Skip();
}

void LeftPane::EndDrag()
{
    // The cursor goes back to the arrow however the drag ends, so that a
    // drag abandoned outside the list leaves no stale drag cursor.
    SetCursor(*wxSTANDARD_CURSOR);
    m_dragIndex = -1;
    m_dragCursor = -1;
}

void LeftPane::MoveToolpath(int draggedRow, int dropRow)
{
    if (CTolvane::IsDocumentHeld()) return;
    CTolvaneDoc* doc = ControllerDoc();
    // The list is never reordered directly: the document changes first, and the rows are rebuilt
    // from it only when the move was accepted.
    if (leftpane::MoveToolpath(doc, draggedRow, dropRow)) UpdateToolpathList(doc);
}

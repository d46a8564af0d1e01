/*
 * Shows the document's tool library as a list and lets the user add, delete, copy, edit and pick
 * tools. Row numbers are library indices, so every change goes through `LibraryChanged`, which
 * rebuilds the whole list and saves the library at once instead of waiting for Done. Added, copied
 * and edited tools all pass through `EditInEditor`, where the library's own rules can refuse them.
 * The result is `m_selectedIndex`, which the function installed at the end of the file returns to
 * the controller.
 */
#include "dialogs/CdlgPickTool2.h"

#include "controller/Tolvane.h"
#include "controller/ToolMessages.h"
#include "dialogs/EditToolDialog.h"
#include "dialogs/ToolPickRules.h"
#include "gui/EntryHelpers.h"
#include "platform/TranslatedText.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/GuiPlatform.h"
#include "camlib/tools/ToolLibrary.h"
#include "tolvane/job/DocumentActions.h"
#include "tolvane/job/TolvaneDoc.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include <optional>
#include <string>

namespace {

enum : int
{
    ID_TOOL_LIST = 20078,
    ID_ADD = 20079,
    ID_DELETE = 20080,
    ID_COPY = 20081,
    ID_EDIT = 20082,
};

wxString T(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

// Uses the tool's own unit, not the document's, so a library of mixed units shows each length as
// it was entered.
std::wstring LengthCell(const CTool& tool, double value)
{
    return Dimension(static_cast<Dimension::Units>(tool.GetUnits()), value).ToWString(3, true);
}

} // namespace

// The cells follow the order of the headings in `FillList`. A value that does not apply stays
// blank instead of reading 0: the corner radius appears only for a bull mill, flute length and
// taper angle only above 0.
std::array<std::wstring, 6> ToolListCells(const CTool& tool)
{
    std::array<std::wstring, 6> cells;
    cells[0] = std::to_wstring(tool.GetToolNumber());
    cells[1] = tool.GetTypeName();
    cells[2] = LengthCell(tool, tool.GetDiameter());
    if (tool.GetCornerRadius() != 0 && tool.IsBullMill()) cells[3] = LengthCell(tool, tool.GetCornerRadius());
    if (tool.GetFluteLength() > 0) cells[4] = LengthCell(tool, tool.GetFluteLength());
    if (tool.GetTaperAngle() > 0) cells[5] = tlGUI::FormatNumberW(tool.GetTaperAngle(), 1);
    return cells;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CdlgPickTool2, wxDialog)
    EVT_BUTTON(wxID_OK, CdlgPickTool2::OnDone)
    EVT_BUTTON(ID_ADD, CdlgPickTool2::OnAdd)
    EVT_BUTTON(ID_DELETE, CdlgPickTool2::OnDelete)
    EVT_BUTTON(ID_EDIT, CdlgPickTool2::OnEdit)
    EVT_BUTTON(ID_COPY, CdlgPickTool2::OnCopy)
    EVT_LIST_ITEM_ACTIVATED(ID_TOOL_LIST, CdlgPickTool2::OnItemActivated)
wxEND_EVENT_TABLE()
    // clang-format on

    CdlgPickTool2::CdlgPickTool2(wxWindow* parent, int startIndex, CTolvane* controller)
    : wxDialog(parent, wxID_ANY, T("Select Tool")), m_selectedIndex(startIndex),
      m_controller(controller ? controller : GetController())
{
    const int border = FromDIP(5);
    const int flags = wxALIGN_CENTER | wxALL;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 0, flags, border);
    m_list = new wxListCtrl(this, ID_TOOL_LIST, wxDefaultPosition, FromDIP(wxSize(600, 250)),
                            wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
    row->Add(m_list, 0, flags, border);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    row->Add(buttons, 0, flags, border);
    buttons->Add(new wxButton(this, ID_ADD, T("Add")), 0, flags, border);
    buttons->Add(new wxButton(this, ID_DELETE, T("Delete")), 0, flags, border);
    buttons->Add(new wxButton(this, ID_COPY, T("Copy")), 0, flags, border);
    buttons->Add(new wxButton(this, ID_EDIT, T("Edit")), 0, flags, border);
    auto* done = new wxBoxSizer(wxHORIZONTAL);
    top->Add(done, 0, flags, border);
    done->Add(new wxButton(this, wxID_OK, T("Done")), 0, flags, border);
    SetSizerAndFit(top);
    CentreOnParent();
    // Comes last because it needs both the list control and the controller.
    FillList();
}

CdlgPickTool2::~CdlgPickTool2() = default;

// Asked of the document on each call and not stored, so the dialog holds no library pointer of its
// own.
ToolLibrary* CdlgPickTool2::Library() const
{
    return m_controller->GetDoc()->GetToolLibrary();
}

void CdlgPickTool2::FillList()
{
    // `ClearAll` removes the columns along with the rows, which is why the headings are inserted
    // anew on every refill.
    m_list->ClearAll();
    static const char* const headings[] = {"Tool Number",   "Tool Type",    "Diameter",
                                           "Corner Radius", "Flute Length", "Taper Angle"};
    for (int c = 0; c < 6; ++c) m_list->InsertColumn(c, T(headings[c]), wxLIST_FORMAT_LEFT, FromDIP(95));
    ToolLibrary* library = Library();
    for (int i = 0; i < library->GetCount(); ++i) {
        const std::array<std::wstring, 6> cells = ToolListCells(*library->GetTool(i));
        m_list->InsertItem(i, wxString(cells[0]));
        for (int c = 1; c < 6; ++c) m_list->SetItem(i, c, wxString(cells[c]));
    }
    // An index that names no tool, such as one past the end after a deletion, becomes -1, the
    // value for no selection.
    if (library->IsValidIndex(m_selectedIndex))
        SelectItem(m_selectedIndex);
    else
        m_selectedIndex = -1;
}

// Sets the state of every row, so a `row` outside the list, -1 for instance, just clears the
// selection.
bool CdlgPickTool2::SelectItem(int row)
{
    for (int i = 0; i < m_list->GetItemCount(); ++i)
        m_list->SetItemState(i, i == row ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
    if (row >= 0 && row < m_list->GetItemCount()) m_list->EnsureVisible(row);
    return true;
}

int CdlgPickTool2::GetSelectedItem() const
{
    return static_cast<int>(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

void CdlgPickTool2::OnDone(wxCommandEvent&)
{
    // With no row selected this stores -1, so Done can also report that no tool was picked.
    m_selectedIndex = GetSelectedItem();
    EndModal(1);
}

void CdlgPickTool2::OnItemActivated(wxListEvent& event)
{
    if (event.GetIndex() >= 0) {
        m_selectedIndex = static_cast<int>(event.GetIndex());
        EndModal(1);
    }
    event.Skip();
}

// `replacing` is the row of the tool being edited, or -1 for one that is not in the library yet.
// The check returns an empty text when the library has no objection, and a true result means the
// edit was accepted.
bool CdlgPickTool2::EditInEditor(const std::shared_ptr<CTool>& tool, int replacing)
{
    // The library's own rule decides in the editor, so a tool it would not
    // keep is refused while the user can still change it.
    auto accept = [this, replacing](const CTool& edited) {
        const std::optional<ToolRefusal> refusal = Library()->RefusalOf(edited, replacing);
        return refusal ? ToolRefusalMessage(edited, *refusal) : std::wstring();
    };
    return EditTool(tool, this, EditToolLimitsOf(m_controller->GetMachineStore().GetCurrentMachine()),
                    accept);
}

// The row is selected after the refill, since refilling discards the old rows; -1 leaves the
// selection to `FillList`, which goes by `m_selectedIndex`.
void CdlgPickTool2::LibraryChanged(int row)
{
    FillList();
    if (row >= 0) SelectItem(row);
    Library()->Save();
}

// The tool joins the library only after the editor accepts it, so cancelling an add or a copy
// leaves the library untouched. `AddTool` can still refuse, and the reason is then asked for again
// to show it.
void CdlgPickTool2::AddEdited(const std::shared_ptr<CTool>& tool)
{
    if (!EditInEditor(tool, -1)) return;
    if (!Library()->AddTool(tool)) {
        if (const std::optional<ToolRefusal> refusal = Library()->RefusalOf(*tool))
            GuiPlatform::Get().Error(ToolRefusalMessage(*tool, *refusal));
        return;
    }
    LibraryChanged(Library()->GetCount() - 1);
}

void CdlgPickTool2::OnAdd(wxCommandEvent&)
{
    auto tool = std::make_shared<CTool>();
    // A new tool starts in the document's units.
    tool->SetUnits(m_controller->GetDoc()->GetUnits());
    AddEdited(tool);
}

void CdlgPickTool2::OnDelete(wxCommandEvent&)
{
    const int row = GetSelectedItem();
    if (row < 0) return;
    Library()->RemoveTool(row);
    LibraryChanged(-1);
}

void CdlgPickTool2::OnEdit(wxCommandEvent&)
{
    const int row = GetSelectedItem();
    if (row < 0) return;
    const std::shared_ptr<CTool> tool = Library()->GetTool(row);
    // The editor works directly on the library's shared tool, so its old state has to be copied
    // before the editor opens; `CommitToolEdit` needs it later.
    const CTool unedited = *tool;
    std::string before;
    tool->ToJson().write_compact(before);
    if (!EditInEditor(tool, row)) return;
    std::string after;
    tool->ToJson().write_compact(after);
    // Comparing the JSON text before and after keeps an edit that was accepted without changes
    // from touching any operation; the list is still refilled and saved.
    if (after != before) {
        CTolvaneDoc& doc = *m_controller->GetDoc();
        const MachineDefinition machine = m_controller->GetMachineStore().GetCurrentMachine();
        const Material material = doc.GetMaterial();
        // Each operation cutting with the tool takes what picking the edited
        // tool in its dialog gives.
        document_actions::CommitToolEdit(doc, tool, unedited,
                                         [&](CMachineOp& op, const std::shared_ptr<CTool>& held) {
                                             ToolPickRules::TakeTool(op, held, machine, material);
                                         });
    }
    LibraryChanged(row);
}

void CdlgPickTool2::OnCopy(wxCommandEvent&)
{
    const int row = GetSelectedItem();
    if (row < 0) return;
    const std::shared_ptr<CTool> source = Library()->GetTool(row);
    if (!source) return;
    // Every field is copied, the id too: the copy is the same tool until
    // the user changes it.
    auto copy = std::make_shared<CTool>();
    *copy = *source;
    AddEdited(copy);
}

namespace {

// The controller's tool picker runs this list.
const bool g_toolListInstalled = [] {
    CTolvane::SetToolListDialog([](wxWindow* parent, int preselected, CTolvane* controller) {
        CdlgPickTool2 dialog(parent, preselected, controller);
        dialog.ShowModal();
        return dialog.m_selectedIndex;
    });
    return true;
}();

} // namespace

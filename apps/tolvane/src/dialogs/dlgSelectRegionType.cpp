/*
 * Shows eight shape buttons in two groups, a list of regions, and the "Clear All" and "Done"
 * buttons, and turns the user's action into a number for the caller. The table `kShapeButtons`
 * drives both ends: CreateControls builds the buttons from it and OnShapeButton looks up the code
 * of the pressed one in it. The button and close handlers finish through EndWith, whereas deleting
 * a row leaves the dialog open and only queues an event on it. Create must have built the controls
 * before the list is used.
 */
#include "dialogs/dlgSelectRegionType.h"

#include "controller/DataFolders.h"
#include "gui/CommonDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

wxDEFINE_EVENT(EVT_DELETE_REGION, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(dlgSelectRegionType, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(dlgSelectRegionType, wxDialog)
    EVT_CLOSE(dlgSelectRegionType::OnClose)
    EVT_BUTTON(dlgSelectRegionType::ID_RECT_CENTER, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_RECT_CORNERS, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_CIRCLE, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_POLYGON, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_EXCLUDE_RECT_CENTER, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_EXCLUDE_RECT_CORNERS, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_EXCLUDE_CIRCLE, dlgSelectRegionType::OnShapeButton)
    EVT_BUTTON(dlgSelectRegionType::ID_EXCLUDE_POLYGON, dlgSelectRegionType::OnShapeButton)
    EVT_LISTBOX(dlgSelectRegionType::ID_REGION_LIST, dlgSelectRegionType::OnListSelected)
    EVT_BUTTON(dlgSelectRegionType::ID_CLEAR_ALL, dlgSelectRegionType::OnClearAll)
    EVT_BUTTON(dlgSelectRegionType::ID_DONE, dlgSelectRegionType::OnDone)
wxEND_EVENT_TABLE();
// clang-format on

namespace {

// One shape button: its window id, the code that ends the dialog, and its looks. `tooltip` is kept
// untranslated and translated when the button is made; a null `name` leaves the button its default
// window name.
struct ShapeButton
{
    int id;
    RegionCode code;
    const char* tooltip;
    const char* image;
    const char* name;
};

// The order matters: the first four rows fill the first group and the last four the keep-out
// group, and each row must stand at the same position as its pointer in `slots` in CreateControls.
const ShapeButton kShapeButtons[] = {
    {dlgSelectRegionType::ID_RECT_CENTER, kRegionRectCenter, "Rectangle (Center, Corner)",
     "region_rect_center_edge.png", "BTN_CENTER_RECT"},
    {dlgSelectRegionType::ID_RECT_CORNERS, kRegionRectCorners, "Rectangle (Corner, Corner)",
     "region_rect_edge_edge.png", nullptr},
    {dlgSelectRegionType::ID_CIRCLE, kRegionCircle, "Circle (Center, Corner)",
     "region_circle_center_edge.png", nullptr},
    {dlgSelectRegionType::ID_POLYGON, kRegionPolygon, "Polygon", "region_polygon.png", nullptr},
    {dlgSelectRegionType::ID_EXCLUDE_RECT_CENTER, kRegionExcludeRectCenter,
     "Exclude Rectangle (Center, Corner)", "exclude_rect_center_edge.png", "BTN_EXCLUDE_CENTER_RECT"},
    {dlgSelectRegionType::ID_EXCLUDE_RECT_CORNERS, kRegionExcludeRectCorners,
     "Exclude Rectangle (Corner, Corner)", "exclude_rect_edge_edge.png", nullptr},
    {dlgSelectRegionType::ID_EXCLUDE_CIRCLE, kRegionExcludeCircle, "Exclude Circle (Center, Corner)",
     "exclude_circle_center_edge.png", nullptr},
    {dlgSelectRegionType::ID_EXCLUDE_POLYGON, kRegionExcludePolygon, "Exclude Polygon", "exclude_polygon.png",
     nullptr},
};

} // namespace

dlgSelectRegionType::dlgSelectRegionType()
{
    Init();
}

dlgSelectRegionType::dlgSelectRegionType(wxWindow* parent, wxWindowID id, const wxString& caption,
                                         const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, caption, pos, size, style);
}

dlgSelectRegionType::~dlgSelectRegionType() = default;

bool dlgSelectRegionType::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    return CreateCommonDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void dlgSelectRegionType::Init()
{
    m_btnRectCenter = m_btnRectCorners = m_btnCircle = m_btnPolygon = nullptr;
    m_btnExcludeRectCenter = m_btnExcludeRectCorners = m_btnExcludeCircle = m_btnExcludePolygon = nullptr;
    m_listRegions = nullptr;
    m_btnClearAll = nullptr;
}

void dlgSelectRegionType::CreateControls()
{
    const int border = FromDIP(5);
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    // Same order as `kShapeButtons`, since both are indexed with g * 4 + i. For g = 1 and i = 2
    // that is 6, the exclude-circle row and &m_btnExcludeCircle; a shape added or moved in one
    // array has to be changed in the other as well.
    wxBitmapButton** slots[] = {&m_btnRectCenter,    &m_btnRectCorners,       &m_btnCircle,
                                &m_btnPolygon,       &m_btnExcludeRectCenter, &m_btnExcludeRectCorners,
                                &m_btnExcludeCircle, &m_btnExcludePolygon};
    const wxString groups[] = {_("Add Region to Machine"), _("Add Keepout Region")};
    for (int g = 0; g < 2; ++g) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, groups[g]);
        top->Add(box, 0, wxEXPAND | wxALL, border);
        // Zero rows lets the sizer work out the row count from four columns, so each group's four
        // buttons form a single row.
        auto* grid = new wxGridSizer(0, 4, 0, 0);
        box->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
        for (int i = 0; i < 4; ++i) {
            const ShapeButton& shape = kShapeButtons[g * 4 + i];
            // A missing picture leaves the button blank; it still works.
            const wxImage image = LoadEmbeddedImage(shape.image);
            // The button is a child of the static box, not of the dialog. Its click still reaches
            // the dialog's event table because command events travel up through the parents.
            auto* button = new wxBitmapButton(box->GetStaticBox(), shape.id,
                                              image.IsOk() ? wxBitmap(image) : wxNullBitmap,
                                              wxDefaultPosition, wxDefaultSize, wxBU_AUTODRAW);
            if (shape.name) button->SetName(shape.name);
            if (ShowToolTips()) button->SetToolTip(wxGetTranslation(shape.tooltip));
            grid->Add(button, 0, wxALIGN_CENTER | wxALL, border);
            *slots[g * 4 + i] = button;
        }
    }

    m_listRegions = new wxListBox(this, ID_REGION_LIST, wxDefaultPosition, wxSize(-1, FromDIP(123)), 0,
                                  nullptr, wxLB_SINGLE);
    top->Add(m_listRegions, 0, wxEXPAND | wxALL, border);
    // Mouse events do not travel up to the parent window, so this handler has to be bound to the
    // list itself and cannot stand in the dialog's event table.
    m_listRegions->Bind(wxEVT_RIGHT_DOWN, &dlgSelectRegionType::OnListRightDown, this);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, border);
    m_btnClearAll = new wxButton(this, ID_CLEAR_ALL, _("Clear All"));
    buttons->Add(m_btnClearAll, 0, wxALL, border);
    buttons->AddSpacer(FromDIP(10));
    buttons->Add(new wxButton(this, ID_DONE, _("Done")), 0, wxALL, border);
}

// Records `code` as the dialog's answer. EndModal is valid only while the modal loop runs; for a
// dialog shown otherwise only the return code is stored, and the window stays open.
void dlgSelectRegionType::EndWith(int code)
{
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

// The close box gives the same answer as "Done". The event is not skipped, so no default close
// handling follows, and the window object remains the owner's to destroy.
void dlgSelectRegionType::OnClose(wxCloseEvent&)
{
    EndWith(kRegionDone);
}

// Shared by all eight shape buttons and told apart by window id: ID_EXCLUDE_CIRCLE (10002) finds
// its row and ends with kRegionExcludeCircle, 8. An id that is not in the table does nothing.
void dlgSelectRegionType::OnShapeButton(wxCommandEvent& event)
{
    for (const ShapeButton& shape : kShapeButtons) {
        if (shape.id == event.GetId()) {
            EndWith(shape.code);
            return;
        }
    }
}

// Selecting a row has no effect in the dialog itself; skipping lets other handlers of the event
// run.
void dlgSelectRegionType::OnListSelected(wxCommandEvent& event)
{
    event.Skip();
}

// A handler bound to the button itself sees the click first. This one is reached only when no such
// handler exists or when it skips the event.
void dlgSelectRegionType::OnClearAll(wxCommandEvent&)
{
    EndWith(kRegionClearAll);
}

void dlgSelectRegionType::OnDone(wxCommandEvent&)
{
    EndWith(kRegionDone);
}

void dlgSelectRegionType::OnListRightDown(wxMouseEvent& event)
{
    // The event was sent by the list, so its position is already in the list's coordinates, as
    // HitTest expects.
    const int row = m_listRegions->HitTest(event.GetPosition());
    if (row != wxNOT_FOUND) {
        wxMenu menu;
        menu.Append(ID_MENU_DELETE, _("Delete"));
        // Queued, so the owner handles it in the dialog's loop after the
        // menu has closed.
        menu.Bind(
            wxEVT_MENU,
            [this, row](wxCommandEvent&) {
                // `row` was captured by value when the menu opened, so the event names the row
                // that was clicked even if the selection is another one.
                auto* deletion = new wxCommandEvent(EVT_DELETE_REGION, 0);
                deletion->SetInt(row);
                deletion->SetEventObject(this);
                // QueueEvent takes ownership of the heap event, so it must not be deleted or
                // touched after this call.
                QueueEvent(deletion);
            },
            ID_MENU_DELETE);
        // The pop-up is opened by the dialog, so the point goes from list to screen to dialog
        // coordinates; the list's own coordinates would put the menu off by the list's offset.
        const wxPoint position = ScreenToClient(m_listRegions->ClientToScreen(event.GetPosition()));
        PopupRowMenu(menu, position);
    }
    event.Skip();
}

// An override must finish with `menu` before it returns, because the menu is a local variable of
// OnListRightDown.
void dlgSelectRegionType::PopupRowMenu(wxMenu& menu, const wxPoint& position)
{
    PopupMenu(&menu, position);
}

wxBitmap dlgSelectRegionType::GetBitmapResource(const wxString&)
{
    return wxNullBitmap;
}

wxIcon dlgSelectRegionType::GetIconResource(const wxString&)
{
    return wxNullIcon;
}

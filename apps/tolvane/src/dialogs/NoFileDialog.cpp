/*
 * Loads the welcome layout, fills its links from the recent-file list and binds its buttons. The
 * dialog ends in two ways: the load buttons queue "Open" and end it at once, while a recent link
 * runs "open" on the spot and ends it only on success. The setup and help buttons show a pop-up
 * menu and leave the dialog open. The recent list is kept as a member because a link clicked later
 * still has to promote its slot.
 */
#include "dialogs/NoFileDialog.h"

#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/RecentFiles.h"
#include "controller/Tolvane.h"

#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/hyperlink.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr int kFirstItem = 10000;

json_value EmptyObject()
{
    json_value value;
    value.set_object();
    return value;
}

// Builds a one-use pop-up menu of (label, action) items and shows it.
void PopupActions(wxWindow& window, const std::vector<std::pair<const char*, std::function<void()>>>& items,
                  int firstId)
{
    // The menu can live on the stack because PopupMenu returns only after the menu has been
    // dismissed.
    wxMenu menu;
    int id = firstId;
    for (const auto& [label, action] : items) {
        menu.Append(id, wxGetTranslation(label), wxEmptyString);
        // The handler is bound to this menu object, not to the window. The setup menu uses ids
        // 10000 and 10001 and the help menu uses 10001 too, yet each choice reaches its own menu's
        // action.
        menu.Bind(
            wxEVT_MENU, [action](wxCommandEvent&) { action(); }, id);
        ++id;
    }
    window.PopupMenu(&menu);
}

} // namespace

NoFileDialog::NoFileDialog(wxWindow* parent, CTolvane* controller)
    : m_controller(controller ? controller : GetController())
{
    InitWidgetsFromXRC(parent);
}

// Defined here, where RecentFiles is a complete type; the header only forward-declares it, and the
// unique_ptr member needs the full type to delete it.
NoFileDialog::~NoFileDialog() = default;

void NoFileDialog::InitWidgetsFromXRC(wxWindow* parent)
{
    wxXmlResource::Get()->LoadDialog(this, parent, "WELCOME_DIALOG");
    wxHyperlinkCtrl* links[RecentFiles::kCount] = {};
    for (int i = 0; i < RecentFiles::kCount; ++i)
        links[i] = dynamic_cast<wxHyperlinkCtrl*>(FindWindow(XRCID(wxString::Format("idLink%d", i))));
    wxWindow* noFiles = FindWindow(XRCID("idRecentFilesDummy"));

    m_recent = std::make_unique<RecentFiles>();
    bool any = false;
    for (int i = 0; i < RecentFiles::kCount; ++i) any = any || !m_recent->Get(i).empty();
    if (!any) {
        // A link the layout lacks is null here, and deleting null does nothing. Deleting a window
        // also takes it out of its parent and sizer.
        for (wxHyperlinkCtrl* link : links) delete link;
    } else {
        delete noFiles;
        for (int i = 0; i < RecentFiles::kCount; ++i) {
            const std::wstring entry = m_recent->Get(i);
            if (!links[i]) continue;
            // Slots are judged one by one, so gaps are allowed: with only slots 0 and 2 filled,
            // link 1 is removed and the other two stay.
            if (entry.empty()) {
                delete links[i];
                continue;
            }
            links[i]->SetLabelText(wxFileName(wxString(entry)).GetFullName());
            // The path and slot number are captured by value, as both outlive the loop. The event
            // is not skipped, which keeps the control from opening its URL in a browser.
            links[i]->Bind(wxEVT_HYPERLINK, [this, entry, i](wxHyperlinkEvent&) { OnLink(entry, i); });
        }
    }
    // The toolkit fits a loaded layout to its controls; the welcome keeps
    // the size it is designed at.
    SetSize(FromDIP(wxSize(400, 300)));
    // Must follow the deletions and the resize, so that the sizers arrange only the remaining
    // controls in the final size.
    Layout();
    CentreOnParent();

    auto queueOpen = [this](wxCommandEvent&) {
        m_controller->QueueCommand("Open");
        EndModal(wxID_OK);
    };
    if (wxWindow* load = FindWindow(XRCID("idLoad"))) load->Bind(wxEVT_BUTTON, queueOpen);
    if (wxWindow* load2 = FindWindow(XRCID("idLoad2"))) load2->Bind(wxEVT_BUTTON, queueOpen);
    if (wxWindow* setup = FindWindow(XRCID("idSetup")))
        setup->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            PopupActions(
                *this,
                {{"List Tools", [this] { m_controller->RunCommand("ListTools", EmptyObject()); }},
                 {"Set Machine", [this] { m_controller->RunCommand("selectmachine", EmptyObject()); }}},
                kFirstItem);
        });
    if (wxWindow* help = FindWindow(XRCID("idHelp")))
        help->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            PopupActions(*this,
                         {{"Getting Started",
                           [] {
                               if (ControllerShell* frame = GetWindowShell()) frame->ShowGettingStarted();
                           }}},
                         kFirstItem + 1);
        });
}

// Runs the command while the dialog is still modal. `index` must be the slot `file` came from,
// since Promote gets only the number; it comes after the result check so that a file that failed
// to open is not moved up.
void NoFileDialog::OnLink(const std::wstring& file, int index)
{
    json_value args;
    args["filename"].set_string(toNarrow(file));
    CCAMCommand* open = m_controller->GetCommand("open");
    if (!open) return;
    if (!open->Execute(m_controller, m_controller->GetDoc(), args).IsOk()) return;
    m_recent->Promote(index);
    EndModal(wxID_OK);
}

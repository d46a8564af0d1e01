/*
 * Turns one static table of rows into the main window's menu bar, and later enables or greys its
 * command items to suit the open document. BuildMenuBar walks the rows in order, translates their
 * labels and records each command item's stripped label with its command name in the caller's map.
 * EnableMenuCommands needs that same map, because it finds the command behind an item by its label
 * and not by its id. Labels are thus the link between the two passes, so both must see the same
 * translation.
 */
#include "app/MenuTable.h"

#include "controller/CAMCommand.h"
#include "platform/TranslatedText.h"
#include "relief/ReliefModel.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <wx/menu.h>

namespace {

// Separators and command rows carry this value, and the build never reads the id of either.
constexpr int kNoId = 0;
// Marks the place of the recent-files submenu in the table.
constexpr int kRecentFilesPlace = -1;
// A submenu of command items begins (label = its title) and ends.
constexpr int kSubmenuBegin = -2;
constexpr int kSubmenuEnd = -3;

// Shared by the table, the build and CollectMenuItems, so that the submenu added under this label
// is the one skipped later.
const char* const kRecentFilesLabel = "Recent Files";

wxString Tr(const char* text)
{
    return wxString(tlGUI::Translate(text));
}

void AppendMenuToBar(wxMenuBar* bar, wxMenu* menu, const wxString& title)
{
    bar->Append(menu, title + "   ");
}

// Flattens a menu depth first, each item ahead of its submenu's items. Skipping the recent-files
// entry before the recursion leaves out its whole submenu, so a file name that equals a command's
// label is not taken for that command.
void CollectMenuItems(std::vector<wxMenuItem*>& items, wxMenu* menu)
{
    for (wxMenuItem* item : menu->GetMenuItems()) {
        if (item->GetItemLabelText() == Tr(kRecentFilesLabel)) continue;
        items.push_back(item);
        if (wxMenu* sub = item->GetSubMenu()) CollectMenuItems(items, sub);
    }
}

// Appends an item for a registered, enabled command under the next free id.
void AppendCommandItem(const wxString& label, const std::string& command, wxMenu* menu, int& lastId,
                       MenuCommands& commands)
{
    CCAMCommand* found = FindCommand(command);
    if (!found || !found->IsEnabled()) return;
    // The id rises only once an item is certain, so left-out commands leave no gap: if the first
    // command row is skipped, the second gets 16005.
    menu->Append(++lastId, label);
    // Two command labels that translate to the same text share one entry, and the later row's
    // command replaces the earlier one's.
    commands[StripMnemonics(label)] = command;
}

} // namespace

const std::vector<MenuEntry>& GetMenuTable()
{
    // Built on the first call and kept for the rest of the run. Rows of one menu must stand
    // together, because the build starts a new menu whenever the name changes.
    static const std::vector<MenuEntry> table = {
        {"&File", "&Open", "Open", kNoId},
        {"&File", "Open 2D DXF", "Extrude2D", kNoId},
        {"&File", "&Append Check Surface", "Append", kNoId},
        {"&File", "Save Relief as &Bitmap", "SaveReliefAsBitmap", kNoId},
        {"&File", "&Save Relief as STL", "SaveRelief3d", kNoId},
        {"&File", "&Save Project", "SaveJob", kNoId},
        {"&File", "Save Project &As", "SaveJobAs", kNoId},
        {"&File", "&Close", nullptr, wxID_EXIT},
        {"&File", kRecentFilesLabel, nullptr, kRecentFilesPlace},
        {"&Edit", "Undo", nullptr, wxID_UNDO},
        {"&Edit", "Preferences", nullptr, wxID_PREFERENCES},
        {"&View", "View &Above", nullptr, frame_ids::kViewAbove},
        {"&View", "&Fit to Window", nullptr, frame_ids::kFit},
        {"&View", "Toggle Zero Marker Size", nullptr, frame_ids::kToggleZeroMarker},
        {"&Geometry", "Replace Geometry", "ReplaceGeometry", kNoId},
        {"&Geometry", "Set Geometry Size", "SetGeometrySize", kNoId},
        {"&Geometry", "&Scale Geometry", "ScaleGeometry", kNoId},
        {"&Geometry", "&Rotate Geometry", "RotateGeometry", kNoId},
        {"&Geometry", "Geometry &Properties", "GeomProps", kNoId},
        {"&Relief", "Smooth Relief", "SmoothBitmap", kNoId},
        {"&Job Setup", "Select Machine", "selectmachine", kNoId},
        {"&Job Setup", "List Tools", "ListTools", kNoId},
        {"&Job Setup", "Set Job Type", "SetJobType", kNoId},
        {"&Job Setup", "Define Stock", "definestock2", kNoId},
        {"&Job Setup", "Set Program Zero", "SetProgramZero3a", kNoId},
        {"&Job Setup", "Set &Retract Height", "RetractHeight", kNoId},
        {"&Job Setup", "Set Max &Depth", "setmaxdepth", kNoId},
        {"&Job Setup", "Set Machine Region", "DefineBoundary", kNoId},
        {"&Job Setup", "Cap Holes", nullptr, kSubmenuBegin},
        {"&Job Setup", "Cap All Holes", "capholes", kNoId},
        {"&Job Setup", "Remove Caps", "removecaps", kNoId},
        {"&Job Setup", "Cap Holes", nullptr, kSubmenuEnd},
        {"&Job Setup", "Set Geometry Supports", "MoveSupports", kNoId},
        {"Toolpaths", "Roughing", "roughing_toolpath", kNoId},
        {"Toolpaths", "Unified Finishing", "finishing3d_toolpath", kNoId},
        {"Toolpaths", "Cutout", "cutout_toolpath", kNoId},
        {"Toolpaths", nullptr, nullptr, kNoId},
        {"Toolpaths", "Parallel Finishing", "parallel_finish_toolpath", kNoId},
        {"Toolpaths", "Waterline Finishing", "waterline_finish_toolpath", kNoId},
        {"Toolpaths", "Pencil Finishing", "pencil_finish_toolpath", kNoId},
        {"Toolpaths", nullptr, nullptr, kNoId},
        {"Toolpaths", "Contour (2D)", "toolpath_contour", kNoId},
        {"Toolpaths", "Pocket (2D)", "toolpath_pocket", kNoId},
        {"Toolpaths", "Drilling", "drill", kNoId},
        {"&Help", "Getting Started", nullptr, frame_ids::kGettingStarted},
        {"&Help", "Add Default Tools", "add_default_tools", kNoId},
        {"&Help", "Check for Updates", "CheckForUpdates", kNoId},
        {"&Help", "About", nullptr, wxID_ABOUT},
    };
    return table;
}

// The map's keys and the lookups in it both pass through here, so "&Open" and "Open" meet as the
// same key.
wxString StripMnemonics(const wxString& text)
{
    wxString out = text;
    out.Replace("&", "");
    return out;
}

wxMenuBar* BuildMenuBar(MenuCommands& commands, const std::function<wxMenu*()>& recentFiles)
{
    auto* bar = new wxMenuBar;
    commands.clear();
    int lastId = frame_ids::kFirstCommand;

    wxMenu* menu = nullptr;
    wxMenu* submenu = nullptr;
    std::string title;
    // Must run before title changes, since the finished menu is filed under the old name. On the
    // first row there is no menu yet and it does nothing.
    auto finish = [&] {
        if (menu) AppendMenuToBar(bar, menu, Tr(title.c_str()));
        menu = nullptr;
    };
    for (const MenuEntry& entry : GetMenuTable()) {
        if (!menu || title != entry.menu) {
            finish();
            menu = new wxMenu;
            title = entry.menu;
        }
        wxMenu* target = submenu ? submenu : menu;
        // The order of these tests matters: a null label means a separator whatever else the row
        // holds, and the marker values must be caught before the last branch, which would use them
        // as item ids.
        if (!entry.label) {
            target->AppendSeparator();
        } else if (entry.command) {
            AppendCommandItem(Tr(entry.label), entry.command, target, lastId, commands);
        } else if (entry.fixedId == kSubmenuBegin) {
            submenu = new wxMenu;
        } else if (entry.fixedId == kSubmenuEnd) {
            // The title comes from this closing row; the label of the opening row is not read. The
            // submenu hangs on the current menu, so both rows must belong to the same menu.
            menu->AppendSubMenu(submenu, Tr(entry.label));
            submenu = nullptr;
        } else if (entry.fixedId == kRecentFilesPlace) {
            // An empty function is accepted and, like a null menu, adds nothing.
            if (wxMenu* recent = recentFiles ? recentFiles() : nullptr)
                menu->AppendSubMenu(recent, Tr(kRecentFilesLabel));
        } else {
            target->Append(entry.fixedId, Tr(entry.label));
        }
    }
    // The loop closes a menu only when the next one begins, so the last one is added here.
    finish();
    return bar;
}

void EnableMenuCommands(wxMenuBar* bar, const MenuCommands& commands, const CTolvaneDoc& doc)
{
    const std::shared_ptr<CGeometry> geometry = doc.GetGeometry();
    const std::shared_ptr<CJob> job = doc.GetJob();
    const int jobType = job ? job->GetJobType() : 0;
    // Index n pairs with bit n of a command's availability mask, so the order is fixed. Index 1 is
    // constantly false, which leaves that bit untested. A document without a job counts as job
    // type 0.
    const bool conditions[5] = {jobType == 0, false, jobType == 1,
                                dynamic_cast<CPolygonModel2*>(geometry.get()) != nullptr,
                                dynamic_cast<tlReliefModel*>(geometry.get()) != nullptr};

    std::vector<wxMenuItem*> items;
    for (size_t i = 0; i < bar->GetMenuCount(); ++i) CollectMenuItems(items, bar->GetMenu(i));
    for (wxMenuItem* item : items) {
        const auto mapped = commands.find(StripMnemonics(item->GetItemLabel()));
        // An item whose label is not in the map, such as a separator, keeps its state.
        if (mapped == commands.end()) continue;
        const CCAMCommand* command = FindCommand(mapped->second);
        if (!command) continue;
        bool enabled = true;
        // Each condition that holds must have its bit in the mask; bits of the other conditions
        // are ignored. With no job and a polygon model, conditions 0 and 3 hold, so a mask of 9 (1
        // + 8) enables the item and a mask of 1 does not.
        for (int bit = 0; bit < 5; ++bit)
            if (conditions[bit]) enabled = enabled && (command->GetAvailability() & (1 << bit)) != 0;
        item->Enable(enabled);
    }
}

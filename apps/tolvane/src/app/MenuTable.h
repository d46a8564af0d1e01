#pragma once
/// The main window's menu bar as a table (`GetMenuTable`), its build into a
/// menu bar and the enabling of its command items from the document. The
/// main window keeps the bar, the labels' commands and the recent files;
/// these functions hold no state between calls.
///
/// Thread rules: user-interface thread.

#include <wx/string.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

class CTolvaneDoc;
class wxMenu;
class wxMenuBar;

/// Menu and event ids of the main frame.
namespace frame_ids {
constexpr int kViewAbove = 11005;
constexpr int kFit = 11006;
constexpr int kFrame = 11010; ///< the frame's window id, redraws and posted commands
constexpr int kToggleZeroMarker = 11012;
constexpr int kFirstPreset = 11013;
constexpr int kLastPreset = 11019;
constexpr int kGettingStarted = 11020;
constexpr int kSaveShortcut = 11021;
constexpr int kFirstRecent = 15011;
constexpr int kLastRecent = 15020;
constexpr int kFirstCommand = 16004;
constexpr int kLastCommand = 17004;
constexpr int kSidePanel = 10000;
} // namespace frame_ids

/// One row of the menu table: a command item (`command` set), an item with
/// a fixed id, a separator (no label) or the start and end of a submenu.
struct MenuEntry
{
    const char* menu;
    const char* label;
    const char* command;
    int fixedId;
};

/// The menu bar's table, in order; `label` null is a separator.
const std::vector<MenuEntry>& GetMenuTable();

/// A copy of `text` without any '&'.
wxString StripMnemonics(const wxString& text);

/// The command each command item stands for, by its translated label
/// without '&'.
using MenuCommands = std::map<wxString, std::string>;

/// A new menu bar built from the table, every text translated and each
/// menu's title followed by three blanks: an item for each command that is
/// registered and enabled (ids from `frame_ids::kFirstCommand` + 1 up, in
/// table order; the others get no item), the fixed-id items, separators,
/// the "Cap Holes" submenu, and at its place the menu `recentFiles` gives
/// as "Recent Files" (left out when it gives null). `commands` is emptied
/// and then holds every command item. The caller owns the bar.
wxMenuBar* BuildMenuBar(MenuCommands& commands, const std::function<wxMenu*()>& recentFiles);

/// Enables each command item of `bar` (the "Recent Files" submenu's items
/// aside) from its command's availability mask, for the job type and the
/// kind of geometry `doc` holds.
void EnableMenuCommands(wxMenuBar* bar, const MenuCommands& commands, const CTolvaneDoc& doc);

#pragma once
/// The machining-region dialog: the user picks the next shape to draw as a
/// machining region or a keep-out region, sees the regions so far, deletes
/// one through its row's pop-up menu, clears all or finishes. The dialog
/// changes no data: a shape button ends the modal loop with the shape's code
/// (`RegionCode`), and a deletion reaches the owner as an `EVT_DELETE_REGION`
/// event posted to the dialog, carrying the list row in its integer field.
/// The owner fills `m_listRegions` and binds the "Clear All" button and the
/// delete event itself.
///
/// Thread rules: user-interface thread only; modal.

#include <wx/dialog.h>

class wxBitmapButton;
class wxButton;
class wxListBox;
class wxMenu;

/// The deletion of a region row; window id 0, the row in the integer field.
wxDECLARE_EVENT(EVT_DELETE_REGION, wxCommandEvent);

/// The codes with which the dialog's modal loop ends. A keep-out shape's
/// code is its machining-region shape's code plus 5.
enum RegionCode
{
    kRegionDone = 0,
    kRegionRectCenter = 1,
    kRegionRectCorners = 2,
    kRegionCircle = 3,
    kRegionPolygon = 4,
    kRegionExcludeRectCenter = 6,
    kRegionExcludeRectCorners = 7,
    kRegionExcludeCircle = 8,
    kRegionExcludePolygon = 9,
    kRegionClearAll = 11
};

class dlgSelectRegionType : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgSelectRegionType);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 10151;
    static constexpr int ID_RECT_CENTER = 10152;
    static constexpr int ID_RECT_CORNERS = 10153;
    static constexpr int ID_CIRCLE = 10154;
    static constexpr int ID_POLYGON = 10155;
    static constexpr int ID_EXCLUDE_RECT_CENTER = 10000;
    static constexpr int ID_EXCLUDE_RECT_CORNERS = 10001;
    static constexpr int ID_EXCLUDE_CIRCLE = 10002;
    static constexpr int ID_EXCLUDE_POLYGON = 10003;
    static constexpr int ID_REGION_LIST = 10004;
    static constexpr int ID_CLEAR_ALL = 10163;
    static constexpr int ID_DONE = 10164;
    /// The "Delete" item of a row's pop-up menu.
    static constexpr int ID_MENU_DELETE = 10000;

    /// No window (creation by class name).
    dlgSelectRegionType();
    /// Builds the window and its controls, centred on `parent`.
    dlgSelectRegionType(wxWindow* parent, wxWindowID id = ID_DIALOG,
                        const wxString& caption = _("Select Region Type"),
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(267, 185),
                        long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    ~dlgSelectRegionType() override;

    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG,
                const wxString& caption = _("Select Region Type"), const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(267, 185),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    void CreateControls();

    /// A right button press in the list: over a row, pops up that row's
    /// menu ("Delete"), whose choice posts `EVT_DELETE_REGION` with the row;
    /// below the rows nothing is shown. The event is passed on either way.
    void OnListRightDown(wxMouseEvent& event);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString& name);

    /// The regions so far, one row each; filled by the owner.
    wxListBox* m_listRegions = nullptr;
    /// "Clear All"; the owner binds its action to the button.
    wxButton* m_btnClearAll = nullptr;

protected:
    /// Shows `menu` at `position` (dialog coordinates) and returns when it
    /// closes; a menu choice is handled by the menu's own handler.
    virtual void PopupRowMenu(wxMenu& menu, const wxPoint& position);

private:
    void Init();
    void EndWith(int code);
    void OnClose(wxCloseEvent& event);
    void OnShapeButton(wxCommandEvent& event);
    void OnListSelected(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

    wxBitmapButton* m_btnRectCenter = nullptr;
    wxBitmapButton* m_btnRectCorners = nullptr;
    wxBitmapButton* m_btnCircle = nullptr;
    wxBitmapButton* m_btnPolygon = nullptr;
    wxBitmapButton* m_btnExcludeRectCenter = nullptr;
    wxBitmapButton* m_btnExcludeRectCorners = nullptr;
    wxBitmapButton* m_btnExcludeCircle = nullptr;
    wxBitmapButton* m_btnExcludePolygon = nullptr;
};

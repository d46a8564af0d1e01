#pragma once
/// `LeftPane`: the side panel at the left of the main window. It loads a
/// part, opens the Setup and Help menus, shows the job's set-up values as
/// rows of a caption and a link (a click on the link runs the command that
/// edits that value) and lists the job's operations with check marks, drag
/// reordering and the calculate and clear buttons.
///
/// The panel keeps no value of the document: `UpdateFromDoc` and
/// `UpdateToolpathList` rewrite everything from it. Commands run by name
/// through the controller, at once; the controller decides whether they
/// run and reports their failures.
///
/// Ownership: every control is a child window of the panel; the main window
/// owns the panel. Thread rules: user-interface thread only.

#include <wx/scrolwin.h>

#include <memory>

class CJob;
class CTolvaneDoc;
class wxBoxSizer;
class wxButton;
class wxGridSizer;
class wxHyperlinkCtrl;
class wxHyperlinkEvent;
class wxListCtrl;
class wxListEvent;
class wxStaticText;

/// Window ids of the panel's controls.
namespace leftpane_ids {
constexpr int kLoad = 10001;
constexpr int kSetup = 10002;
constexpr int kHelp = 10003;
constexpr int kArea = 10004;
constexpr int kRotateScale = 10005;
constexpr int kMaterial = 10006;
constexpr int kStock = 10007;
constexpr int kProgramZero = 10008;
constexpr int kMaxDepth = 10009;
constexpr int kJobType = 10010;
constexpr int kTolerance = 10011;
constexpr int kMargin = 10012;
constexpr int kRegions = 10013;
constexpr int kSupports = 10014;
constexpr int kCalculate = 10016;
constexpr int kClearAll = 10017;
constexpr int kToolpathList = 10018;
/// The first and second entries of the panel's popup menus.
constexpr int kFirstMenuEntry = 10000;
constexpr int kSecondMenuEntry = 10001;
} // namespace leftpane_ids

/// Binds a click on `link` to running the command `command` (a string
/// literal: kept, not copied) through the controller with no arguments; the
/// click never reaches the toolkit's own web-address action.
void BindLink(wxHyperlinkCtrl* link, const char* command);

/// The row before which a row dragged from `draggedRow` lands when released
/// at `point` (the list's client pixels); -1 when no row is there.
int GetDropIndex(wxListCtrl* list, const wxPoint& point, int draggedRow);

class LeftPane : public wxScrolledWindow
{
public:
    /// Two-step creation: no window until `Create`.
    LeftPane();
    /// Creates the panel and its controls, binds every handler and sets up
    /// vertical scrolling. `caption` is not used.
    LeftPane(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos, const wxSize& size,
             long style);
    ~LeftPane() override;

    /// Creates the window and its controls (without handlers); true.
    bool Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style);

    /// Rewrites every value link, and shows or hides the rows that depend on
    /// the geometry and the job, from `doc` (nothing for null).
    void UpdateFromDoc(CTolvaneDoc* doc);
    /// Rebuilds the toolpath list and its buttons from `doc` (an empty list
    /// for null); a drag under way is abandoned.
    void UpdateToolpathList(CTolvaneDoc* doc);
    /// Lets the toolpath list take check marks, drags and double clicks, or
    /// (false) shows it greyed and takes none: a command holds the document.
    void EnableToolpathEdits(bool enable);
    /// The program-zero link's text for `job`'s zero modes.
    static std::string UpdateProgramZeroText(std::shared_ptr<CJob> job);
    /// Moves the operation of `draggedRow` to the place of `dropRow` within
    /// its setup, in the controller's document, and rebuilds the list when
    /// the place lies inside that setup; nothing while a command or a worker
    /// holds the document (`CTolvane::IsDocumentHeld`).
    void MoveToolpath(int draggedRow, int dropRow);

    /// The controls, for the main window and tests; null before `Create`.
    wxListCtrl* GetToolpathList() const { return m_toolpathList; }
    wxButton* GetCalculateButton() const { return m_calculateButton; }
    wxButton* GetClearAllButton() const { return m_clearAllButton; }
    int GetDragIndex() const { return m_dragIndex; }
    /// The height of one row of values in pixels: the panel's scroll step.
    int RowHeight() const;

    // Handlers, public so that tests can drive them without a window
    // manager.
    void onLoadButton(wxCommandEvent& event);
    void onSetupButton(wxCommandEvent& event);
    void onHelpButton(wxCommandEvent& event);
    void onScaleRotate(wxHyperlinkEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnToolpathActivated(wxListEvent& event);
    void OnToolpathChecked(wxListEvent& event);
    void OnListCtrlRight(wxListEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnDragMotion(wxMouseEvent& event);
    void OnDragEnd(wxMouseEvent& event);
    void OnCalculateToolpaths(wxCommandEvent& event);
    void OnClearAllToolpaths(wxCommandEvent& event);

private:
    void Init();
    void CreateControls();
    void Bindings();
    void SetupScrolling();
    /// The window of the list that receives its mouse events.
    wxWindow* ListMouseWindow() const;
    void EndDrag();

    wxBoxSizer* m_mainSizer;
    wxButton* m_loadButton;
    wxButton* m_setupButton;
    wxButton* m_helpButton;
    wxGridSizer* m_partSetupSizer;
    wxHyperlinkCtrl* m_rotateScaleLink;
    wxHyperlinkCtrl* m_materialLink;
    wxHyperlinkCtrl* m_stockLink;
    wxHyperlinkCtrl* m_programZeroLink;
    wxHyperlinkCtrl* m_maxDepthLink;
    wxHyperlinkCtrl* m_regionsLink;
    wxStaticText* m_supportsLabel;
    wxHyperlinkCtrl* m_supportsLink;
    wxGridSizer* m_jobSetupSizer;
    wxStaticText* m_jobTypeLabel;
    wxHyperlinkCtrl* m_jobTypeLink;
    wxHyperlinkCtrl* m_toleranceLink;
    wxStaticText* m_areaLabel;
    wxHyperlinkCtrl* m_areaLink;
    wxStaticText* m_marginLabel;
    wxHyperlinkCtrl* m_marginLink;
    wxListCtrl* m_toolpathList;
    wxButton* m_calculateButton;
    wxButton* m_clearAllButton;
    int m_dragIndex;
    int m_dragCursor;

    wxDECLARE_DYNAMIC_CLASS(LeftPane);
    wxDECLARE_EVENT_TABLE();
};

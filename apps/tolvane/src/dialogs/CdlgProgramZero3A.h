#pragma once
/// The program zero dialog: Z at the top, middle or bottom of the stock by
/// three picture buttons, X and Y at one of nine places of the stock's top
/// face by clicking a marker on a picture of the block, any coordinate typed,
/// or all three at the model's origin. It changes nothing itself; its caller
/// reads `GetPosition` (millimetres) and `GetChoices` after OK.
///
/// The per-axis choices use the job's program-zero mode codes: 0 minimum of
/// the stock box, 1 maximum, 2 middle, 3 custom (the typed coordinate).
///
/// The grid's geometry and the choice rules are plain functions below,
/// usable without a window.
///
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"
#include "tl/geometry/Point.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class CJob;
class wxBitmapButton;
class wxBoxSizer;
class wxDC;
class wxPanel;
class wxTextCtrl;

/// One marker of the XY picture: the pixel position in the grid panel's
/// client area of the marker's top-left corner, and whether it is the
/// chosen place.
struct GridPoint
{
    int x = 0;
    int y = 0;
    bool marked = false;
};

/// One of the nine places of the stock's top face: the marker's offset from
/// the stock picture's top-left corner (pixels) and the X and Y choices it
/// stands for.
struct ProgramZeroPlace
{
    int dx;
    int dy;
    int xChoice;
    int yChoice;
};

/// The nine places in grid order: far row (left, middle, right), middle
/// row, near row.
const std::array<ProgramZeroPlace, 9>& ProgramZeroPlaces();

/// The grid points for a panel of `panelWidth` x `panelHeight` pixels with
/// the stock picture of `pictureWidth` x `pictureHeight` centred in it
/// (integer halves), all unmarked.
std::vector<GridPoint> MakeProgramZeroGrid(int panelWidth, int panelHeight, int pictureWidth,
                                           int pictureHeight);

/// The index of the first point lying closer than 25 pixels to (`mx`, `my`)
/// (so the lower index wins where two overlap), or -1.
int PickProgramZeroPoint(const std::vector<GridPoint>& points, int mx, int my);

/// The place whose choices are (`xChoice`, `yChoice`), or -1 (always -1
/// when either is custom).
int ProgramZeroPlaceFor(int xChoice, int yChoice);

/// The coordinate a choice gives on one axis: `min` for 0, `max` for 1, the
/// middle (in `min`'s unit) for 2; `current` for custom (3) or any other
/// code.
Dimension ProgramZeroCoordinate(int choice, const Dimension& min, const Dimension& max,
                                const Dimension& current);

class CdlgProgramZero3A : public wxDialog
{
public:
    CdlgProgramZero3A();
    CdlgProgramZero3A(wxWindow* parent, wxWindowID id = 10088, const wxString& caption = _("Program Zero"),
                      const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                      long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    bool Create(wxWindow* parent, wxWindowID id = 10088, const wxString& caption = _("Program Zero"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);

    /// The stock box's corners in `units` (1 millimetres, 0 inches); the
    /// dialog shows lengths in millimetres when `displayInMM`. Program zero
    /// starts at the stock's near left top corner. The fields are not
    /// written here.
    void SetPositions(const Point& stockMin, const Point& stockMax, int units, bool displayInMM);
    /// Shows the job's program zero (millimetres) and modes, runs the dialog
    /// modally and returns wxID_OK or wxID_CANCEL. The job is only read.
    int LoadFromJob(const std::shared_ptr<CJob>& job);
    /// The edited point in millimetres.
    Point GetPosition() const;
    void GetChoices(int& x, int& y, int& z) const;

    /// Draws the stock picture centred and the nine markers on `dc`, for a
    /// client area of `client` pixels (the grid panel's paint handler).
    void DrawGrid(wxDC& dc, const wxSize& client);

    const std::vector<GridPoint>& GetGridPoints() const { return gridPoints; }
    /// The Z choice whose button shows the blue background, 3 for none.
    int GetHighlightedZ() const { return highlightedZ; }

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void Init();
    void CreateControls();
    void LoadPictures();
    /// Unmarks every point and marks `index` (none for -1).
    void MarkPoint(int index);
    void RefreshGrid();
    void ClearZButtons();
    /// The blue background on the button of Z choice `choice` (none for 3).
    void HighlightZButton(int choice);
    void ShowZPictures();
    /// A coordinate field's width in pixels, at least `dip` scaled.
    int FieldWidth(int dip) const;
    void SetZ(int choice);

    void OnInitDialog(wxInitDialogEvent& event);
    void OnTop(wxCommandEvent& event);
    void OnMiddle(wxCommandEvent& event);
    void OnBottom(wxCommandEvent& event);
    void OnFieldUpdateUI(wxUpdateUIEvent& event);
    void OnGeometryZero(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnPaintGrid(wxPaintEvent& event);
    void OnGridClick(wxMouseEvent& event);
    void OnXYKey(wxKeyEvent& event);
    void OnZKey(wxKeyEvent& event);

    wxBitmapButton* topButton = nullptr;
    wxBitmapButton* middleButton = nullptr;
    wxBitmapButton* bottomButton = nullptr;
    wxTextCtrl* zField = nullptr;
    wxBoxSizer* gridColumn = nullptr;
    wxPanel* gridPanel = nullptr;
    wxTextCtrl* xField = nullptr;
    wxTextCtrl* yField = nullptr;

public:
    Dimension zeroX;
    Dimension zeroY;
    Dimension zeroZ;
    std::vector<GridPoint> gridPoints;
    wxImage stockPicture;
    wxImage unmarkedMarker;
    wxImage markedMarker;
    int displayMM = 1;
    Dimension stockMaxX;
    Dimension stockMaxY;
    Dimension stockMaxZ;
    Dimension stockMinX;
    Dimension stockMinY;
    Dimension stockMinZ;
    int xChoice = 3;
    int yChoice = 3;
    int zChoice = 3;
    bool picturesLoaded = false;

private:
    /// The Z buttons' pictures (top, middle, bottom): as drawn, and on the
    /// chosen button's blue background.
    std::array<std::pair<wxBitmap, wxBitmap>, 3> zPictures;
    int highlightedZ = 3;

    wxDECLARE_DYNAMIC_CLASS(CdlgProgramZero3A);
    wxDECLARE_EVENT_TABLE();
};

#pragma once
/// `dlgRotateGeometry`: asks how to turn the part before machining, either
/// by picking the side of the part that is to face the tool (five picture
/// buttons, each ending the dialog with OK at once) or by typing three angles
/// in degrees. The caller reads the angles after `wxID_OK` and turns the part
/// about Z first, then X, then Y, each only when its angle is not zero.
///
/// The angles of each side are a plain table (`SideToMachineAngles`), needing
/// no window.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

#include <optional>

class wxBitmapButton;

/// The three angles, degrees, in the rotation sense of the geometry's own
/// rotations: +90 about X takes a point (x, y, z) relative to the centre to
/// (x, z, -y), +90 about Y takes it to (-z, y, x).
struct RotationAngles
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

/// The angles that bring side `side` of the part to face +Z (0 top, 1 bottom,
/// 2 front, 3 back, 4 left, 5 right): all zero for the top, nothing for a
/// number outside 0..5.
std::optional<RotationAngles> SideToMachineAngles(int side);

class dlgRotateGeometry : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgRotateGeometry);

public:
    enum
    {
        ID_DIALOG = 10169,
        ID_ANGLE_X = 10170,
        ID_ANGLE_Y = 10171,
        ID_ANGLE_Z = 10172,
        ID_BOTTOM = 10173,
        ID_FRONT = 10174,
        ID_BACK = 10175,
        ID_LEFT = 10176,
        ID_RIGHT = 10177,
    };

    /// No window; `Create` makes it.
    dlgRotateGeometry();
    /// `size` is in device-independent pixels and gives way to the layout.
    dlgRotateGeometry(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style);
    ~dlgRotateGeometry() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    void OnBottom(wxCommandEvent& event);
    void OnFront(wxCommandEvent& event);
    void OnBack(wxCommandEvent& event);
    void OnLeft(wxCommandEvent& event);
    void OnRight(wxCommandEvent& event);

    wxBitmapButton* m_bottom;
    wxBitmapButton* m_front;
    wxBitmapButton* m_back;
    wxBitmapButton* m_left;
    wxBitmapButton* m_right;
    /// The caller turns the part about the centre of the stock's box while
    /// this is true; the dialog never changes it.
    bool m_aboutStockCentre;
    /// Degrees; the results, read after `wxID_OK`.
    double m_angleX;
    double m_angleY;
    double m_angleZ;

private:
    void Init();
    /// Takes the angles of side `side`, dropping what was typed, and ends
    /// the dialog with OK.
    void PickSide(int side);

    wxDECLARE_EVENT_TABLE();
};

#pragma once
/// The read-only "Geometry Properties" dialog: the loaded part's minimum and
/// maximum corners and its size along X, Y and Z in the display unit, and
/// the triangle count of a polygon-mesh model.
///
/// Units: the geometry's coordinates are millimetres; `units` is the unit
/// code of `Dimension` (0 inches, 1 millimetres).
/// Thread rules: GUI thread only.

#include "tl/geometry/Point.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <wx/dialog.h>

class CGeometry;

/// The nine value texts in label order: minimum X, Y, Z, maximum X, Y, Z,
/// then the sizes (maximum minus minimum of the converted corners). Two
/// decimals and " mm" when `units` is 1, else the corners divided by 25.4
/// with three decimals and " in"; never a negative zero.
std::array<std::wstring, 9> GeomPropValueTexts(Point min, Point max, int units);
/// "{count} Triangles" (translated) for a polygon-mesh model, empty for any
/// other geometry (no count).
std::wstring GeomPropTriangleText(std::optional<std::uint32_t> count);

class CdlgGeomProp : public wxDialog
{
public:
    /// Builds, fills and centres the dialog over `parent`. `geometry` is
    /// borrowed for the constructor only. Throws tl::Exception for a null
    /// geometry (no window is created then). OK ends the modal loop with 1.
    CdlgGeomProp(wxWindow* parent, CGeometry* geometry, int units);
    ~CdlgGeomProp() override;

private:
    void OnOK(wxCommandEvent& event);
    wxSizer* CreateLayout();
    /// The dialog's own control `id`; throws tl::Exception when missing.
    wxWindow* FindControl(int id);

    wxDECLARE_EVENT_TABLE();
};

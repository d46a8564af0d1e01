#pragma once
/// The "Scale" dialog: one factor per axis for the loaded part, with a
/// "Uniform" box that keeps the three equal. Factors have no unit. OK ends
/// the modal loop with 1 only when every factor is a number greater than
/// zero that keeps the scaled part within the range of the model's stored
/// (single-precision) coordinates; otherwise it reports why and stays open.
///
/// Thread rules: GUI thread only.

#include "tl/geometry/Point.h"

#include <optional>
#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

/// The factor with at most four decimals and no trailing zeros, '.' as the
/// decimal mark whatever the locale (1 shows as "1", 0.5 as "0.5").
std::wstring FormatScaleFactor(double factor);
/// The factor when the whole text (blanks around allowed) is one number,
/// '.' or ',' as the decimal mark; nothing otherwise.
std::optional<double> ParseScaleFactor(const std::wstring& text);
/// The refusal of a factor text that does not read; it quotes the text's
/// first 80 characters.
std::wstring UnreadableScaleFactorMessage(const std::wstring& text);

/// Why a set of factors is refused: the axis (0 X, 1 Y, 2 Z) and the message.
struct ScaleRefusal
{
    int axis;
    std::wstring message;
};
/// The first factor, in X, Y, Z order, that is not greater than zero, or
/// that carries a corner of the box `min`..`max` (millimetres) beyond the
/// largest single-precision coordinate; nothing when all three are fit.
std::optional<ScaleRefusal> CheckScaleFactors(const double (&factors)[3], const Point& min, const Point& max);

class CdlgScale : public wxDialog
{
public:
    /// Builds the dialog over `parent` with the factors 1, 1, 1 in uniform
    /// mode (only X enabled).
    explicit CdlgScale(wxWindow* parent);
    ~CdlgScale() override;

    /// The part's corners in millimetres, against which OK checks that the
    /// scaled part stays representable. Without a call the corners are the
    /// origin, and only the sign and finiteness of the factors are checked.
    void SetModelCorners(const Point& min, const Point& max);

    /// What OK does short of ending the loop: reads the fields into the
    /// factors and checks them, reporting the first fault through
    /// `GuiPlatform::Error` with the field focused. True when OK may end.
    bool AcceptValues();

    // Read by the caller after ShowModal returned 1; written into the fields
    // each time the dialog is shown.
    double scaleX;
    double scaleY;
    double scaleZ;
    bool uniform;
    /// False while the dialog writes its own fields, so the copies it makes
    /// do not start further copies.
    bool textSyncEnabled;

private:
    wxSizer* CreateLayout();
    wxTextCtrl* Field(int axis);
    void OnOK(wxCommandEvent& event);
    void OnUniform(wxCommandEvent& event);
    void OnTextX(wxCommandEvent& event);
    void OnTextY(wxCommandEvent& event);
    void OnTextZ(wxCommandEvent& event);
    /// Copies the text of field `from` into the fields `first`, then `second`.
    void CopyText(int from, int first, int second);

    Point m_min;
    Point m_max;

    wxDECLARE_EVENT_TABLE();
};

#pragma once
/// `CdlgSmoothBitmap`: the modal dialog in which the user picks the
/// smoothness level of the relief smoothing, on a slider from 1 to 100 with
/// the chosen number beside it. The caller sets `level`, runs `ShowModal`
/// and reads `level` back after wxID_OK (Cancel leaves it untouched).
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

class wxSlider;
class wxStaticText;
class wxUpdateUIEvent;

class CdlgSmoothBitmap : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgSmoothBitmap);

public:
    static constexpr int kSliderId = 10000;

    /// No window; `Create` makes it.
    CdlgSmoothBitmap();
    /// `size` in device-independent pixels.
    CdlgSmoothBitmap(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                     const wxSize& size, long style);
    ~CdlgSmoothBitmap() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// The smoothness level; moved into the slider when the dialog is
    /// initialised and back after OK.
    int level = 50;

private:
    void Init();
    /// Shows the slider's position in the value label when it changed.
    void OnUpdateLevelText(wxUpdateUIEvent& event);

    wxSlider* m_slider;
    wxStaticText* m_value;

    wxDECLARE_EVENT_TABLE();
};

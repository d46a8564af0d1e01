#pragma once
/// `CdlgSupportDimensions`: the modal dialog of the support-placing command
/// that sets the size of the support struts (height and width of their
/// section) and the height of their axis: at the top, the middle or the
/// bottom of the part, or typed in ("Other"). The choice of position is
/// remembered in the preference "SupportAlignment". Built in code.
///
/// The rules (the position for a choice, the stored choice) are plain
/// functions below, usable without a window.
///
/// Units: lengths carry their own unit; results take the unit of the left
/// operand of their arithmetic (the top or the bottom of the part).
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/dialog.h>

class Preferences;
class wxRadioButton;
class wxTextCtrl;
class wxUpdateUIEvent;

/// The alignment choices: the strut's upper edge at the top of the part, its
/// axis half-way up, its lower edge at the bottom, or a typed height.
enum SupportAlignment
{
    kSupportAtTop = 0,
    kSupportAtMiddle = 1,
    kSupportAtBottom = 2,
    kSupportAtOther = 3,
};

/// The height of the strut's axis for `alignment` (clamped to 0..3) from the
/// strut `height` and the part's `top` and `bottom`; `other` is returned as
/// it is for "Other". The top and bottom choices move the strut 1e-8 inch
/// into the part so that it touches it.
Dimension SupportPositionFor(int alignment, const Dimension& height, const Dimension& top,
                             const Dimension& bottom, const Dimension& other);
/// `alignment` limited to 0..3.
int ClampSupportAlignment(int alignment);
/// The stored choice: "SupportAlignment" is created with 1 (middle) when
/// missing, then read and clamped.
int ReadSupportAlignment(Preferences& prefs);

class CdlgSupportDimensions : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CdlgSupportDimensions);

public:
    enum
    {
        ID_DIALOG = 10018,
        ID_HEIGHT = 10019,
        ID_WIDTH = 10020,
        ID_POSITION = 10133,
        ID_TOP = 10136,
        ID_MIDDLE = 10137,
        ID_BOTTOM = 10138,
        ID_OTHER = 10139,
    };

    /// No window; for creation by class name.
    CdlgSupportDimensions();
    /// `parent` may be null; `size` is in device-independent pixels and gives
    /// way to the size the layout needs.
    CdlgSupportDimensions(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style);
    ~CdlgSupportDimensions() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Shows the dialog with the given values and the remembered choice of
    /// position and runs it modally. On `wxID_OK` writes the three lengths
    /// back (the position computed for the chosen alignment) and remembers
    /// the choice; on `wxID_CANCEL` changes nothing. `top` and `bottom` are
    /// the part's highest and lowest Z.
    int Run(Dimension& width, Dimension& height, Dimension& position, const Dimension& top,
            const Dimension& bottom);

    Dimension GetSupportHeight() const { return m_height; }
    void SetSupportHeight(const Dimension& height) { m_height = height; }
    Dimension GetSupportWidth() const { return m_width; }
    void SetSupportWidth(const Dimension& width) { m_width = width; }
    void SetVerticalPosition(const Dimension& position) { m_position = position; }
    int GetAlignment() const { return m_alignment; }

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

private:
    void OnAlignment(wxCommandEvent& event);
    void OnOther(wxCommandEvent& event);
    void OnUpdatePosition(wxUpdateUIEvent& event);
    void OnText(wxCommandEvent& event);
    void SelectAlignment(int alignment);

    wxRadioButton* m_top = nullptr;
    wxRadioButton* m_middle = nullptr;
    wxRadioButton* m_bottom = nullptr;
    wxRadioButton* m_other = nullptr;
    wxTextCtrl* m_positionField = nullptr;
    Dimension m_height;
    Dimension m_width;
    Dimension m_position;
    Dimension m_geometryTop;
    Dimension m_geometryBottom;
    int m_alignment = kSupportAtMiddle;

    wxDECLARE_EVENT_TABLE();
};

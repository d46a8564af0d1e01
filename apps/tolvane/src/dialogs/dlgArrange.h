#pragma once
/// The tool window beside the 3-D view while objects are arranged: it flips
/// the selected objects, aligns them to the bottom or top of the stock, and
/// ends arranging. It holds no geometry: every action goes at once to the
/// `dlgArrangeTarget` that the arrange command implements. The face and the
/// offset last used for "Align" are kept for the rest of the program run.
/// "Align" refuses an offset whose text holds no number ("Offset Distance
/// must be a number", through `GuiPlatform::Error`) and then moves and
/// keeps nothing.
///
/// Units: the offset is kept in millimetres and shown in the display unit.
/// Thread rules: GUI thread only; the target's work is done before a
/// handler returns.

#include <wx/dialog.h>

class wxChoice;
class wxStaticBox;
class wxStaticText;
class wxTextCtrl;

/// What the arrange dialog acts on; implemented by the arrange command,
/// which owns it.
class dlgArrangeTarget
{
public:
    virtual ~dlgArrangeTarget() = default;
    /// Turns the selected objects 180 degrees about X; nothing without a
    /// selection.
    virtual void Flip() = 0;
    /// Moves the selected objects in Z so that their lowest point lies
    /// `offset` millimetres above the stock's bottom (`toStockBottom`), or
    /// their highest point `offset` below the stock's top.
    virtual void AlignZ(bool toStockBottom, double offset) = 0;
    /// Ends arranging, keeps the result and destroys the dialog.
    virtual void Finish() = 0;
};

/// The "Align" settings kept between dialogs of one program run: the face
/// (0 "Stock Bottom", 1 "Stock Top") and the offset in millimetres.
struct ArrangeAlignSettings
{
    int alignTo = 0;
    double offsetMM = 0.0;
};
/// The settings kept now (0 and 0.0 at program start).
ArrangeAlignSettings GetArrangeAlignSettings();
/// Replaces the kept settings (tests start from a known state with it).
void SetArrangeAlignSettings(const ArrangeAlignSettings& settings);

class dlgArrange : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(dlgArrange);

public:
    /// No window; `Create` makes it.
    dlgArrange();
    dlgArrange(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
               const wxSize& size, long style);
    ~dlgArrange() override;

    /// Builds the window and shows the kept face and offset, the offset in
    /// the display unit of the preference "DisplayMM".
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Enables both groups, and every control in them, when `count` > 0;
    /// disables them otherwise. "Done" stays enabled.
    void SetSelectedCount(int count);

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// Not owned; null until the command sets it. Without a target the
    /// actions do nothing.
    dlgArrangeTarget* target = nullptr;

private:
    void Init();
    void OnClose(wxCloseEvent& event);
    void OnFlip(wxCommandEvent& event);
    void OnAlign(wxCommandEvent& event);
    void OnDone(wxCommandEvent& event);

    wxStaticBox* m_transformBox;
    wxStaticBox* m_alignBox;
    wxChoice* m_alignTo;
    wxTextCtrl* m_offset;
    wxStaticText* m_offsetUnit;
    bool m_displayMM = true;

    wxDECLARE_EVENT_TABLE();
};

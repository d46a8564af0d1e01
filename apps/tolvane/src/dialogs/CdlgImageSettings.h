#pragma once
/// The dialog in which the user decides how a bitmap becomes a relief: its
/// size along X, Y and Z, its pixel density, whether the relief gets pixel
/// counts of its own ("Allow Resize"), and whether black is low or high.
/// The caller sets every value member (`ImageSettingsRules`), calls
/// `ShowModal` and on wxID_OK reads them back.
///
/// Units: sizes in millimetres, shown in the display unit (`displayMM`).
/// Thread rules: GUI thread only.

#include "dialogs/ImageSettingsRules.h"

#include <wx/dialog.h>

class wxCheckBox;
class wxRadioButton;
class wxSizer;
class wxStaticText;
class wxTextCtrl;
class wxUpdateUIEvent;

class CdlgImageSettings : public wxDialog, public ImageSettingsRules
{
    wxDECLARE_DYNAMIC_CLASS(CdlgImageSettings);

public:
    /// No window; `Create` makes it.
    CdlgImageSettings();
    CdlgImageSettings(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                      const wxSize& size, long style);
    ~CdlgImageSettings() override;

    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                const wxSize& size, long style);
    void CreateControls();

    /// Fills the controls from the members and runs the dialog. An image
    /// without pixels is refused with a message and wxID_CANCEL, unshown.
    int ShowModal() override;

    /// What OK does short of ending the loop: refuses a field whose text
    /// holds no number ("X Size must be a number", the density by its label
    /// in the display unit), reads the fields, checks them (messages and the
    /// high-density question included). True when OK may end the dialog.
    bool AcceptValues();

    static wxBitmap GetBitmapResource(const wxString& name);
    static wxIcon GetIconResource(const wxString& name);
    static bool ShowToolTips() { return true; }

    /// Set while the dialog writes its own fields.
    bool updating = false;

private:
    void Init();
    void ReadFields();
    bool ResizeTicked() const;
    void ShowDensity();
    void OnXSizeChanged(wxCommandEvent& event);
    void OnYSizeChanged(wxCommandEvent& event);
    void OnPixelsChanged(wxCommandEvent& event);
    void OnPixelsUpdateUI(wxUpdateUIEvent& event);
    void OnOK(wxCommandEvent& event);

    wxSizer* m_sizeGroup;
    wxTextCtrl* m_xSize;
    wxTextCtrl* m_ySize;
    wxTextCtrl* m_zSize;
    wxStaticText* m_densityLabel;
    wxTextCtrl* m_density;
    wxStaticText* m_unitsLabel;
    wxCheckBox* m_allowResize;
    wxRadioButton* m_blackLow;
    wxRadioButton* m_blackHigh;

    wxDECLARE_EVENT_TABLE();
};

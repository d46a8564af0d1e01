#pragma once
/// `CdlgPrefs`: the modal "Preferences" dialog. It edits whether geometry
/// edges are found, whether lines are drawn thick, whether the program-zero
/// marker is drawn full size and the units of the user interface, and
/// offers a button that forgets every "Don't ask again" answer at once.
/// OK applies the settings and ends the modal loop with 1; Cancel applies
/// nothing (the reset, once pressed, stays done).
///
/// What the dialog reads and writes is the plain struct `PrefsSettings`,
/// read and applied by functions that need no window.
///
/// Thread rules: user-interface thread only.

#include <wx/dialog.h>

class Preferences;
class wxSizer;

/// The four settings the dialog edits.
struct PrefsSettings
{
    bool showGeometryEdges = true;
    bool showThickLines = true;
    bool showFullProgramZero = true;
    /// Lengths shown in millimetres (else inches).
    bool displayMM = false;
};

/// The settings as they stand: the edge finder's switch, the preferences
/// "DisplayThickLines" (true when missing), "ShowFullProgramZero" (true when
/// missing) and "DisplayMM" (false when missing).
PrefsSettings ReadPrefsSettings(const Preferences& prefs);
/// Stores "ShowFullProgramZero", "DisplayThickLines" and "DisplayMM" in
/// `prefs` and sets the view's program-zero marker and the edge finder's
/// switch (which is not stored: every start begins with it on).
void ApplyPrefsSettings(Preferences& prefs, const PrefsSettings& settings);

class CdlgPrefs : public wxDialog
{
public:
    /// Ids of the controls, fixed for the event table and for tests.
    enum
    {
        ID_UNITS_LABEL = 20007,
        ID_FULL_PROGRAM_ZERO = 20009,
        ID_UNITS = 20010,
        ID_RESET_DONT_ASK = 20011,
        ID_OK = 20012,
        ID_GEOMETRY_EDGES = 20013,
        ID_THICK_LINES = 20014,
    };

    /// Builds the dialog over `parent` (may be null) and fills it from the
    /// current settings.
    explicit CdlgPrefs(wxWindow* parent);
    ~CdlgPrefs() override;

    /// Builds the controls into a new vertical sizer and returns it; with
    /// `setSizer` it becomes the dialog's sizer, and with `fit` as well the
    /// dialog is sized to it.
    wxSizer* CreateControls(bool fit, bool setSizer);

    /// The settings as the dialog holds them (after OK: as applied).
    const PrefsSettings& GetSettings() const { return m_settings; }

    void OnOK(wxCommandEvent& event);
    void OnResetDontAsk(wxCommandEvent& event);

private:
    PrefsSettings m_settings;

    wxDECLARE_EVENT_TABLE();
};

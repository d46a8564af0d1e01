#include "gui/FilePrompt.h"

#include "app/Preferences.h"
#include "app/Tolvane.h"

#include <wx/filedlg.h>
#include <wx/intl.h>

wxString AskOpenFileName(const wxString& wildcard)
{
    Preferences* prefs = GetPreferences();
    std::wstring folder;
    prefs->GetString("LastOpenPath", folder);
    wxFileDialog dialog(nullptr, _("Select a file"), wxString(folder), wxEmptyString, wildcard, wxFD_OPEN,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return wxString();
    prefs->SetString("LastOpenPath", dialog.GetDirectory().ToStdWstring());
    return dialog.GetPath();
}

wxString AskSaveFileName(const wxString& wildcard, const wxString& folder, const wxString& name)
{
    wxFileDialog dialog(nullptr, _("Select a file"), folder, name, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK) return wxString();
    return dialog.GetPath();
}

Dimension GetRetractHeightPref()
{
    Dimension height = Dimension::FromInch(0.1);
    GetPreferences()->GetDimension("RetractHeight", height);
    return height;
}

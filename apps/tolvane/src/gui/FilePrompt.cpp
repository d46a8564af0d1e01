#include "gui/FilePrompt.h"

#include "controller/ControllerShell.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "platform/TranslatedText.h"

#include "tl/core/file_utils.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

wxString AskOpenFileName(const wxString& wildcard)
{
    Preferences* prefs = GetPreferences();
    std::wstring folder;
    prefs->GetString("LastOpenPath", folder);
    wxFileDialog dialog(GetFrontDialogKeptOnTop(), _("Select a file"), wxString(folder), wxEmptyString,
                        wildcard, wxFD_OPEN, wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK) return wxString();
    prefs->SetString("LastOpenPath", dialog.GetDirectory().ToStdWstring());
    return dialog.GetPath();
}

wxString AskSaveFileName(const wxString& wildcard, const wxString& folder, const wxString& name)
{
    wxFileDialog dialog(GetFrontDialogKeptOnTop(), _("Select a file"), folder, name, wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    if (dialog.ShowModal() != wxID_OK) return wxString();
    const wxString typed = dialog.GetPath();
    // A name typed without an extension gets the type the user chose, or
    // Open could not tell what the file is; an extension typed on purpose is
    // the command's to accept or refuse.
    const wxString path =
        wxFileName(typed).GetExt().empty()
            ? wxString(completeFileExtension(
                  typed.ToStdWstring(), SaveFilterExtension(wildcard, dialog.GetFilterIndex()).ToStdWstring(),
                  true))
            : typed;
    // The dialog asked about the name as typed; a completed name is asked
    // about here.
    if (path != typed && wxFileName::Exists(path)) {
        wxMessageDialog question(GetFrontDialogKeptOnTop(),
                                 path + wxString(tlGUI::Translate(" exists.  Overwrite?")),
                                 wxString(tlGUI::Translate("Warning")), wxOK | wxCANCEL | wxCENTRE);
        if (question.ShowModal() != wxID_OK) return wxString();
    }
    return path;
}

wxString SaveFilterExtension(const wxString& wildcard, int index)
{
    if (index < 0) return wxString();
    const wxArrayString parts = wxSplit(wildcard, '|', '\0');
    const size_t patterns = 2 * static_cast<size_t>(index) + 1;
    if (patterns >= parts.size()) return wxString();
    const wxString first = parts[patterns].BeforeFirst(';').Trim(false).Trim(true);
    // Only a plain "*.ext" names an extension; "*" or "*.*" name none.
    if (!first.StartsWith("*.")) return wxString();
    const wxString extension = first.Mid(2);
    if (extension.empty() || extension.find_first_of("*?.") != wxString::npos) return wxString();
    return extension;
}

Dimension GetRetractHeightPref()
{
    Dimension height = Dimension::FromInch(0.1);
    GetPreferences()->GetDimension("RetractHeight", height);
    return height;
}

#pragma once
/// The file-open prompt of the commands that open files, and the retract
/// height a new job takes from the preferences.
///
/// Thread rules: user-interface thread only.

#include "tl/core/dimension.h"

#include <wx/string.h>

/// Asks for a file to open, starting in the folder of the file last chosen
/// ("LastOpenPath"). `wildcard` is a file-dialog filter such as
/// "STL files (*.stl;*.STL)|*.stl;*.STL". Returns the chosen file's full
/// path and remembers its folder, or an empty text (nothing remembered) when
/// the user cancelled.
wxString AskOpenFileName(const wxString& wildcard);

/// Asks for a file to write: the save question of the program, titled
/// "Select a file", asking before it overwrites a file and making the
/// chosen folder the working folder. `folder` and `name` are where it
/// starts (may be empty). A name typed without the extension of the chosen
/// file type gets it (letter case ignored), and when the completed name is
/// an existing file the user is asked again (" exists.  Overwrite?").
/// Returns the chosen full path, or an empty text when the user cancelled.
wxString AskSaveFileName(const wxString& wildcard, const wxString& folder = wxString(),
                         const wxString& name = wxString());

/// The extension, without its dot, of file type `index` of a file-dialog
/// filter ("description|*.ext;*.EXT|..."): its first pattern's, when that is
/// a plain "*.ext". Empty for an index out of range or a pattern such as "*"
/// or "*.*".
wxString SaveFilterExtension(const wxString& wildcard, int index);

/// The "RetractHeight" preference in its stored unit, or 0.1 inch when it is
/// missing or not a length with a unit.
Dimension GetRetractHeightPref();

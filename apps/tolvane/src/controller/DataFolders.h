#pragma once
/// The folders the application works with, and the two ways embedded files
/// become real ones: the sample files written into the user's sample folder
/// and dialog images decoded from memory.
///
/// Every folder is returned as wide text ending in the platform's path
/// separator; none of these functions creates a folder (the controller
/// creates the user's data folder and its "machines" folder).
///
/// - program data: "docs" and "Posts", installed with the program. In a
///   build tree they lie beside the executable; an installed program finds
///   them under the install prefix's share/tolvane folder.
/// - user data: "config.json", "machines" and "Sample Files", in the XDG
///   data folder ($XDG_DATA_HOME or ~/.local/share) + "Tolvane", or in the
///   folder named by kUserDataDirVariable (platform/PlatformPaths.h).
///
/// Thread rules: user-interface thread.

#include <string>

class wxImage;

/// Stores the program's folder (wide text ending in a separator); start-up
/// calls it once with the executable's folder.
void SetExeDir(std::wstring folder);
/// The program's folder as stored; empty before `SetExeDir`.
std::wstring GetExeDir();

/// The per-user data folder: "Tolvane" in the user's XDG data folder.
std::wstring GetUserDataDir();
/// `GetUserDataDir` + "Sample Files".
std::wstring GetSampleFilesDir();
/// `GetUserDataDir` + "machines".
std::wstring GetMachinesDir();
/// The installed "docs" folder (the help document).
std::wstring GetDocsDir();
/// The installed "Posts" folder (post-processor files "*.con").
std::wstring GetPostsDir();

/// Writes every embedded "Sample Files/" record into `GetSampleFilesDir`,
/// creating the folder as needed. A file already there with the record's
/// size is left alone (contents are not compared); any other is rewritten.
/// A file that cannot be written is logged ("Could not write sample file:
/// <record name>", level Info) and makes the result false; the others are
/// still handled.
bool ExtractSampleFiles();

/// The embedded image "img/" + `name`, decoded with the registered image
/// handlers (start-up registers them). An empty image, and a line at level
/// Info, when the name is not in the table ("IMAGE NOT FOUND: <name>") or
/// its bytes do not decode ("IMAGE ERROR: <name>").
wxImage LoadEmbeddedImage(const char* name);

/// Lets the application process its pending events once; false when there
/// is no application object.
bool YieldEvents();

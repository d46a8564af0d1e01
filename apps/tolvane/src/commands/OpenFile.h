#pragma once
/// Opening a model file: the extension dispatcher that the drop target, the
/// recent files and the command line use, and the STL opener command
/// "open_stl_file". The other openers (job files, DXF, images) join the
/// dispatcher with the file commands.
///
/// The opener takes the arguments {"filename": path} or {"data": bytes of a
/// binary STL, "units": "mm"}; it reads the part, gives the document the new
/// geometry with a stock fitted to it and an empty undo list, and tells the
/// main window that a file was opened. A file that cannot be read leaves the
/// document as it was and answers an error result with the reader's message.
///
/// Thread rules: user-interface thread.

#include "app/Result.h"

#include <string>

/// Checks that `path` (UTF-8) names an existing file with an extension an
/// opener takes and queues that opener with {"filename": path}. An error
/// result, with nothing queued, otherwise.
Result QueueOpenFile(const std::string& path);

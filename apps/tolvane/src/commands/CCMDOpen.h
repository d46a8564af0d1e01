#pragma once
/// The commands in front of the model and job openers: "Open" (ask or take a
/// file, queue the opener for its extension), "ReplaceGeometry" (queue an
/// opener that keeps the job), "Append" (reserved, always an error) and
/// "OpenSamples"; and the common ending every model opener runs once it has
/// built a new geometry.
///
/// Dispatch never reads a file: it queues the opener through the
/// controller, so the opener runs after the current command, one command at
/// a time. Nothing of an opening is undoable.
///
/// Thread rules: user-interface thread.

#include "controller/CAMCommand.h"

#include <memory>
#include <string>

class CGeometry;

/// The opener command for a lower-cased extension without its dot ("stl",
/// "tlf", …); empty when no opener takes it.
std::string OpenerForExtension(const std::string& extension);

/// The extension of a path's file name, lower-cased, without its dot: the
/// text after the last dot of the name part (a dot in a folder name does not
/// count); empty when there is none.
std::wstring LowerExtension(const std::wstring& path);

class CCMDOpen : public CCAMCommand
{
public:
    CCMDOpen();
    ~CCMDOpen() override;

    /// The single "Open" command object.
    static CCMDOpen* Instance();

    /// Queues the opener for an existing file by its extension. Ok means
    /// queued, not read; an error ("File Doesn't Exist", "Cannot determine
    /// the file type. (No extension)", "Invalid file extension.") queues
    /// nothing. The opener goes to the front of `controller`'s queue (the
    /// program's controller when null), so it runs before whatever was
    /// queued after the request to open.
    Result OpenFile(const std::wstring& path, CTolvane* controller = nullptr);

protected:
    /// {"filename"}: without one the user is asked (cancelled when not).
    Result Run(CTolvane* controller, CTolvaneDoc* doc, const json_value& args) override;
};

/// The dispatch of "ReplaceGeometry": queues the opener of the file's
/// extension with {"filename", "replace": true when `replace`}. False, with
/// nothing queued, for a missing file (silently), a name without extension
/// (after a message box) or an extension no opener takes (silently).
/// The opener goes to `controller`'s queue (the program's when null).
bool QueueOpenByExtension(const std::wstring& path, bool replace, CTolvane* controller = nullptr);

/// What a model opener hands to the common ending.
struct OpenedModel
{
    std::shared_ptr<CGeometry> geometry;
    /// Keep the job's operations and settings; only the part changes.
    bool replace = false;
    /// The opened file (empty for a model from memory): goes to the recent
    /// files.
    std::wstring path;
    /// Queue "orientgeometry" afterwards.
    bool orient = false;
    /// The opener has already let the user save a modified document, before
    /// the file's own questions.
    bool unsavedWorkSettled = false;
};

/// Installs an opened model: first lets the user save a modified document
/// (`CTolvane::MayReplaceDocument`; Cancel answers Cancelled with nothing
/// changed) unless the opener did so before its questions, then announces the opening, sets the geometry,
/// sets up the job (a new job with the retract height preference, or with `replace` a stock refitted to the
/// new part), records the recent file, starts a new job file (no job path, unmodified, empty undo list), fits
/// the view once the command has returned and, for an opener with an
/// orientation step, queues "orientgeometry" {"fileUnitsFixed": true}.
Result InstallOpenedModel(CTolvane* controller, CTolvaneDoc* doc, const OpenedModel& model);

/// The window side of every opening: `path` (when not empty) joins the
/// recent files, a new job file starts (no job path, unmodified, empty undo
/// list) and the view is fitted once the command has returned. Without a
/// main window only the document's flags and undo list are cleared.
void StartNewJobFile(CTolvane* controller, CTolvaneDoc* doc, const std::wstring& path);

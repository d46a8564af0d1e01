#pragma once
/// The job file ("*.tlf"): the whole job of a document (geometry, regions,
/// job type, stock, program zero, operations, settings and material) as one
/// JSON object compressed in the zlib format. Every length is millimetres.
/// Program zero is kept as its point ("programZero") and as the rule that
/// places it on the stock ("programZeroModes", an object of three integers
/// "x", "y", "z": 0 minimum, 1 maximum, 2 middle, 3 the point as set), so a
/// reopened job moves program zero with the stock as it did before saving.
/// A file without the modes reads them as (3, 3, 3).
///
/// Saving writes the file beside its target under a temporary name and
/// renames it over the target only when every byte was written, so a failed
/// save leaves the previous file as it was. Loading treats the file as
/// outside input: the inflated text is bounded, every member is read and
/// checked before the document is touched, and a load that fails leaves the
/// document exactly as it was and says why.
///
/// The relief geometry lives above this library; the application registers
/// its two-way JSON form once with `SetReliefJobForm` before any job file is
/// read or written (tests do the same). Without it, a job whose geometry is
/// a relief can be neither saved nor loaded (a clear failure, nothing lost).
///
/// Thread rules: a save runs on one thread (a worker of the file command
/// while the user-interface thread only dispatches events). A load is split
/// in two so that no reader of the document ever sees a job half installed:
/// `ReadJobFile` reads and checks the file into a `JobFileContents` record
/// without a document, on any thread; `InstallJobFile` puts the record into
/// the document on the thread that owns it (the user-interface thread in the
/// program), where the broadcasts it causes run their watchers.

#include "tl/core/json_value.h"
#include "tl/geometry/Polyline.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGeometry;
class CMachineOp;
class CTolvaneDoc;

/// How the job file stores a geometry that is not a polygon-mesh model.
struct JobGeometryForm
{
    /// A new, empty geometry of the kind, ready to be filled by `serialize`.
    std::function<std::shared_ptr<CGeometry>()> create;
    /// Two-way JSON form: `direction` 1 reads the node into the geometry, any
    /// other value writes the geometry into the node. False when the node
    /// cannot be read or the geometry is not of the kind. May throw; the job
    /// file turns an exception into a failed load.
    std::function<bool(json_value& node, int direction, CGeometry& geometry)> serialize;
};

/// Registers the relief's form (replacing one registered before); a form
/// with an empty function unregisters it. Called once at start-up on the
/// user-interface thread, before any job file is read or written.
void SetReliefJobForm(JobGeometryForm form);

/// A job file read and checked but not yet in a document: what
/// `InstallJobFile` puts there. Belongs to the thread that holds it.
struct JobFileContents
{
    std::shared_ptr<CGeometry> geometry;
    std::vector<CPolyline> boundary;
    std::vector<CPolyline> exclusion;
    int jobType = 0;
    std::vector<std::shared_ptr<CMachineOp>> ops;
    /// The members read against the document's values when installed (stock,
    /// program zero, settings, material): one that is missing or bad keeps
    /// the document's value.
    json_value kept;
};

/// Writes the document's job to `path`. False, with the reason in `why` when
/// given and any previous file at `path` unchanged, when the job cannot be
/// put into JSON, its text exceeds what `LoadJobFile` accepts
/// (kJobFileInflateLimit), or it cannot be compressed or written completely.
bool SaveJobFile(CTolvaneDoc& doc, const std::wstring& path, std::wstring* why = nullptr);
/// Reads the job file at `path` into `contents` (replacing what it held)
/// without touching any document. False, with the reason in `why` when
/// given and `contents` empty, when the file cannot be opened or read, is
/// neither a zlib stream nor JSON text, is larger than the job-file bound,
/// or holds a wrong version, marker, unit, geometry, region list or job
/// type, or a value of the wrong kind. Missing or bad
/// stock, program zero, settings or material keep the document's values and
/// do not fail the load (modes that are missing, or not three integers from
/// 0 to 3, leave program zero at its point with modes (3, 3, 3)); an
/// operation that cannot be read ends the operation list there.
bool ReadJobFile(const std::wstring& path, JobFileContents& contents, std::wstring* why = nullptr);
/// Installs what `ReadJobFile` read into the document's job: geometry,
/// regions, job type (new setups), stock, program zero, operations, settings
/// and material, and leaves `contents` empty. Undo list and modified mark are
/// the caller's. False, with the reason in `why` and nothing changed, when the
/// document has no job or `contents` holds nothing read.
bool InstallJobFile(CTolvaneDoc& doc, JobFileContents& contents, std::wstring* why = nullptr);
/// `ReadJobFile` then `InstallJobFile` on the calling thread: false, with the
/// reason and the document exactly as it was, when either fails.
bool LoadJobFile(CTolvaneDoc& doc, const std::wstring& path, std::wstring* why = nullptr);
/// The two-way walk over the members of the job file: `direction` 0 writes
/// the document into `root`, 1 reads `root` into the document (only when
/// every member that decides the result was read; otherwise nothing changes).
/// Reading may throw json_archive_error, tl::Exception or std::exception for
/// a value it cannot take; `ReadJobFile` turns those into a failed read.
bool SerializeJob(json_value& root, int direction, CTolvaneDoc& doc, std::wstring* why = nullptr);
/// One array of polylines (each an array of point objects). Reading empties
/// `list`, appends every polyline read and stops at the first that fails;
/// true when the node is an array and every item was read.
bool SerializePolylineList(json_value& node, int direction, std::vector<CPolyline>& list);
/// One array of operation objects, read and written as `SerializePolylineList`
/// with each item through `SerializeMachineOp`.
bool SerializeMachineOps(json_value& node, int direction, std::vector<std::shared_ptr<CMachineOp>>& list);

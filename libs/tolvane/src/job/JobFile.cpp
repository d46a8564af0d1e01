/*
 * Turns a document's job into compressed JSON on disk and back. Saving builds the tree, the text
 * and the compressed block in memory before the target file is replaced. Loading has two stages:
 * the tree is read into a separate JobFileContents, where a failure leaves the document as it was,
 * and only then applied to the document. Members that identify the file or carry the part are
 * required, while stock, placement and cutting settings fall back to the document's values. The
 * shared state is the relief form, a set of callbacks that must be registered before a part other
 * than a polygon model can be stored or read.
 */
#include "tolvane/job/JobFile.h"

#include "camlib/ops/CMachineOp.h"
#include "camlib/ops/OpRegistry.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/Exception.h"
#include "tl/core/deflate.h"
#include "tl/core/file_utils.h"
#include "tl/core/json_archive.h"
#include "tl/core/log.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>

namespace {

// Guards s_reliefForm and is held only while the form is copied or replaced.
std::mutex s_formMutex;
JobGeometryForm s_reliefForm;

// Returns a copy, so the callbacks run after the lock is released; a callback that registered
// another form would otherwise block on the mutex.
JobGeometryForm ReliefForm()
{
    std::lock_guard<std::mutex> lock(s_formMutex);
    return s_reliefForm;
}

// Callers pass the untranslated text and may pass a null `why` when they want only the result.
void Say(std::wstring* why, const char* text)
{
    if (why) *why = GetTranslatedText(text);
}

/// A number member that reads as a finite number; `value` is left alone
/// otherwise.
bool ReadFinite(json_value& node, double& value)
{
    // The read goes into a local, so a failed or non-finite result cannot reach the caller's
    // value.
    double read = value;
    if (!node.serialize(1, read) || !std::isfinite(read)) return false;
    value = read;
    return true;
}

/// Every coordinate that reads as a finite number replaces the current one.
bool ReadPoint(json_value& node, Point& p)
{
    if (!node.is_object()) return false;
    bool ok = ReadFinite(node["x"], p.x);
    // The read stands to the left of `&&` so that it runs even after x has failed. When only y is
    // bad, x and z are still replaced and the result is false.
    ok = ReadFinite(node["y"], p.y) && ok;
    ok = ReadFinite(node["z"], p.z) && ok;
    return ok;
}

bool FinitePoint(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Used by both the writer and the reader of the placement modes, so index 0, 1 and 2 name the same
// axis in each.
constexpr const char* kAxisNames[3] = {"x", "y", "z"};

void WriteZeroModes(json_value& node, const CJob& job)
{
    int modes[3];
    job.GetProgramZeroModes(modes[0], modes[1], modes[2]);
    node.set_object();
    for (int axis = 0; axis < 3; ++axis) node[kAxisNames[axis]].serialize(0, modes[axis]);
}

/// The three placement modes, each the integer 0 (minimum), 1 (maximum),
/// 2 (middle) or 3 (the point as set); false, `modes` undefined, unless all
/// three read so. Only integers count: the lenient number step would read a
/// word as 0, a placement on the minimum the user never chose.
bool ReadZeroModes(json_value& node, int (&modes)[3])
{
    if (!node.is_object()) return false;
    for (int axis = 0; axis < 3; ++axis) {
        json_value& item = node[kAxisNames[axis]];
        int mode = -1;
        if (!(item.is_int() || item.is_uint()) || !item.serialize(1, mode) || mode < 0 || mode > 3)
            return false;
        modes[axis] = mode;
    }
    return true;
}

// Direction 1 reads and any other value writes. A read stops at the first bad point and leaves the
// points before it in `line`, so the result must be checked before the line is used.
bool SerializePolyline(json_value& node, int direction, CPolyline& line)
{
    if (direction != 1) {
        node.set_array();
        for (int i = 0; i < line.Size(); ++i) node.push_back(json_value(line[i]));
        return true;
    }
    line = CPolyline();
    if (!node.is_array()) return false;
    for (int i = 0; i < node.size(); ++i) {
        Point p;
        // There is no earlier value to fall back on here, unlike in ReadPoint, so one non-finite
        // coordinate rejects the whole line.
        if (!node.item(i).serialize(1, p) || !FinitePoint(p)) return false;
        line.AddPoint(p);
    }
    return true;
}

// `step` handles one element as (node, direction, element) and returns success. Writing carries on
// after a failed element and still appends its node, so positions in the array match the list.
// Reading stops at the first failure and leaves the elements before it in `list`, which
// ReadContents relies on for operations.
template <class T, class Step>
bool SerializeList(json_value& node, int direction, std::vector<T>& list, Step step)
{
    if (direction != 1) {
        node.set_array();
        bool ok = true;
        for (T& element : list) {
            json_value item;
            ok = step(item, 0, element) && ok;
            node.push_back(item);
        }
        return ok;
    }
    // An empty array is a success with an empty list; a node that is not an array makes the result
    // false.
    bool ok = node.is_array();
    list.clear();
    for (int i = 0; i < node.size(); ++i) {
        T element{};
        if (!step(node.item(i), 1, element)) return false;
        list.push_back(std::move(element));
    }
    return ok;
}

/// The members a load reads against the document's current values: a
/// missing or bad one keeps the document's value instead of failing.
constexpr const char* kKeptMembers[] = {"stock",         "programZero", "programZeroModes",
                                        "maxDepth",      "retract",     "machineWholeStock",
                                        "machineMargin", "tolerance",   "material"};

// `ok` gathers the members that ReadContents insists on. The results for stock, program zero,
// operations and cutting settings are not added to it, since a load can go on without them.
bool WriteJob(json_value& root, CTolvaneDoc& doc, std::wstring* why)
{
    const std::shared_ptr<CJob> job = doc.GetJob();
    if (!job) {
        Say(why, "The document has no job to save.");
        return false;
    }
    root.set_object();
    bool ok = root["version"].serialize_expect(0, 1);
    ok = root["magic"].serialize_expect(0, "TLV1") && ok;
    bool units = doc.GetUnits() == 1;
    ok = root["units"].serialize(0, units) && ok;

    std::shared_ptr<CGeometry> geometry = doc.GetGeometry();
    // SetGeometry accepts null, so a document may have no part; an empty polygon model is then
    // written, because a load requires one of the two kinds.
    if (!geometry) geometry = std::make_shared<CPolygonModel2>();
    auto* model = dynamic_cast<CPolygonModel2*>(geometry.get());
    // The dynamic type chooses the member: a polygon model goes under "model", any other geometry
    // under "relief". isPoly tells the reader which one to look for.
    bool isPoly = model != nullptr;
    ok = root["isPoly"].serialize(0, isPoly) && ok;
    if (model) {
        ok = SerializePolygonModel(root["model"], 0, *model) && ok;
    } else {
        const JobGeometryForm form = ReliefForm();
        // A relief that has no registered form, or that the form refuses, ends the save at once
        // with its own message instead of going through `ok`.
        if (!form.serialize || !form.serialize(root["relief"], 0, *geometry)) {
            Say(why, "The part geometry cannot be stored in a job file.");
            return false;
        }
    }

    ok = SerializePolylineList(root["machineBoundary"], 0, job->GetMachineBoundary()) && ok;
    ok = SerializePolylineList(root["machineExclusion"], 0, job->GetMachineExclusion()) && ok;
    int jobType = job->IsFlipJob() ? 1 : 0;
    ok = root["jobType"].serialize(0, jobType) && ok;

    const std::shared_ptr<const CStock> stock = job->GetStock();
    tl::Bounds box = stock ? stock->GetBounds() : tl::Bounds(Point(0, 0, 0), Point(0, 0, 0));
    root["stock"].serialize(0, box);
    Point zero = job->GetProgramZero();
    root["programZero"].serialize(0, zero);
    WriteZeroModes(root["programZeroModes"], *job);
    std::vector<std::shared_ptr<CMachineOp>> ops;
    // Without a first setup the list stays empty and an empty array is written, which reads back
    // as a job with no operations.
    if (const auto setup = job->GetSetup(0)) ops = setup->GetMachineOps();
    SerializeMachineOps(root["machineOps"], 0, ops);

    // Stored as a magnitude whatever sign the job holds: -12.5 is written as 12.5.
    double maxDepth = std::fabs(job->GetMaxDepth());
    double retract = job->GetRetractHeight();
    // Written as a number, 1.0 or 0.0, because Apply reads it through ReadFinite and takes any
    // nonzero value as true.
    double wholeStock = job->GetWholeStock() ? 1.0 : 0.0;
    double margin = job->GetMargin();
    double tolerance = job->GetTolerance();
    root["maxDepth"].serialize(0, maxDepth);
    root["retract"].serialize(0, retract);
    root["machineWholeStock"].serialize(0, wholeStock);
    root["machineMargin"].serialize(0, margin);
    root["tolerance"].serialize(0, tolerance);
    Material material = doc.GetMaterial();
    material.Serialize(0, root["material"]);
    if (!ok) Say(why, "The job cannot be put into JSON.");
    return ok;
}

/// The members that decide whether the file is a job file this program can
/// take, read without touching the document.
bool ReadContents(json_value& root, JobFileContents& in, std::wstring* why)
{
    if (!root.is_object()) {
        Say(why, "The file is not a job file.");
        return false;
    }
    if (!root["version"].serialize_expect(1, 1) || !root["magic"].serialize_expect(1, "TLV1")) {
        Say(why, "The file is not a job file of a version this program reads.");
        return false;
    }
    bool units = true;
    if (!root["units"].serialize(1, units) || !units) {
        Say(why, "The job file's lengths are not millimetres.");
        return false;
    }
    bool isPoly = false;
    if (!root["isPoly"].serialize(1, isPoly)) {
        Say(why, "The job file does not say what kind of part it holds.");
        return false;
    }
    if (isPoly) {
        auto model = std::make_shared<CPolygonModel2>();
        if (!SerializePolygonModel(root["model"], 1, *model)) {
            Say(why, "The job file's part model is damaged.");
            return false;
        }
        in.geometry = model;
    } else {
        const JobGeometryForm form = ReliefForm();
        // Reading needs `create` as well as `serialize`, because the object must exist before it
        // can be filled; writing needs only `serialize`.
        if (!form.create || !form.serialize) {
            Say(why, "This program cannot read the relief of the job file.");
            return false;
        }
        in.geometry = form.create();
        if (!in.geometry || !form.serialize(root["relief"], 1, *in.geometry)) {
            Say(why, "The job file's relief is damaged.");
            return false;
        }
    }
    if (!SerializePolylineList(root["machineBoundary"], 1, in.boundary) ||
        !SerializePolylineList(root["machineExclusion"], 1, in.exclusion)) {
        Say(why, "The job file's machining regions are damaged.");
        return false;
    }
    if (!root["jobType"].serialize(1, in.jobType)) {
        Say(why, "The job file does not give the job type.");
        return false;
    }
    std::vector<std::shared_ptr<CMachineOp>> ops;
    // A bad operation does not reject the file. SerializeList stops there and keeps what came
    // before: if the third of five fails, `ops` holds two and the warning says 2. A member that is
    // missing or not an array gives no warning.
    if (!SerializeMachineOps(root["machineOps"], 1, ops) && root.get("machineOps").is_array())
        logWarn(fmt::format("Job file: {} machining operations read; the next one could not be read.",
                            ops.size()));
    in.ops = std::move(ops);
    in.kept = json_value(json_value::object_tag{});
    // The nodes are swapped out of `root` and judged later in Apply, against the document's
    // values. After this loop `root` no longer holds them.
    for (const char* name : kKeptMembers) in.kept[name].swap(root[name]);
    return true;
}

/// Installs what was read, then the members whose failure keeps the
/// document's value, in the order the file format gives them.
void Apply(JobFileContents& in, CTolvaneDoc& doc)
{
    // Not checked here: SerializeJob and InstallJobFile both make sure there is a job before they
    // call.
    const std::shared_ptr<CJob> job = doc.GetJob();
    json_value& root = in.kept;
    doc.SetGeometry(in.geometry);
    job->GetMachineBoundary() = std::move(in.boundary);
    job->GetMachineExclusion() = std::move(in.exclusion);
    // Only 1 selects the flip setups; every other number gives three-axis setups.
    if (in.jobType == 1)
        job->MakeFlipSetups();
    else
        job->MakeThreeAxisSetups();

    const std::shared_ptr<const CStock> current = job->GetStock();
    tl::Bounds box = current ? current->GetBounds() : tl::Bounds(Point(0, 0, 0), Point(1, 1, 1));
    json_value& stockNode = root["stock"];
    Point lo = box.GetMin(), hi = box.GetMax();
    // The box changes only when both corners read completely. If "min" is good but "max" lacks its
    // z, the altered `lo` and `hi` are dropped and the current box stands.
    if (stockNode.is_object() && ReadPoint(stockNode["min"], lo) && ReadPoint(stockNode["max"], hi))
        box = tl::Bounds(lo, hi);
    job->SetStock(current ? std::shared_ptr<const CStock>(current->CreateFromBox(box))
                          : CRectStock::Make(box.GetMin(), box.GetMax()));

    Point zero = job->GetProgramZero();
    // The result is ignored on purpose of the fallback: each coordinate stands alone. With a
    // current zero of (1, 2, 3) and only z readable as 5, the job gets (1, 2, 5).
    ReadPoint(root["programZero"], zero);
    job->SetProgramZero(zero);
    // Without the modes the point stands where it was set (3, 3, 3); with
    // them a later stock change moves program zero as it did before saving.
    int modes[3];
    if (ReadZeroModes(root["programZeroModes"], modes))
        job->SetProgramZeroModes(modes[0], modes[1], modes[2]);

    // Cleared first, so the loaded operations replace the job's own instead of being added behind
    // them.
    job->ClearMachineOps();
    for (const auto& op : in.ops) job->AddMachineOp(op);

    // The current values are loaded into locals first, so a member that ReadFinite rejects is set
    // back as it was. The depth is made a magnitude here too, to match what WriteJob stores.
    double maxDepth = std::fabs(job->GetMaxDepth());
    double retract = job->GetRetractHeight();
    double wholeStock = job->GetWholeStock() ? 1.0 : 0.0;
    double margin = job->GetMargin();
    double tolerance = job->GetTolerance();
    ReadFinite(root["maxDepth"], maxDepth);
    ReadFinite(root["retract"], retract);
    ReadFinite(root["machineWholeStock"], wholeStock);
    ReadFinite(root["machineMargin"], margin);
    ReadFinite(root["tolerance"], tolerance);
    job->SetMaxDepth(maxDepth);
    job->SetRetractHeight(retract);
    job->SetWholeStock(wholeStock != 0.0);
    job->SetMargin(margin);
    job->SetTolerance(tolerance);

    Material material = doc.GetMaterial();
    // If the member is not an object, the document's own material is simply set again.
    if (root["material"].is_object()) material.Serialize(1, root["material"]);
    doc.SetMaterial(material);
}

} // namespace

// Replaces the whole form. A save or load that has already taken its copy goes on with the
// previous callbacks.
void SetReliefJobForm(JobGeometryForm form)
{
    std::lock_guard<std::mutex> lock(s_formMutex);
    s_reliefForm = std::move(form);
}

bool SerializePolylineList(json_value& node, int direction, std::vector<CPolyline>& list)
{
    return SerializeList(node, direction, list, SerializePolyline);
}

bool SerializeMachineOps(json_value& node, int direction, std::vector<std::shared_ptr<CMachineOp>>& list)
{
    return SerializeList(node, direction, list, SerializeMachineOp);
}

// A read collects everything in a local first, so a rejected tree leaves the document alone. It
// also takes the kept members out of `root`, so the same tree cannot be read twice with the same
// result. Exceptions from the JSON layer pass through to the caller.
bool SerializeJob(json_value& root, int direction, CTolvaneDoc& doc, std::wstring* why)
{
    if (direction != 1) return WriteJob(root, doc, why);
    if (!doc.GetJob()) {
        Say(why, "The document has no job to load into.");
        return false;
    }
    JobFileContents contents;
    if (!ReadContents(root, contents, why)) return false;
    Apply(contents, doc);
    return true;
}

bool InstallJobFile(CTolvaneDoc& doc, JobFileContents& contents, std::wstring* why)
{
    if (!doc.GetJob() || !contents.geometry) {
        Say(why, doc.GetJob() ? "Nothing was read to load." : "The document has no job to load into.");
        return false;
    }
    Apply(contents, doc);
    // Apply has moved the lists out, so the rest is dropped as well. A second install of the same
    // contents is then refused for lack of geometry.
    contents = JobFileContents();
    return true;
}

// Success does not mark the document as saved; that remains for the caller to do through
// MarkSaved.
bool SaveJobFile(CTolvaneDoc& doc, const std::wstring& path, std::wstring* why)
{
    try {
        json_value root;
        if (!SerializeJob(root, 0, doc, why)) return false;
        std::string text;
        root.write(text, 0);
        // A file the reader would refuse must not replace a job that loads.
        if (text.size() > kJobFileInflateLimit) {
            Say(why, "The job is too large for a job file.");
            return false;
        }
        std::string compressed;
        if (!compressString(text, compressed)) {
            Say(why, "The job could not be compressed.");
            return false;
        }
        if (!replaceFile(path, compressed)) {
            Say(why, "The job file could not be written; any earlier file of that name is unchanged.");
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        Say(why, "Not enough memory to save the job.");
    } catch (const std::length_error&) {
        Say(why, "Not enough memory to save the job.");
    }
    return false;
}

// Needs no document. `contents` is emptied first and filled only on success, so after a failure it
// holds nothing from this file or an earlier read.
bool ReadJobFile(const std::wstring& path, JobFileContents& contents, std::wstring* why)
{
    contents = JobFileContents();
    try {
        FILE* file = openFile(path, "rb");
        if (!file) {
            Say(why, "The job file cannot be opened.");
            return false;
        }
        std::string raw;
        raw.reserve(16842752);
        char buffer[1024];
        bool tooLarge = false;
        for (;;) {
            const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
            if (n == 0) break;
            // Tested before appending, so `raw` never grows past the limit; a file of exactly that
            // size still passes. The inflated limit applies to the raw bytes too because they may
            // themselves be the JSON text.
            if (raw.size() + n > kJobFileInflateLimit) {
                tooLarge = true;
                break;
            }
            raw.append(buffer, n);
        }
        // fread returns 0 both at the end of the file and on an error, so the stream has to be
        // asked which it was, and before fclose ends its use.
        const bool readError = std::ferror(file) != 0;
        std::fclose(file);
        if (tooLarge) {
            Say(why, "The job file is too large.");
            return false;
        }
        if (readError) {
            Say(why, "The job file could not be read.");
            return false;
        }

        std::string text;
        const bool inflated = inflateString(raw, text, kJobFileInflateLimit);
        // Bytes that do not inflate are tried as plain JSON, so an uncompressed job file loads
        // too. A damaged compressed file takes the same path and is normally turned away by the
        // parser.
        if (!inflated) text.swap(raw);
        json_value root;
        if (!root.parse(text)) {
            Say(why, "The file is damaged or is not a job file.");
            return false;
        }
        // A local, so a failure halfway through ReadContents does not leave a partly filled result
        // in `contents`.
        JobFileContents read;
        if (!ReadContents(root, read, why)) return false;
        contents = std::move(read);
        return true;
    } catch (const json_archive_error&) {
        Say(why, "The job file holds a value of the wrong kind.");
    } catch (const tl::Exception&) {
        Say(why, "The job file holds a value out of range.");
    } catch (const std::bad_alloc&) {
        Say(why, "Not enough memory to load the job.");
    } catch (const std::length_error&) {
        Say(why, "Not enough memory to load the job.");
    } catch (const std::exception&) {
        // This handler must stay last: bad_alloc and length_error derive from std::exception and
        // would lose their own message behind it.
        Say(why, "The job file could not be read.");
    }
    return false;
}

// The job is checked before the file is opened, so its absence is reported whatever state the file
// is in. Installing runs only after a complete read.
bool LoadJobFile(CTolvaneDoc& doc, const std::wstring& path, std::wstring* why)
{
    if (!doc.GetJob()) {
        Say(why, "The document has no job to load into.");
        return false;
    }
    JobFileContents contents;
    return ReadJobFile(path, contents, why) && InstallJobFile(doc, contents, why);
}

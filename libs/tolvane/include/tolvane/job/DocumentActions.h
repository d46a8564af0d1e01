#pragma once
/// The edits that change the part and the stock together and keep the job
/// consistent with them. The undoable ones apply the change at once and
/// return an undo entry for the caller to put on the document's undo list
/// (alone or inside a group); only `PrepareJobForGeometry` touches the list
/// (it empties it).
///
/// Every entry holds the document weakly: once the document is gone its
/// action does nothing and answers false. Entry names are translated.
///
/// The entries of scaling, moving and turning the part give back a mesh
/// part exactly: they hold a copy of its objects as they were (one copy of
/// the mesh each) and put it back into the very same objects; objects added
/// since, and a relief, are edited back instead.
///
/// Units: millimetres; angles in degrees; scale factors must not be 0.
/// The geometry's box is always taken without supports.
///
/// Thread rules: user-interface thread; the broadcasts run the watchers in
/// it. The document must hold a geometry and a job with a setup.

#include "tl/core/dimension.h"
#include "tl/geometry/Point.h"

#include <functional>
#include <memory>

class CGeometry;
class CMachineOp;
class CStock;
class CTool;
class CTolvaneDoc;

namespace undo {
class tlUndo;
} // namespace undo

namespace document_actions {

/// Scales the geometry, the stock about its centre and every region point
/// about the origin. Posts geometry-changed and stock-changed.
void ScaleDocument(const std::shared_ptr<CTolvaneDoc>& doc, double sx, double sy, double sz);
/// `ScaleDocument`, then fits the stock to the geometry and sets the
/// program-zero modes (0, 0, 1). "Scale Geometry" scales the geometry back
/// and restores the regions, the stock, every setup's program zero with its
/// modes and the maximum depth held before.
std::shared_ptr<undo::tlUndo> ScaleGeometry(const std::shared_ptr<CTolvaneDoc>& doc, double sx, double sy,
                                            double sz);
/// Moves the geometry and the stock (not the regions) and sets the modes
/// (0, 0, 1). "Translate Geometry" moves the geometry back and restores the
/// stock, program zero, modes and maximum depth held before.
std::shared_ptr<undo::tlUndo> TranslateGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Point& offset);
/// Rotates the geometry about the axis through `centre` and fits the stock
/// to it. The entry ("Rotate X Geometry" ...) rotates back and restores the
/// very stock, program zero, modes and maximum depth held before. A geometry that refuses to rotate throws;
/// then nothing changed.
std::shared_ptr<undo::tlUndo> RotateGeometryX(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees);
std::shared_ptr<undo::tlUndo> RotateGeometryY(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees);
std::shared_ptr<undo::tlUndo> RotateGeometryZ(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                              double degrees);
/// Turns the geometry about the axes through `centre` by the angles of
/// `degrees`: Z first, then X, then Y, each on the part as the previous left
/// it (an angle of 0 is skipped), and fits the stock. One entry ("Rotate
/// Geometry", holding one copy of the objects) as the three above would
/// give; no entry and no change when every angle is 0. Throws as they do.
std::shared_ptr<undo::tlUndo> RotateGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Point& centre,
                                             const Point& degrees);
/// Gives the job `stock`. "SetStock" gives back the stock held before to
/// whatever job the document holds then.
std::shared_ptr<undo::tlUndo> SetStock(const std::shared_ptr<CTolvaneDoc>& doc,
                                       std::shared_ptr<const CStock> stock);
/// A stock of the current kind filling the geometry's box, through
/// `SetStock`; returns its entry.
std::shared_ptr<undo::tlUndo> FitStockToGeometry(const std::shared_ptr<CTolvaneDoc>& doc);
/// As `FitStockToGeometry`, then modes (0, 0, 1) and the maximum depth set
/// to the new stock's height; the entry restores only the stock.
std::shared_ptr<undo::tlUndo> ResetStockToGeometry(const std::shared_ptr<CTolvaneDoc>& doc);
/// For a newly opened geometry: no operations, no regions, the stock fitted
/// to the geometry, modes (0, 0, 1), maximum depth = stock height, retract
/// height `retract` in millimetres, an empty undo list. No entry. False,
/// with nothing changed, for an empty document pointer.
bool PrepareJobForGeometry(const std::shared_ptr<CTolvaneDoc>& doc, const Dimension& retract);
/// The entry pushed before every change of the job's region lists ("Undo
/// Remove Region"): it holds copies of both lists as they are now. Its
/// action exchanges them with the lists of the document's job and marks
/// every operation for recalculation, so the entry then holds the lists as
/// they were before it ran: running it a second time redoes the change.
/// Changes nothing by itself.
std::shared_ptr<undo::tlUndo> UndoRemoveRegion(const std::shared_ptr<CTolvaneDoc>& doc);
/// Commits an edit of `tool` made in place; `before` is a copy of the tool
/// taken before the edit. The operations hold the tool objects they were
/// given, so every operation holding that very object now cuts with the
/// edited tool. An operation of a job read from a file holds a copy instead:
/// a copy that is `before` in every stored field (`IsSameStoredTool`,
/// so whatever rounding its numbers took through the file) and in the drill
/// flag, and no entry of the document's tool library itself, is the same
/// tool and takes the edited values in place. Each of these operations is
/// marked for recalculation and, where the edit changes what Select Tool
/// gives, gets `retake(op, itsTool)` when `retake` is given: where the cutter
/// changed (an old cutter's stepover and step down may leave stock uncut
/// with a smaller one), or the automatic parameters flag, or the tool's own
/// cutting data while that flag is off. Any other edit (number, description)
/// leaves each operation's cutting data as they are, typed by hand or not.
/// When an operation is marked, the document is modified (the job file
/// stores each operation's tool). A tool no operation uses is the library's
/// alone and leaves the document as it is. Returns the number of operations
/// marked.
using ToolRetake = std::function<void(CMachineOp& op, const std::shared_ptr<CTool>& tool)>;
int CommitToolEdit(CTolvaneDoc& doc, const std::shared_ptr<CTool>& tool, const CTool& before,
                   const ToolRetake& retake = {});
/// `CTolvaneDoc::SetGeometry`.
void SetGeometry(const std::shared_ptr<CTolvaneDoc>& doc, std::shared_ptr<CGeometry> geometry);

} // namespace document_actions

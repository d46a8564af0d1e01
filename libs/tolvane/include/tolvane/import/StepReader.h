#pragma once
/// STEP import: OpenCASCADE reads the file and transfers its roots into
/// shapes; every solid among them is meshed (linear deflection 0.0025, not
/// relative, angular deflection 0.5 rad) and its faces' triangles and its
/// edges' polylines become one mesh object.
///
/// Coordinates are taken as millimetres, in the unit OpenCASCADE delivers
/// the shapes in, with every shape's placement applied; triangles wind
/// counter-clockwise seen from outside the solid and their normals point out
/// of it. Shells and faces outside a solid are not imported.
///
/// Files are untrusted input: nothing OpenCASCADE or the reader throws
/// leaves `ReadStepFile`, and a file that fails at any point adds nothing to
/// the model. Progress goes to the project's log; OpenCASCADE prints its own
/// check reports on its message output.
///
/// Thread rules: one call touches only its arguments and the file; the
/// meshing runs on the calling thread.

#include <string>

class CPolygonModel2;

/// The reader's status as OpenCASCADE reports it.
enum class StepStatus : int
{
    Void = 0,  ///< nothing to transfer
    Done = 1,  ///< read and transferred
    Error = 2, ///< not a valid STEP file
    Fail = 3,  ///< reading has failed
    Stop = 4,
};

/// What one `ReadStepFile` did.
struct StepReadResult
{
    /// False when no file could be opened at the path; nothing else was tried.
    bool opened = false;
    StepStatus status = StepStatus::Void;
    /// Mesh objects added to the model (one per solid with triangles).
    int solids = 0;
    /// Non-empty when the reading, transfer or meshing threw; the model is
    /// then left as it was.
    std::string failure;
};

/// Reads, transfers and meshes the STEP file at `path` (UTF-8) and appends
/// one normal mesh object per meshed solid to `model`, in the order of the
/// transferred shapes and of the solids inside each. Never throws. A file
/// that yields no solid, or whose import fails part way, leaves `model`
/// unchanged.
StepReadResult ReadStepFile(const std::string& path, CPolygonModel2& model);

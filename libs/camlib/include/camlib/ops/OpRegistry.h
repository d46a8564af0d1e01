#pragma once
/// Creating operations by their JSON type name, the element routine of the
/// job file's operation array, and telling 3-D from 2-D operations.
///
/// The registry itself is reached through `CMachineOp::RegisterType`,
/// `CMachineOp::Create` and `CMachineOp::CreateFromJson` (camlib/CMachineOp.h).
/// Type names and defaults keys are part of the job and preferences files:
///
/// | type name         | defaults key              | kind |
/// |-------------------|---------------------------|------|
/// | "twod"            | "twoDFinishDefaults"      | 3-D  |
/// | "drilling"        | "drillingDefaults"        | 3-D  |
/// | "face"            | "faceDefaults"            | 2-D  |
/// | "compositefinish" | "compositeFinishDefaults" | 3-D  |
/// | "parallelfinish"  | "parallelFinishDefaults"  | 3-D  |
/// | "pencil"          | "pencilFinishDefaults"    | 3-D  |
/// | "stockEdgePrep"   | "stockEdgePrepDefaults"   | 2-D  |
/// | "parallelrough"   | "roughDefaults"           | 3-D  |
/// | "contour"         | "contourDefaults"         | 2-D  |
/// | "pocket"          | "pocketDefaults"          | 2-D  |
/// | "waterline"       | "waterlineFinishDefaults" | 3-D  |
///
/// Thread rules: registration happens only during static initialisation;
/// afterwards any thread may create operations.

#include "camlib/ops/CMachineOp.h"

#include <memory>

class CMachineOp2D;
class CMachineOp3D;
class json_value;

/// Registers one operation class while static objects are constructed:
/// each class defines one static registrar with its type name and factory.
struct MachineOpRegistrar
{
    MachineOpRegistrar(const char* name, CMachineOp::Factory factory)
    {
        CMachineOp::RegisterType(name, factory);
    }
};

/// Registers every operation kind of the library (the list is in
/// MachineOpTypes.cpp, one `CMachineOp::RegisterType` line per kind). Called
/// once, before the first creation; tests may add kinds with a registrar.
void RegisterBuiltinMachineOps();

/// One element of the job file's "machineOps" array. `mode` 1 reads:
/// `op` = `CMachineOp::CreateFromJson(j)` (empty when that fails). Any other
/// mode writes: `j` = `op->ToJson()`; with an empty `op` nothing is written.
/// True when `op` holds an operation afterwards.
bool SerializeMachineOp(json_value& j, int mode, std::shared_ptr<CMachineOp>& op);

/// The operation as a 3-D operation; null when it is a 2-D one or `op` is
/// null.
CMachineOp3D* AsMachineOp3D(CMachineOp* op);
const CMachineOp3D* AsMachineOp3D(const CMachineOp* op);
/// The operation as a 2-D operation; null when it is a 3-D one or `op` is
/// null.
CMachineOp2D* AsMachineOp2D(CMachineOp* op);
const CMachineOp2D* AsMachineOp2D(const CMachineOp* op);

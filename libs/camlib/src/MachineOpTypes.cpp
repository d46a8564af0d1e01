#include "camlib/OpRegistry.h"

#include <memory>

// Headers of the operation kinds, one per kind.

// One CMachineOp::RegisterType call per operation kind, with its JSON type
// name and a lambda that makes a new operation of the kind.
void RegisterBuiltinMachineOps()
{
    // End of the list.
}

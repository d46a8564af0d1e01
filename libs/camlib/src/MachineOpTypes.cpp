#include "camlib/OpRegistry.h"

#include <memory>

// Headers of the operation kinds, one per kind.
#include "camlib/tlOpDrilling.h"

// One CMachineOp::RegisterType call per operation kind, with its JSON type
// name and a lambda that makes a new operation of the kind.
void RegisterBuiltinMachineOps()
{
    CMachineOp::RegisterType("drilling",
                             [] { return std::shared_ptr<CMachineOp>(std::make_shared<tlOpDrilling>()); });
    // End of the list.
}

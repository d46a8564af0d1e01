#include "camlib/ops/OpRegistry.h"

#include "camlib/ops/MachineOpBases.h"
#include "tl/core/json_value.h"

#include <map>
#include <mutex>
#include <string>

namespace {

using Registry = std::map<std::string, CMachineOp::Factory>;

// Built on first use, so registrars in any translation unit find it ready
// whatever the order of static initialisation.
Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

// The operation kinds of the library are registered from one explicit list:
// a static registrar in an object file that nothing else references would be
// left out of the link, and its kind would silently be missing.
void EnsureBuiltinMachineOps()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterBuiltinMachineOps(); });
}

} // namespace

void CMachineOp::RegisterType(const char* name, Factory factory)
{
    GetRegistry()[name] = factory;
}

std::shared_ptr<CMachineOp> CMachineOp::Create(const std::string& name)
{
    EnsureBuiltinMachineOps();
    const Registry& registry = GetRegistry();
    const auto it = registry.find(name);
    if (it == registry.end() || !it->second) return nullptr;
    return it->second();
}

std::shared_ptr<CMachineOp> CMachineOp::CreateFromJson(const json_value& value)
{
    std::string name;
    value.get("type").get_string(name);
    std::shared_ptr<CMachineOp> op = Create(name);
    if (op && !op->FromJson(value)) return nullptr;
    return op;
}

bool SerializeMachineOp(json_value& j, int mode, std::shared_ptr<CMachineOp>& op)
{
    if (mode == 1)
        op = CMachineOp::CreateFromJson(j);
    else if (op)
        j = op->ToJson();
    return op != nullptr;
}

CMachineOp3D* AsMachineOp3D(CMachineOp* op)
{
    return dynamic_cast<CMachineOp3D*>(op);
}

const CMachineOp3D* AsMachineOp3D(const CMachineOp* op)
{
    return dynamic_cast<const CMachineOp3D*>(op);
}

CMachineOp2D* AsMachineOp2D(CMachineOp* op)
{
    return dynamic_cast<CMachineOp2D*>(op);
}

const CMachineOp2D* AsMachineOp2D(const CMachineOp* op)
{
    return dynamic_cast<const CMachineOp2D*>(op);
}

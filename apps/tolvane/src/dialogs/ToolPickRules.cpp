#include "dialogs/ToolPickRules.h"

#include "camlib/ops/CMachineOp.h"

#include <map>

namespace ToolPickRules {

namespace {

// Filled from static initialisation, so the map is made on first use.
std::map<std::type_index, Rule>& Rules()
{
    static std::map<std::type_index, Rule> rules;
    return rules;
}

} // namespace

void Register(std::type_index type, Rule rule)
{
    Rules()[type] = rule;
}

bool TakeTool(CMachineOp& op, const std::shared_ptr<CTool>& tool, const MachineDefinition& machine,
              const Material& material)
{
    if (!tool) return false;
    const auto found = Rules().find(std::type_index(typeid(op)));
    if (found == Rules().end()) return false;
    found->second(op, tool, machine, material);
    return true;
}

} // namespace ToolPickRules

#pragma once
/// What picking a tool with Select Tool gives an operation, for each kind of
/// operation: the tool, and the cutting data the kind's dialog takes for it
/// from feeds and speeds (a tool whose automatic parameters are off gives
/// its own). A new operation that takes the library's cutter of its number
/// and an edit of a tool that operations cut with go through the same rule,
/// so neither leaves an operation with the data of another cutter.
///
/// Each operation command registers its kind's rule when the program starts;
/// the rule of an operation is the one registered for its exact class.
///
/// Thread rules: rules are registered during static initialisation and
/// taken on the user-interface thread.

#include <memory>
#include <typeindex>

class CMachineOp;
class CTool;
class MachineDefinition;
class Material;

namespace ToolPickRules {

/// Gives `op` the tool `tool` and the cutting data its kind's dialog gives
/// after Select Tool picked it, for `machine` and `material`.
using Rule = void (*)(CMachineOp& op, const std::shared_ptr<CTool>& tool, const MachineDefinition& machine,
                      const Material& material);

/// Registers `rule` for operations of exactly the class `type`; a later
/// registration of the same class replaces it.
void Register(std::type_index type, Rule rule);
/// Runs the rule registered for `op`'s class; false, with nothing changed,
/// when no rule is registered for it or `tool` is empty.
bool TakeTool(CMachineOp& op, const std::shared_ptr<CTool>& tool, const MachineDefinition& machine,
              const Material& material);

} // namespace ToolPickRules

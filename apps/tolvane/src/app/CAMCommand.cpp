#include "app/CAMCommand.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace {

// Commands register during static initialisation, in any order of
// translation units, so the registry is made on first use. It is complete
// before the first command's constructor returns, so it outlives every
// command at exit.
std::vector<CCAMCommand*>& Registry()
{
    static std::vector<CCAMCommand*> registry;
    return registry;
}

std::string Lower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Clears the flags however Run ends, so a command that threw does not count
// as running for the nesting rule and the 3-D view for the rest of the run.
class RunningMark
{
public:
    RunningMark(bool& running, bool& hideGeometry) : m_running(running), m_hideGeometry(hideGeometry)
    {
        m_running = true;
        m_hideGeometry = false;
    }
    ~RunningMark()
    {
        m_running = false;
        m_hideGeometry = false;
    }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;

private:
    bool& m_running;
    bool& m_hideGeometry;
};

} // namespace

CCAMCommand::CCAMCommand(int32_t availability, const char* name, bool mayNest)
    : m_mayNest(mayNest), m_availability(availability), m_name(name ? name : "")
{
    RegisterCommand(this);
}

CCAMCommand::~CCAMCommand()
{
    UnregisterCommand(this);
}

Result CCAMCommand::Execute(CTolvane* controller, CTolvaneDoc* doc, const json_value& args)
{
    RunningMark mark(m_running, m_hideGeometry);
    return Run(controller, doc, args);
}

void RegisterCommand(CCAMCommand* command)
{
    if (!command || FindCommand(command->GetName())) return;
    Registry().push_back(command);
}

void UnregisterCommand(CCAMCommand* command)
{
    auto& registry = Registry();
    const auto it = std::find(registry.begin(), registry.end(), command);
    if (it != registry.end()) registry.erase(it);
}

CCAMCommand* FindCommand(const std::string& name)
{
    if (name.empty()) return nullptr;
    const std::string wanted = Lower(name);
    for (CCAMCommand* command : Registry())
        if (Lower(command->GetName()) == wanted) return command;
    return nullptr;
}

unsigned GetCommandCount()
{
    return static_cast<unsigned>(Registry().size());
}

CCAMCommand* GetCommandAt(unsigned index)
{
    return Registry().at(index);
}

void EnableAllCommands()
{
    for (CCAMCommand* command : Registry()) command->Enable();
}

void StopAllCommands()
{
    for (CCAMCommand* command : Registry()) command->m_stop = true;
    for (CCAMCommand* command : Registry()) command->Stop();
}

int CountRunningCommands(bool nonNestingOnly)
{
    return static_cast<int>(std::count_if(Registry().begin(), Registry().end(), [&](const CCAMCommand* c) {
        return c->IsRunning() && (!nonNestingOnly || !c->MayNest());
    }));
}

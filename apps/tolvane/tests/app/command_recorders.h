#pragma once
// Real commands step aside for recorders of the same names while a
// `CommandRecorders` lives, so that whatever runs them by name is seen to,
// and no window of theirs opens. Afterwards the recorders go and the real
// commands are registered again, however the test ends; the controller's
// queue is emptied before and after.

#include "controller/CAMCommand.h"
#include "controller/Tolvane.h"

#include "tl/core/json_value.h"

#include <memory>
#include <string>
#include <vector>

namespace tl::test {

class CommandRecorders
{
public:
    struct Ran
    {
        std::string name;
        json_value args;
    };

    explicit CommandRecorders(const std::vector<const char*>& names)
    {
        GetController()->ClearQueue();
        for (const char* name : names) {
            if (CCAMCommand* command = FindCommand(name)) {
                m_real.push_back(command);
                UnregisterCommand(command);
            }
            m_recorders.push_back(std::make_unique<Recorder>(name, m_runs));
        }
    }
    ~CommandRecorders()
    {
        GetController()->ClearQueue();
        m_recorders.clear();
        for (CCAMCommand* command : m_real) RegisterCommand(command);
    }
    CommandRecorders(const CommandRecorders&) = delete;
    CommandRecorders& operator=(const CommandRecorders&) = delete;

    /// The runs, in order, with their arguments.
    const std::vector<Ran>& runs() const { return m_runs; }
    /// The names of the runs, in order.
    std::vector<std::string> names() const
    {
        std::vector<std::string> names;
        for (const Ran& run : m_runs) names.push_back(run.name);
        return names;
    }
    void clear() { m_runs.clear(); }

private:
    class Recorder : public CCAMCommand
    {
    public:
        Recorder(const char* name, std::vector<Ran>& runs)
            : CCAMCommand(kAvailableAlways, name, false), m_runs(runs)
        {}

    protected:
        Result Run(CTolvane*, CTolvaneDoc*, const json_value& args) override
        {
            m_runs.push_back({GetName(), args});
            return Result::Ok();
        }

    private:
        std::vector<Ran>& m_runs;
    };

    std::vector<Ran> m_runs;
    std::vector<CCAMCommand*> m_real;
    std::vector<std::unique_ptr<Recorder>> m_recorders;
};

} // namespace tl::test

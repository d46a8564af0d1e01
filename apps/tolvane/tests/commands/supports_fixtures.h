#pragma once
// For the support command's tests: acting inside its placing loop.

#include "commands/CCMDMoveSupports.h"
#include "dialogs/CdlgAddSupports.h"

#include "gui/DialogAnswerer.h"

#include <wx/timer.h>

#include <functional>
#include <utility>

namespace supports_fixtures {

// Runs `action` once the placing prompt is on screen (from the command's own
// loop, as the view's mouse events come), then presses "Done".
class WhenPlacing
{
public:
    explicit WhenPlacing(std::function<void(CCMDMoveSupports&)> action) : m_action(std::move(action))
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            CCMDMoveSupports* command = CCMDMoveSupports::Instance();
            CdlgAddSupports* prompt = command->GetPrompt();
            if (m_ran || !prompt || !prompt->IsShown()) return;
            m_ran = true;
            m_timer.Stop();
            m_action(*command);
            tl::test::Click(*prompt, 10017);
        });
        m_timer.Start(20);
    }
    WhenPlacing(const WhenPlacing&) = delete;
    WhenPlacing& operator=(const WhenPlacing&) = delete;
    bool ran() const { return m_ran; }

private:
    std::function<void(CCMDMoveSupports&)> m_action;
    wxTimer m_timer;
    bool m_ran = false;
};

} // namespace supports_fixtures

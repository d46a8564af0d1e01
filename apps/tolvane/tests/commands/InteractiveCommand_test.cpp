// The base of the interactive commands: however an interaction ends (the
// command finishing it, the application shutting down, its prompt taken down
// with the main window first), its loop returns and nothing of it stays in
// the view: no callback, no prompt, no overlay.
#include "commands/InteractiveCommand.h"
#include "view/GLEngine.h"
#include "view/Scene.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// An interaction with a prompt, an overlay and the view's input; `inside`
// runs from its loop and must end it.
class ProbeCommand : public CInteractiveCommand
{
public:
    ProbeCommand() : CInteractiveCommand(kAvailableAlways, "InteractiveProbe") {}

    using CInteractiveCommand::EndInteraction;

    std::function<void(ProbeCommand&)> inside;
    bool reached = false;
    bool finished = false;
    int cancels = 0;
    wxWeakRef<wxTopLevelWindow> prompt;
    std::weak_ptr<tl::scene_object> overlay;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        StartInteraction(false);
        ShowPrompt(new wxDialog(nullptr, wxID_ANY, "Probe"), true);
        prompt = GetPromptWindow();
        CPolylinef line;
        line.push_back(Pointf(0, 0, 0));
        line.push_back(Pointf(10, 0, 0));
        SetOverlay(2, tl::scene::Get().AddPolylines(line, scene2::color(1, 0, 0, 1)));
        overlay = GetOverlay(2);
        TakeViewInput();
        wxTheApp->CallAfter([this] {
            reached = true;
            inside(*this);
            // Never wait for a person: a way out that failed ends it here.
            if (IsInteracting()) {
                ADD_FAILURE() << "the interaction went on";
                EndInteraction();
            }
        });
        finished = RunInteraction();
        return Result::Ok();
    }

    void CancelInteraction() override
    {
        ++cancels;
        CInteractiveCommand::CancelInteraction();
    }
};

// Lets the toolkit delete the windows it was asked to destroy.
void Flush()
{
    for (int i = 0; i < 3; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

TEST(InteractiveCommand, EveryWayOutEndsTheLoopAndLeavesNothingInTheView)
{
    struct Case
    {
        const char* name;
        std::function<void(ProbeCommand&)> before;
        std::function<void(ProbeCommand&)> end;
        bool finished;
        int cancels;
    };
    const std::vector<Case> cases = {
        {"the command finishes it", {}, [](ProbeCommand& c) { c.EndInteraction(); }, true, 0},
        {"the application shuts down", {}, [](ProbeCommand& c) { c.Stop(); }, false, 1},
        {"the main window took the prompt down first",
         {},
         [](ProbeCommand& c) {
             delete c.GetPromptWindow();
             EXPECT_EQ(c.GetPromptWindow(), nullptr);
             c.EndInteraction();
         },
         true,
         0},
        // Every command is asked to stop at shutdown, running or not.
        {"a stop before it started", [](ProbeCommand& c) { c.Stop(); },
         [](ProbeCommand& c) {
             EXPECT_TRUE(c.IsInteracting()) << "the earlier stop does not end it";
             c.EndInteraction();
         },
         true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CGLEngine engine;
        ProbeCommand command;
        if (c.before) c.before(command);
        command.inside = [&engine, &c](ProbeCommand& self) {
            EXPECT_EQ(engine.GetUICallback(), static_cast<UICallback*>(&self));
            ASSERT_NE(self.prompt.get(), nullptr);
            EXPECT_TRUE(self.prompt->IsShown());
            EXPECT_FALSE(self.overlay.expired());
            c.end(self);
        };
        EXPECT_TRUE(command.Execute(nullptr, nullptr, json_value()).IsOk());
        EXPECT_TRUE(command.reached);
        EXPECT_EQ(command.finished, c.finished);
        EXPECT_EQ(command.cancels, c.cancels);
        EXPECT_FALSE(command.IsInteracting());
        EXPECT_EQ(engine.GetUICallback(), nullptr) << "the view's input is the camera's again";
        EXPECT_EQ(command.GetPromptWindow(), nullptr);
        EXPECT_TRUE(command.overlay.expired()) << "the overlay is released";
        if (command.prompt) {
            EXPECT_FALSE(command.prompt->IsShown());
        }
        Flush();
        EXPECT_EQ(command.prompt.get(), nullptr) << "the prompt is deleted";
    }
}

} // namespace

#pragma once
// A controller of its own for each test, in a temporary user data folder,
// with a recording stand-in for the main window.

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/temp_user_data.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tl::test {

// Records what the controller asks of the main window.
class RecordingShell : public ControllerShell
{
public:
    bool IsAlive() const override { return alive; }
    void UpdateSidePanel() override { calls.push_back("side panel"); }
    void UpdateToolpathList() override { calls.push_back("toolpath list"); }
    void UpdateUndoMenu() override { calls.push_back("undo menu"); }
    void ShowError(const std::string& text) override { errors.push_back(text); }

    bool alive = true;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
};

class ControllerTest : public TempUserDataTest
{
protected:
    void SetUp() override
    {
        TempUserDataTest::SetUp();
        // The store is process-wide; each test starts from an empty one.
        CTolvane::GetPreferences()->clear();
    }

    void TearDown() override
    {
        m_controller.reset();
        CTolvane::GetPreferences()->clear();
        TempUserDataTest::TearDown();
    }

    /// Makes the controller (after the test has prepared the data folder).
    CTolvane& Controller()
    {
        if (!m_controller) {
            m_controller = std::make_unique<CTolvane>();
            m_controller->SetShell(&shell);
        }
        return *m_controller;
    }

    /// Runs `command` by name and expects it to fail with `error` as the one
    /// message shown.
    void ExpectRefused(const std::string& command, const std::string& error,
                       const json_value& args = json_value())
    {
        SCOPED_TRACE(command);
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand(command, args));
        EXPECT_EQ(shell.errors, std::vector<std::string>{error});
    }

    RecordingShell shell;

private:
    std::unique_ptr<CTolvane> m_controller;
};

} // namespace tl::test

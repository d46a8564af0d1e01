// Long operations on a worker thread: progress shown while the task runs,
// Cancel reaching the task, and a failing task reported instead of ending
// the program.
#include "controller/CAMCommand.h"
#include "controller/ProgressWindow.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"

#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Task = std::function<void(std::shared_ptr<tl::progress>)>;

// A display that records what it is asked to show and presses Cancel at the
// given update.
class ScriptedDisplay : public tlProgressBar
{
public:
    // A negative number never cancels; otherwise updates are counted from 1.
    explicit ScriptedDisplay(int cancelAtUpdate = -1) : m_cancelAt(cancelAtUpdate) {}
    bool Update(int value) override
    {
        values.push_back(value);
        // The value is stored before the count is compared, so with m_cancelAt = 3 the first two
        // updates return true and the third returns false, which is the request to cancel.
        return m_cancelAt < 0 || static_cast<int>(values.size()) < m_cancelAt;
    }
    void Finish() override { ++finished; }
    void Start() override { ++started; }
    void SetMessage(const std::wstring& message) override { messages.push_back(message); }
    void Configure(int minimum, int maximum, const std::wstring& title) override
    {
        range = {minimum, maximum};
        // The parameter hides the field of the same name, so the qualifier is needed.
        this->title = title;
    }

    // What the run did to the display, in order. There is no lock around these, so the tests read
    // them only after RunWithProgress has returned.
    std::vector<int> values;
    std::vector<std::wstring> messages;
    std::pair<int, int> range;
    std::wstring title;
    int started = 0;
    int finished = 0;

private:
    int m_cancelAt;
};

// Steps until killed, giving up after a few seconds so a broken cancel
// fails the test instead of hanging it.
void StepUntilKilled(const std::shared_ptr<tl::progress>& root)
{
    // A million steps of at least 2 ms would take over half an hour, so the loop ends by the kill
    // or by the deadline, never by running out of steps.
    root->set_steps(1000000, L"Waiting");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (root->step() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(2ms);
}

TEST(LongOperations, ShowsTheProgressAndItsStepNamesUntilTheTaskReturns)
{
    ScriptedDisplay display;
    const bool cancelled = CCAMCommand::RunWithProgress(
        [](std::shared_ptr<tl::progress> root) {
            // Two equal-rank children, one per phase; each names itself and counts its own five
            // steps. The pauses stretch the task to about 300 ms so that the display gets updates
            // while it runs.
            root->split(2);
            auto first = root->named_child(0, L"Roughing");
            first->set_steps(5);
            for (int i = 0; i < 5; ++i) {
                first->step();
                std::this_thread::sleep_for(30ms);
            }
            auto second = root->named_child(1, L"Finishing");
            second->set_steps(5);
            for (int i = 0; i < 5; ++i) {
                second->step();
                std::this_thread::sleep_for(30ms);
            }
        },
        display, L"Calculate Setup");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(display.title, L"Calculate Setup");
    // The range ends one above the largest value allowed below, so the display never reaches its
    // maximum while the task runs.
    EXPECT_EQ(display.range, std::make_pair(0, 1001));
    EXPECT_EQ(display.started, 1);
    EXPECT_EQ(display.finished, 1);
    ASSERT_FALSE(display.values.empty());
    for (std::size_t i = 0; i < display.values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(display.values[i], 1000);
        if (i > 0) {
            // Equal values in a row are fine, as the display may be updated more often than the
            // task steps; going back at the change of phase is not.
            EXPECT_GE(display.values[i], display.values[i - 1]);
        }
    }
    // A busy machine may poll only once across the hand-over, so "Roughing"
    // may be missed; a name is never shown twice in a row.
    ASSERT_FALSE(display.messages.empty());
    EXPECT_EQ(display.messages.back(), L"Finishing");
    EXPECT_LE(display.messages.size(), 2u);
}

TEST(LongOperations, CancelKillsTheTreeAndIsReportedAfterTheTaskReturned)
{
    // Asks to cancel at the third update.
    ScriptedDisplay display(3);
    bool taskReturned = false;
    const bool cancelled = CCAMCommand::RunWithProgress(
        [&taskReturned](std::shared_ptr<tl::progress> root) {
            StepUntilKilled(root);
            // Stays false when the loop gave up at its deadline, so the check below proves both
            // that the task ran to its end and that the kill reached it.
            taskReturned = root->is_killed();
        },
        display, L"Simulating Toolpath");
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(taskReturned);
    EXPECT_EQ(display.values.size(), 3u) << "no update after Cancel";
    EXPECT_EQ(display.finished, 1);
}

TEST(LongOperations, ATaskThatThrowsFailsOnTheCallingThreadAfterTheWorkerEnded)
{
    ScriptedDisplay display;
    EXPECT_THROW(CCAMCommand::RunWithProgress(
                     [](std::shared_ptr<tl::progress>) { throw std::runtime_error("no stock"); }, display,
                     L"Calculate Setup"),
                 std::runtime_error);
    // The display must be finished exactly once on the failing path as well, not only after a
    // normal return.
    EXPECT_EQ(display.finished, 1) << "the display is gone before the error is shown";

    bool ran = false;
    EXPECT_THROW(CCAMCommand::RunWithBusyInfo(
                     [&ran] {
                         ran = true;
                         // Not derived from std::exception, yet the caller must still receive a
                         // std::runtime_error, so that one kind of handler is enough.
                         throw 42;
                     },
                     "Loading STL file..."),
                 std::runtime_error);
    EXPECT_TRUE(ran);

    // An empty message must not skip the work itself.
    bool emptyTextRan = false;
    CCAMCommand::RunWithBusyInfo([&emptyTextRan] { emptyTextRan = true; }, "");
    EXPECT_TRUE(emptyTextRan);
}

TEST(LongOperations, AModalLoopWhoseConditionIsFalseHandlesNoEvent)
{
    int asked = 0;
    bool handled = false;
    // Only queued here; it runs once some event loop dispatches it, which makes it a probe for
    // whether the modal loop handled anything.
    wxTheApp->CallAfter([&handled] { handled = true; });
    CCAMCommand::RunModalLoop([&asked] {
        ++asked;
        return false;
    });
    // The condition is asked before the first event, and a false answer ends the loop at once.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(handled);
    // Also drains the queued call while the local flag it refers to still exists; left pending, it
    // would write to a dead variable after the test.
    CCAMCommand::RunModalLoop([&handled] { return !handled; });
    EXPECT_TRUE(handled);
}

// The progress dialog itself: pressing its Cancel button ends the task.
TEST(LongOperations, TheProgressDialogsCancelButtonStopsTheTask)
{
    wxString title;
    wxTimer press;
    // The timer fires inside the event handling that goes on during the task, since
    // RunWithProgress does not return before the task ends.
    press.Bind(wxEVT_TIMER, [&title](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxGenericProgressDialog*>(window);
            if (!dialog) continue;
            title = dialog->GetTitle();
            auto* cancel = wxDynamicCast(dialog->FindWindow(wxID_CANCEL), wxButton);
            ASSERT_NE(cancel, nullptr);
            wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
            click.SetEventObject(cancel);
            // Handled synchronously, as if the button had been clicked, so no real mouse input is
            // needed.
            cancel->GetEventHandler()->ProcessEvent(click);
        }
    });
    // Fires once. If no progress dialog is up by then, nothing is pressed, the task gives up at
    // its deadline and the cancelled check fails.
    press.StartOnce(200);
    const bool cancelled = CCAMCommand::RunWithProgress(StepUntilKilled, std::string("Calculate Setup"));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(title, "Calculate Setup");
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<wxGenericProgressDialog*>(window), nullptr) << "the dialog was destroyed";
}

// A command whose long task fails: the controller reports the error and
// the next command runs.
class FailingLongCommand : public CCAMCommand
{
public:
    FailingLongCommand() : CCAMCommand(kAvailableAlways, "TestFailingLongTask", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override
    {
        ScriptedDisplay display;
        // The exception leaves Run through RunWithProgress, so the Ok below is not reached and the
        // controller has to deal with the error.
        RunWithProgress([](std::shared_ptr<tl::progress>) { throw std::runtime_error("the stock is empty"); },
                        display, L"Calculate Setup");
        return Result::Ok();
    }
};

class QuickCommand : public CCAMCommand
{
public:
    QuickCommand() : CCAMCommand(kAvailableAlways, "TestQuickTask", false) {}

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override { return Result::Ok(); }
};

// Namespace-scope objects, because the controller runs commands by name: constructing them is all
// that is done here before RunCommand asks for them, and they live until the program ends.
FailingLongCommand failingLongCommand;
QuickCommand quickCommand;

class LongOperationsControllerTest : public tl::test::ControllerTest
{};

TEST_F(LongOperationsControllerTest, AFailingTaskIsReportedAndTheProgramGoesOn)
{
    EXPECT_FALSE(Controller().RunCommand("TestFailingLongTask"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_NE(shell.errors[0].find("the stock is empty"), std::string::npos) << shell.errors[0];
    // A busy state left over from the failed command would block the one that follows.
    EXPECT_FALSE(Controller().IsBusy());
    EXPECT_TRUE(Controller().RunCommand("TestQuickTask"));
    // Still the one error from before: the second command neither adds to it nor reports it again.
    EXPECT_EQ(shell.errors.size(), 1u);
}

} // namespace

// The controller's user-interface services, answered through the dialog
// answerer: what each prompt shows and what it stores.
#include "controller/CAMCommand.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgPickTool2.h"

#include "app/controller_fixture.h"
#include "core/test_locale.h"
#include "dialogs/dialog_window_helpers.h"
#include "gui/DialogAnswerer.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/dimension.h"
#include "tolvane/job/TolvaneDoc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using tl::test::DialogAnswerer;

class UserServicesTest : public tl::test::ControllerTest
{
protected:
    void SetDisplayMM(bool mm) { ::SetDisplayMM(*CTolvane::GetPreferences(), mm); }
};

TEST_F(UserServicesTest, NumberPromptsShowTheValueAndRangeCheckTheAnswer)
{
    tl::test::ScopedCommaLocale locale; // the toolkit's own locale on Linux
    struct Case
    {
        const char* name;
        double min, max;
        const wchar_t* unit;
        std::optional<const char*> typed; // nothing: Cancel
        bool result;
        double value;
        std::wstring prompt;
    };
    const std::vector<Case> cases = {
        {"equal limits accept a negative", 0, 0, L"", "-5", true, -5, L"Depth"},
        {"limit itself accepted", 1, 10, L"", "10", true, 10, L"Depth"},
        {"above the range refused", 1, 10, L"", "11", false, 5, L"Depth"},
        {"unit after the prompt", 0, 0, L"mm", "7", true, 7, L"Depth (mm)"},
        {"trailing characters ignored", 0, 0, L"", "12-", true, 12, L"Depth"},
        {"decimal comma", 0, 0, L"", "1,5", true, 1.5, L"Depth"},
        {"no leading number keeps the value", 0, 0, L"", "-", true, 5, L"Depth"},
        {"cancel", 0, 0, L"", std::nullopt, false, 5, L"Depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answers;
        if (c.typed)
            answers.Type(*c.typed, wxID_OK);
        else
            answers.Answer(wxID_CANCEL);
        double value = 5;
        EXPECT_EQ(Controller().AskDouble(L"Depth", value, c.min, c.max, c.unit), c.result);
        EXPECT_DOUBLE_EQ(value, c.value);
        ASSERT_EQ(answers.seen().size(), 1u);
        EXPECT_EQ(answers.seen()[0].message, c.prompt);
        EXPECT_EQ(answers.seen()[0].text, L"5.000");
    }
}

TEST_F(UserServicesTest, LengthPromptsWorkInTheDisplayUnitAndRefuseWhatIsOutOfRange)
{
    SetDisplayMM(false);
    {
        SCOPED_TRACE("a millimetre dimension asked in inches, cancelled");
        DialogAnswerer answers;
        answers.Answer(wxID_CANCEL);
        Dimension depth = Dimension::FromMM(25.4);
        EXPECT_FALSE(Controller().AskDimension(L"Depth", depth, 0, 100, 0, 4));
        EXPECT_EQ(answers.seen().at(0).message, L"Depth (in)");
        EXPECT_EQ(answers.seen().at(0).text, L"1.0000");
        EXPECT_TRUE(depth.IsInch());
        EXPECT_NEAR(depth.GetVal(), 1.0, 1e-12);
    }
    // Not clamped in silence: refused by name and range, and asked again
    // with the refused text there to mend. An emptied entry is told so, not
    // answered with the range (which the value it would keep lies in).
    struct RefusedEntry
    {
        const char* name;
        const char* typed;
        std::wstring message;
    };
    for (const RefusedEntry& c :
         {RefusedEntry{"an entry above the bounds", "50", L"Depth must be between '1.0000' and '10.0000'"},
          RefusedEntry{"an entry without a number", "", L"Depth must be a number"}}) {
        SCOPED_TRACE(c.name);
        tl::test::RecordingPlatform& reports = tl::test::RecordedErrors();
        reports.errors.clear();
        DialogAnswerer answers;
        answers.Type(c.typed, wxID_OK);
        answers.Type("7", wxID_OK);
        Dimension depth = Dimension::FromInch(2);
        EXPECT_TRUE(Controller().AskDimension(L"Enter Depth", depth, 0, 0, 1, 10));
        EXPECT_EQ(reports.errors, std::vector<std::wstring>{c.message});
        ASSERT_EQ(answers.seen().size(), 2u);
        EXPECT_EQ(answers.seen()[1].text, wxString(c.typed).ToStdWstring());
        EXPECT_EQ(answers.seen()[1].title, L"Depth");
        EXPECT_DOUBLE_EQ(depth.GetVal(), 7);
    }
    {
        SCOPED_TRACE("a length kept in millimetres, asked in inches");
        DialogAnswerer answers;
        answers.Type("3", wxID_OK);
        double mm = 50.8;
        EXPECT_TRUE(Controller().AskLength(L"Height", mm, 0, 0, 0, 10));
        EXPECT_EQ(answers.seen().at(0).text, L"2.0000");
        EXPECT_NEAR(mm, 76.2, 1e-9);
    }
    SetDisplayMM(true);
    {
        SCOPED_TRACE("in millimetres, shown clamped, cancel keeps the value");
        DialogAnswerer answers;
        answers.Answer(wxID_CANCEL);
        double mm = 0.5;
        EXPECT_FALSE(Controller().AskLength(L"Height", mm, 1, 20, 0, 1));
        EXPECT_EQ(answers.seen().at(0).message, L"Height (mm)");
        EXPECT_EQ(answers.seen().at(0).text, L"1.000");
        EXPECT_DOUBLE_EQ(mm, 0.5);
    }
}

TEST_F(UserServicesTest, IntegerTextAndQuestionPrompts)
{
    DialogAnswerer answerer;
    {
        SCOPED_TRACE("integer shown without decimals; equal limits accept anything");
        answerer.Type("-40", wxID_OK);
        int32_t count = 7;
        EXPECT_TRUE(Controller().AskLong(L"Count", count, 0, 0));
        EXPECT_EQ(answerer.seen().back().text, L"7");
        EXPECT_EQ(count, -40);
    }
    {
        SCOPED_TRACE("integer out of range refused");
        answerer.Type("11", wxID_OK);
        int32_t count = 7;
        EXPECT_FALSE(Controller().AskLong(L"Count", count, 1, 10));
        EXPECT_EQ(count, 7);
    }
    {
        SCOPED_TRACE("text");
        answerer.Type("Roughing pass", wxID_OK);
        std::wstring name = L"Pass";
        EXPECT_TRUE(Controller().AskText(L"Name", name));
        EXPECT_EQ(answerer.seen().back().text, L"Pass");
        EXPECT_EQ(name, L"Roughing pass");
    }
    {
        SCOPED_TRACE("questions");
        answerer.Answer(wxID_NO);
        EXPECT_FALSE(Controller().AskYesNo(L"Replace the part?", L"Open"));
        answerer.Answer(wxID_YES);
        EXPECT_TRUE(Controller().AskYesNo(L"Replace the part?", L"Open"));
        EXPECT_EQ(answerer.seen().back().message, L"Replace the part?");
        EXPECT_EQ(answerer.seen().back().title, L"Open");
    }
    {
        SCOPED_TRACE("errors and warnings are captioned");
        answerer.Answer(wxID_OK);
        answerer.Answer(wxID_OK);
        Controller().Error(L"No part loaded");
        Controller().Warning(L"Tool too long");
        const auto& seen = answerer.seen();
        EXPECT_EQ(seen[seen.size() - 2].title, L"Error");
        EXPECT_EQ(seen[seen.size() - 2].message, L"No part loaded");
        EXPECT_EQ(seen.back().title, L"Warning");
    }
    EXPECT_EQ(answerer.unexpected(), 0);
}

// A worker thread asking a question waits while the user-interface thread
// shows it; the dialog is never made on the worker.
TEST_F(UserServicesTest, AQuestionFromAWorkerIsAskedOnTheUserInterfaceThread)
{
    DialogAnswerer answerer;
    answerer.Answer(wxID_YES);
    std::atomic<bool> done{false};
    bool answer = false;
    CCAMCommand::RunWithBusyInfo(
        [&] {
            answer = Controller().AskYesNo(L"Go on?", L"Question");
            done = true;
        },
        "");
    EXPECT_TRUE(done);
    EXPECT_TRUE(answer);
    EXPECT_EQ(answerer.seen().size(), 1u);
}

TEST_F(UserServicesTest, ThePickerPreselectsTheLibrarysToolAndAddsOnlyANewOne)
{
    DialogAnswerer answerer;
    ToolLibrary* library = Controller().GetDoc()->GetToolLibrary();
    const auto first = CTool::MakeInch(1, 0.25, 1, 0.25, 2, 2);
    const auto second = CTool::MakeInch(2, 0.5, 1, 0.5, 2, 2);
    library->AddTool(first);
    library->AddTool(second);

    auto equalToSecond = std::make_shared<CTool>(*second);
    EXPECT_EQ(Controller().PreselectTool(equalToSecond), 1);
    EXPECT_EQ(library->GetCount(), 2);

    const auto fresh = CTool::MakeInch(3, 0.125, 0.5, 0.125, 1.5, 2);
    EXPECT_EQ(Controller().PreselectTool(fresh), 2);
    EXPECT_EQ(library->GetCount(), 3);

    EXPECT_EQ(Controller().PreselectTool(nullptr), -1);
    EXPECT_EQ(Controller().PreselectTool(std::make_shared<CTool>()), -1);
    EXPECT_EQ(library->GetCount(), 3);

    // The picked row's tool comes back; the library's own object. The
    // helper ends the list without its Done handler, so the pick is made
    // here as Done makes it.
    answerer.Answer(wxID_OK, [](wxDialog& dialog) {
        auto* list = dynamic_cast<CdlgPickTool2*>(&dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetSelectedItem(), 1);
        list->SelectItem(0);
        list->m_selectedIndex = list->GetSelectedItem();
    });
    EXPECT_EQ(Controller().PickTool(equalToSecond, nullptr), first);
}

// A job opened again brings its operations' own tools. When the library's
// tool under that number has since become another cutter, the picker must
// not add the job's cutter as a second tool of that number: the list keeps
// one cutter per number, nothing is preselected (Done would otherwise hand
// the operation the library's other cutter) and the operation keeps its own
// tool until the user picks one.
TEST_F(UserServicesTest, ThePickerAddsNoSecondCutterUnderANumberTheLibraryUses)
{
    DialogAnswerer answerer;
    ToolLibrary* library = Controller().GetDoc()->GetToolLibrary();
    const auto libraryTool = CTool::MakeInch(2, 0.25, 1, 0.25, 2, 2);
    library->AddTool(libraryTool);
    const auto jobTool = libraryTool->Clone();
    libraryTool->SetDiameter(0.3125);

    EXPECT_EQ(Controller().PreselectTool(jobTool), -1);
    EXPECT_EQ(library->GetCount(), 1);

    answerer.Answer(wxID_OK, [](wxDialog& dialog) {
        auto* list = dynamic_cast<CdlgPickTool2*>(&dialog);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetSelectedItem(), -1);
        list->m_selectedIndex = list->GetSelectedItem();
    });
    EXPECT_EQ(Controller().PickTool(jobTool, nullptr), jobTool);
    EXPECT_EQ(library->GetCount(), 1);

    // The library's cutter kept in millimetres under the same number is that
    // cutter: it is preselected, not listed a second time.
    const auto inMillimetres = libraryTool->Clone();
    inMillimetres->SetUnits(1);
    inMillimetres->SetDiameter(0.3125 * 25.4);
    inMillimetres->SetFluteLength(25.4);
    inMillimetres->SetShaftDiameter(0.25 * 25.4);
    inMillimetres->SetOverallLength(50.8);
    ASSERT_TRUE(inMillimetres->IsSameCutter(*libraryTool));
    EXPECT_EQ(Controller().PreselectTool(inMillimetres), 0);
    EXPECT_EQ(library->GetCount(), 1);
    EXPECT_EQ(answerer.unexpected(), 0);
}

} // namespace

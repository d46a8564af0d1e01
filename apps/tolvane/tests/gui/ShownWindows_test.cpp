// Windows as a user meets them: really shown over a main window that stands
// off the screen's centre, each centred on it, whole, and without a critical
// error or warning from the toolkit. The program's CTest run repeats these
// cases under a window manager (openbox), where the toolkit places and sizes
// windows the way users see them.
#include "commands/InteractiveCommand.h"
#include "controller/CAMCommand.h"
#include "controller/ControllerShell.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgSupportDimensions.h"
#include "dialogs/OrientDialog.h"
#include "dialogs/RoughDialog.h"
#include "dialogs/StockDialog.h"
#include "gui/FirstSizeWait.h"
#include "gui/ShortChoiceDialog.h"

#include "app/controller_fixture.h"
#include "commands/command_fixtures.h"
#include "gui/ShownWindows.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/xrc/xmlres.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using tl::test::CapturedErrorStream;
using tl::test::ParentFrame;

class NoOrientTarget : public OrientDialogTarget
{
public:
    void ChooseSide(int) override {}
    void Flip() override {}
};

// The main window the commands' dialogs take as parent.
class FramedShell : public tl::test::RecordingShell
{
public:
    wxWindow* GetWindow() override { return window; }
    wxWindow* window = nullptr;
};

// Puts `shell` in as the window shell for the scope.
class ScopedWindowShell
{
public:
    explicit ScopedWindowShell(ControllerShell& shell) : m_before(GetWindowShell())
    {
        InstallWindowShell(&shell);
    }
    ~ScopedWindowShell() { InstallWindowShell(m_before); }
    ScopedWindowShell(const ScopedWindowShell&) = delete;
    ScopedWindowShell& operator=(const ScopedWindowShell&) = delete;

private:
    ControllerShell* m_before;
};

TEST(ShownWindows, TheOrientDialogIsWholeAndCentredOnTheMainWindow)
{
    const ParentFrame frame;
    CapturedErrorStream output;
    NoOrientTarget target;
    auto* dialog = new OrientDialog(frame.get(), target);
    dialog->Show();
    ASSERT_TRUE(tl::test::WaitUntilPlaced(*dialog));
    tl::test::ExpectCentredOn(*dialog, *frame, "Orient Geometry");

    auto* ok = XRCCTRL(*dialog, "idOk", wxButton);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), "OK");
    EXPECT_GE(ok->GetSize().y, ok->GetBestSize().y) << "the OK button is squashed";
    EXPECT_GE(ok->GetSize().x, ok->GetBestSize().x) << "the OK button is squashed";
    dialog->Destroy();
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

TEST(ShownWindows, TheSupportDimensionsDialogIsCentredOnTheMainWindow)
{
    const ParentFrame frame;
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_CANCEL, [&frame](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *frame, "Support Dimensions");
    });
    CdlgSupportDimensions dialog(frame.get(), CdlgSupportDimensions::ID_DIALOG, "Support Dimensions",
                                 wxDefaultPosition, wxSize(400, 300), wxDEFAULT_DIALOG_STYLE);
    Dimension width = Dimension::FromMM(5);
    Dimension height = Dimension::FromMM(5);
    Dimension position = Dimension::FromMM(0);
    EXPECT_EQ(dialog.Run(width, height, position, Dimension::FromMM(10), Dimension::FromMM(0)), wxID_CANCEL);
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The first start's units question stood centred on the main window's first
// size, 700 pixels wide, not on the size the window manager gave it after.
TEST(ShownWindows, AQuestionAskedOnceTheFrameHasItsSizeIsCentredOnIt)
{
    // Made as the main window is: small with a larger minimum, then placed.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tolvane", wxPoint(50, 50), wxSize(700, 600));
    frame->SetMinSize(wxSize(700, 700));
    frame->Move(0, 0);
    frame->SetSize(1024, 775);
    const wxSize placed = frame->GetSize();
    CapturedErrorStream output;
    bool asked = false;
    frame->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
        event.Skip();
        if (!event.IsShown() || asked) return;
        FirstSizeWait::Start(*frame, placed, [&] {
            asked = true;
            tl::test::ShownDialogCloser closer(wxID_OK, [frame](wxDialog& dialog) {
                tl::test::ExpectCentredOn(dialog, *frame, "the units question");
            });
            wxArrayString units;
            units.Add("MM");
            units.Add("Inch");
            ShortChoiceDialog question(frame, "What units would you like to use?", "Select Units", units);
            question.ShowModal();
            EXPECT_EQ(closer.shown, 1);
        });
    });
    frame->Show();
    EXPECT_TRUE(tl::test::YieldUntil([&asked] { return asked; }, tl::test::kPlacedLimitMilliseconds));
    frame->Destroy();
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The wait ended once the sizes had been quiet for a moment, which a busy
// machine outlasts before the window manager's answer comes: it lasts until
// the frame has the size it asked for.
TEST(ShownWindows, TheFirstSizeWaitLastsUntilTheFrameHasTheSizeItAskedFor)
{
    const ParentFrame frame;
    const wxSize wanted = frame.get()->GetSize() + wxSize(40, 30);
    bool called = false;
    FirstSizeWait::Start(*frame, wanted, [&called] { called = true; });
    // Quiet, and at another size, for longer than a moment.
    tl::test::YieldUntil([] { return false; }, 600);
    EXPECT_FALSE(called) << "called with the frame at " << frame.get()->GetSize().x << " x "
                         << frame.get()->GetSize().y;
    frame.get()->SetSize(wanted);
    EXPECT_TRUE(tl::test::YieldUntil([&called] { return called; }, 4000))
        << "the frame at " << frame.get()->GetSize().x << " x " << frame.get()->GetSize().y;
}

class ShownCommandWindows : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        m_shell.window = m_frame.get();
    }

    ParentFrame m_frame;
    FramedShell m_shell;
    ScopedWindowShell m_installed{m_shell};
};

// The toolkit's choice dialog sized its always-shown scroll bar below the
// bar's own minimum for the two units, a critical error at every opening.
TEST_F(ShownCommandWindows, TheFileUnitsQuestionIsCentredAndShowsWithoutToolkitErrors)
{
    const std::filesystem::path stl = UserDataPath().parent_path() / "part.stl";
    std::ofstream(stl, std::ios::binary) << command_fixtures::BoxStl(10, 20, 5);
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_OK, [this](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "Select Units");
        tl::test::ExpectCentredOn(dialog, *m_frame, "the units question");
    });
    json_value args;
    args["filename"].set_string(stl.string());
    args["no_orient"].set_bool(true);
    EXPECT_TRUE(Controller().RunCommand("open_stl_file", args));
    EXPECT_EQ(closer.shown, 1);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

TEST_F(ShownCommandWindows, APictureBecomesAReliefWithoutToolkitErrors)
{
    const std::filesystem::path picture = UserDataPath().parent_path() / "picture.png";
    wxImage image(1200, 800);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const auto grey = static_cast<unsigned char>((x + y) % 256);
            image.SetRGB(x, y, grey, grey, grey);
        }
    ASSERT_TRUE(image.SaveFile(picture.string(), wxBITMAP_TYPE_PNG));
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_OK, [this](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *m_frame, dialog.GetTitle().ToStdString());
    });
    json_value args;
    args["filename"].set_string(picture.string());
    EXPECT_TRUE(Controller().RunCommand("open_image_file", args));
    EXPECT_EQ(closer.shown, 1) << "the image settings";
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// The operation and stock dialogs stood in the middle of the screen: they
// were made without a parent.
TEST_F(ShownCommandWindows, TheOperationAndStockDialogsAreCentredOnTheMainWindow)
{
    CapturedErrorStream output;
    tl::test::ShownDialogCloser closer(wxID_CANCEL, [this](wxDialog& dialog) {
        tl::test::ExpectCentredOn(dialog, *m_frame, dialog.GetTitle().ToStdString());
    });
    {
        RoughDialog dialog;
        dialog.ShowModal();
    }
    {
        StockDialog dialog;
        dialog.ShowModal();
    }
    EXPECT_EQ(closer.shown, 2);
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
}

// An interaction whose prompt stands at the main window's corner.
class CornerPromptProbe : public CInteractiveCommand
{
public:
    CornerPromptProbe() : CInteractiveCommand(kAvailableAlways, "CornerPromptProbe") {}
    using CInteractiveCommand::ClosePrompt;
    using CInteractiveCommand::ShowPrompt;

protected:
    Result Run(CTolvane*, CTolvaneDoc*, const json_value&) override { return Result::Ok(); }
};

// The supports prompt stood at the main window's own position, over its
// title bar and its File to Geometry menus: it stands inside the window,
// below the menus.
TEST_F(ShownCommandWindows, TheCornerPromptStandsBelowTheMainWindowsMenus)
{
    auto* menus = new wxMenuBar;
    menus->Append(new wxMenu, "File");
    m_frame.get()->SetMenuBar(menus);
    // The menus take their room once the frame is laid out again.
    const auto menusEnd = [&menus] { return menus->GetScreenRect().GetBottom(); };
    ASSERT_TRUE(tl::test::YieldUntil(
        [&] { return menus->GetSize().y > 0 && m_frame.get()->ClientToScreen(wxPoint(0, 0)).y > menusEnd(); },
        tl::test::kPlacedLimitMilliseconds));
    CornerPromptProbe probe;
    auto* prompt = new wxDialog(m_frame.get(), wxID_ANY, "Add Supports", wxDefaultPosition, wxSize(400, 300),
                                wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    probe.ShowPrompt(prompt, true);
    ASSERT_TRUE(tl::test::WaitUntilPlaced(*prompt));
    const wxPoint at = prompt->GetScreenPosition();
    EXPECT_GT(at.y, menusEnd()) << "the prompt's top at " << at.y << ", the menus end at " << menusEnd();
    EXPECT_GE(at.x, m_frame.get()->GetScreenPosition().x);
    probe.ClosePrompt();
}

// The busy box stands over the window it belongs to, not in the middle of
// the screen.
TEST_F(ShownCommandWindows, TheBusyBoxIsCentredOnTheMainWindow)
{
    wxWindow* const top = wxTheApp->GetTopWindow();
    wxTheApp->SetTopWindow(m_frame.get());
    std::atomic<bool> released{false};
    wxWindow* busy = nullptr;
    wxTheApp->CallAfter([&] {
        tl::test::YieldUntil([&busy] {
            for (wxWindow* window : wxTopLevelWindows)
                if (window->IsShownOnScreen() && window->HasFlag(wxFRAME_TOOL_WINDOW)) busy = window;
            return busy != nullptr;
        });
        if (busy) {
            tl::test::WaitUntilPlaced(*busy);
            EXPECT_EQ(busy->GetParent(), m_frame.get());
            tl::test::ExpectCentredOn(*busy, *m_frame, "the busy box");
        }
        released = true;
    });
    CCAMCommand::RunWithBusyInfo(
        [&released] {
            // Bounded, so that a broken test cannot hang the run.
            for (int i = 0; i < 20000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        "Working");
    wxTheApp->SetTopWindow(top);
    EXPECT_NE(busy, nullptr) << "the busy box showed";
}

} // namespace

// The whole road with every window really shown, as a user meets it: a part
// opened from STL, STEP, SVG, DXF and a picture, every operation dialog
// opened and cancelled, the sample part given a roughing and a finishing,
// calculated, inspected, simulated, its G-code saved through a post, the job
// saved and opened again. Every dialog on the way stands centred on the main
// window, and the toolkit writes no critical error or warning meanwhile. The
// program's CTest run walks it under a window manager (openbox), where the
// toolkit places and sizes windows as users see them; the main window with
// the inspection over it is kept as a picture.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDOrientGeometry.h"
#include "controller/Tolvane.h"
#include "dialogs/InspectDialog.h"
#include "dialogs/OrientDialog.h"
#include "gui/LeftPane.h"

#include "commands/inspect_fixtures.h"
#include "commands/road_steps.h"
#include "gui/DialogAnswerer.h"
#include "gui/ShownWindows.h"
#include "view/gl_fixture.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"

#include "camlib/setup/cam_setup.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using road::Settled;
using tl::test::CapturedErrorStream;

// Lets every modal dialog show; once it is placed it must stand centred on
// the main window, and then the action set for its title answers it, or
// Cancel. The toolkit's own message boxes run no
// loop of their own to end from inside: they are answered at once (No to a
// question, else OK) and noted.
class ShownAnswers : public wxModalDialogHook
{
public:
    using Action = std::function<void(wxDialog&)>;
    ShownAnswers() { Register(); }
    ~ShownAnswers() override { Unregister(); }
    ShownAnswers(const ShownAnswers&) = delete;
    ShownAnswers& operator=(const ShownAnswers&) = delete;

    std::map<wxString, Action> byTitle;
    Action chooser;
    std::vector<std::string> shown;
    std::vector<std::string> boxes;
    std::vector<std::string> choosers;
    int unshown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
            boxes.push_back((box->GetTitle() + ": " + box->GetMessage()).utf8_string());
            // The box keeps its buttons in a style of its own, not in the
            // window's.
            return (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_NO : wxID_OK;
        }
        if (auto* file = dynamic_cast<wxFileDialog*>(dialog)) {
            // GTK's file chooser is the toolkit's own window, placed by the
            // toolkit where wxWidgets does not know it: it takes the path
            // and is confirmed without being shown.
            choosers.push_back(file->GetMessage().utf8_string());
            if (!chooser) return wxID_CANCEL;
            chooser(*dialog);
            return wxID_OK;
        }
        wxTheApp->CallAfter([this, dialog] {
            const std::string title = dialog->GetTitle().utf8_string();
            if (tl::test::WaitUntilPlaced(*dialog)) {
                shown.push_back(title);
                tl::test::ExpectCentredOn(*dialog, *CMainFrame::Get(), title);
                const Action& action = byTitle[dialog->GetTitle()];
                if (action) action(*dialog);
            } else {
                ++unshown;
                ADD_FAILURE() << title << " never showed";
            }
            if (dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
            else if (dialog->IsShown() && dialog->FindWindow(wxID_CANCEL))
                // A list whose ShowModal returned at once and is answered
                // in a loop of its own.
                tl::test::Click(*dialog, wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Answers the windows that are shown without a modal loop the hook sees
// (the orientation, the hole list) once they stand placed: each must be
// centred on the main window; the orientation is kept (OK), the hole list
// cancelled.
class ShownModeless
{
public:
    ShownModeless()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_busy) return;
            for (wxWindow* window : wxTopLevelWindows) {
                auto* dialog = dynamic_cast<wxDialog*>(window);
                if (!dialog || !dialog->IsShown() || dialog->IsModal()) continue;
                const wxString title = dialog->GetTitle();
                const bool orient = dynamic_cast<OrientDialog*>(dialog) != nullptr;
                if (!orient && title != "Hole Locations") continue;
                m_busy = true;
                if (tl::test::WaitUntilPlaced(*dialog)) {
                    shown.push_back(title.utf8_string());
                    tl::test::ExpectCentredOn(*dialog, *CMainFrame::Get(), title.utf8_string());
                }
                if (orient)
                    tl::test::Click(wxWindow::FindWindowByName("idOk", dialog));
                else
                    tl::test::Click(*dialog, wxID_CANCEL);
                m_busy = false;
                return;
            }
        });
        m_timer.Start(50);
    }
    ~ShownModeless() { m_timer.Stop(); }
    ShownModeless(const ShownModeless&) = delete;
    ShownModeless& operator=(const ShownModeless&) = delete;

    std::vector<std::string> shown;

private:
    wxTimer m_timer;
    bool m_busy = false;
};

void Press(wxDialog& dialog, int id)
{
    tl::test::Click(dialog, id);
}

// "Open" with `path`, as File > Open hands it over, until every step it
// queued has ended.
void Open(const fs::path& path)
{
    SCOPED_TRACE(path.string());
    ASSERT_TRUE(GetController()->RunCommand("Open", road::FileArgs(path)));
    ASSERT_TRUE(mainframe::PumpUntil(Settled, 60000));
}

size_t OperationCount()
{
    return GetController()->GetDoc()->GetJob()->GetSetup(0)->GetMachineOps().size();
}

fs::path WritePicture(const fs::path& folder)
{
    wxImage image(240, 160);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const auto grey = static_cast<unsigned char>((x * 3 + y * 2) % 256);
            image.SetRGB(x, y, grey, grey, grey);
        }
    const fs::path path = folder / "picture.png";
    EXPECT_TRUE(image.SaveFile(path.string(), wxBITMAP_TYPE_PNG));
    return path;
}

TEST(ShownRoad, EveryWindowStandsCentredWithoutToolkitComplaints)
{
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    const fs::path folder = mainframe::Home() / "shownroad";
    fs::create_directories(folder);
    const fs::path picture = WritePicture(folder);
    const fs::path data = TOLVANE_LIB_TEST_DATA_DIR;
    const fs::path sample = fs::path(TOLVANE_RESOURCE_DIR) / "Sample Files" / "samplerhino.stl";

    CapturedErrorStream output;
    ShownAnswers answers;
    ShownModeless modeless;
    // Units as proposed, the drawing's and picture's settings as proposed.
    for (const char* title : {"Select Units", "Geometry Thickness", "Image Settings"})
        answers.byTitle[title] = [](wxDialog& dialog) { Press(dialog, wxID_OK); };

    // Millimetres shown, as on a first start answered so.
    CTolvane::GetPreferences()->SetBool("DID_SET_DEFAULT_UNITS", false);
    ASSERT_TRUE(GetController()->RunCommand("SetDefaultUnits"));

    // Every kind of file the program opens.
    ASSERT_NO_FATAL_FAILURE(Open("/usr/share/opencascade/data/step/screw.step"));
    ASSERT_NO_FATAL_FAILURE(Open(data / "drawing_square_in_circle.svg"));
    ASSERT_NO_FATAL_FAILURE(Open(data / "drawing_entities.dxf"));
    // Every operation dialog opened and cancelled, the 2-D ones over a
    // drawing.
    for (const char* command : {"roughing_toolpath", "finishing3d_toolpath", "cutout_toolpath",
                                "parallel_finish_toolpath", "waterline_finish_toolpath",
                                "pencil_finish_toolpath", "toolpath_contour", "toolpath_pocket", "drill"}) {
        SCOPED_TRACE(command);
        // Cancelled, so the command does not report success.
        GetController()->RunCommand(command);
        ASSERT_TRUE(mainframe::PumpUntil(Settled, 20000));
    }
    EXPECT_EQ(OperationCount(), 0u) << "every operation dialog was cancelled";
    ASSERT_NO_FATAL_FAILURE(Open(picture));

    // The sample part, machined with a roughing and a finishing.
    ASSERT_NO_FATAL_FAILURE(Open(sample));
    answers.byTitle["Define Stock"] = [](wxDialog& dialog) { Press(dialog, wxID_OK); };
    ASSERT_TRUE(GetController()->RunCommand("definestock2"));
    answers.byTitle["Toolpath Tolerance"] = [](wxDialog& dialog) {
        tl::test::DialogAnswerer::SetText(dialog, "text", "0.1");
        Press(dialog, wxID_OK);
    };
    ASSERT_TRUE(GetController()->RunCommand("settolerance"));
    answers.byTitle["Roughing Toolpath"] = [](wxDialog& dialog) { Press(dialog, wxID_OK); };
    answers.byTitle["Parallel Finish Toolpath"] = [](wxDialog& dialog) { Press(dialog, wxID_OK); };
    ASSERT_TRUE(GetController()->RunCommand("roughing_toolpath"));
    ASSERT_TRUE(GetController()->RunCommand("parallel_finish_toolpath"));
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    EXPECT_EQ(OperationCount(), 2u);
    GetController()->RunCommand("FitToWindow");

    // Calculated and inspected, simulated and the G-code saved.
    const fs::path gcode = folder / "samplerhino.ngc";
    answers.chooser = [&gcode](wxDialog& dialog) { tl::test::TypeChooserPath(dialog, gcode.wstring()); };
    bool inspected = false;
    {
        inspect_fixtures::WhenInspecting user([&](InspectDialog& dialog) {
            inspected = true;
            tl::test::WaitUntilPlaced(dialog);
            tl::test::ExpectCentredOn(dialog, *CMainFrame::Get(), "Inspect");
            CMainFrame::Get()->RefreshView();
            mainframe::PumpUntil([] { return false; }, 300);
            viewtest::SaveScreenOver(*CMainFrame::Get(), "road_main_window_inspection");
            tl::test::Click(wxWindow::FindWindowByName("idSimulate", &dialog));
            tl::test::Click(wxWindow::FindWindowByName("idSave", &dialog));
            tl::test::Click(wxWindow::FindWindowByName("idDone", &dialog));
        });
        EXPECT_TRUE(GetController()->RunCommand("InspectToolpath"));
        ASSERT_TRUE(mainframe::PumpUntil(Settled, 60000));
    }
    EXPECT_TRUE(inspected);
    EXPECT_TRUE(fs::exists(gcode));

    // The job saved and opened again.
    const fs::path job = folder / "samplerhino.tlf";
    answers.chooser = [&job](wxDialog& dialog) { tl::test::TypeChooserPath(dialog, job.wstring()); };
    EXPECT_TRUE(GetController()->RunCommand("SaveJobAs"));
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    ASSERT_TRUE(fs::exists(job));
    ASSERT_NO_FATAL_FAILURE(Open(job));
    EXPECT_EQ(OperationCount(), 2u);

    const std::string text = output.Release();
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(text), std::vector<std::string>{});
    EXPECT_EQ(answers.unshown, 0);
    EXPECT_GE(modeless.shown.size(), 1u);
    std::string seen;
    for (const std::string& title : answers.shown) seen += title + "\n";
    for (const std::string& title : modeless.shown) seen += title + "\n";
    for (const std::string& chooser : answers.choosers) seen += "(file chooser) " + chooser + "\n";
    for (const std::string& box : answers.boxes) seen += "(box) " + box + "\n";
    RecordProperty("dialogs", seen);
    std::printf("Dialogs on the road:\n%s", seen.c_str());
}

// A picture opened over a job whose toolpaths were calculated with the side
// panel scrolled to its foot: the panel loses the operations' rows and
// buttons while it stands scrolled, and must neither be laid out at a size
// the toolkit refuses nor stay scrolled past its headings.
TEST(ShownRoad, APictureReplacingACalculatedJobShowsThePanelFromItsTop)
{
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    CMainFrame* frame = CMainFrame::Get();
    const wxSize before = frame->GetSize();
    frame->SetSize(1024, 775);
    ASSERT_TRUE(mainframe::PumpUntil([frame] { return frame->GetSize() == wxSize(1024, 775); }))
        << "the window stands at " << frame->GetSize().x << " x " << frame->GetSize().y;
    const fs::path folder = mainframe::Home() / "shownroad";
    fs::create_directories(folder);
    const fs::path picture = WritePicture(folder);
    const fs::path part = fs::path(TOLVANE_LIB_TEST_DATA_DIR) / "plate_hole_binary.stl";

    CapturedErrorStream output;
    ShownAnswers answers;
    ShownModeless modeless;
    for (const char* title : {"Select Units", "Roughing Toolpath", "Image Settings"})
        answers.byTitle[title] = [](wxDialog& dialog) { Press(dialog, wxID_OK); };
    ASSERT_NO_FATAL_FAILURE(Open(part));
    ASSERT_TRUE(GetController()->RunCommand("roughing_toolpath"));
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    ASSERT_EQ(OperationCount(), 1u);

    LeftPane* panel = frame->GetSidePanel();
    panel->Scroll(0, panel->GetScrollRange(wxVERTICAL));
    ASSERT_TRUE(mainframe::PumpUntil([panel] { return panel->GetViewStart().y > 0; }))
        << "the panel scrolled towards its foot";
    {
        inspect_fixtures::WhenInspecting done([](InspectDialog& dialog) {
            EXPECT_TRUE(tl::test::WaitUntilPlaced(dialog)) << "the inspection showed";
        });
        tl::test::Click(panel->GetCalculateButton());
        ASSERT_TRUE(mainframe::PumpUntil([&done] { return done.ran() && Settled(); }, 60000))
            << "the toolpaths were calculated and the inspection ended";
    }
    ASSERT_TRUE(GetController()->GetDoc()->IsModified());
    // The unsaved job is given up ("Don't Save").
    ASSERT_NO_FATAL_FAILURE(Open(picture));
    EXPECT_EQ(answers.boxes.size(), 1u) << "the question whether to save the job";
    EXPECT_FALSE(mainframe::PartLoaded()) << "the picture replaced the part";
    EXPECT_TRUE(mainframe::PumpUntil([panel] { return panel->GetViewStart().y == 0; }))
        << "the panel stands scrolled by " << panel->GetViewStart().y << " rows";
    road::Screenshot("side_panel_after_a_picture_replaced_a_job");
    EXPECT_EQ(CapturedErrorStream::ToolkitComplaints(output.Release()), std::vector<std::string>{});
    EXPECT_EQ(answers.unshown, 0);

    frame->SetSize(before);
    mainframe::PumpUntil([frame, before] { return frame->GetSize() == before; });
}

} // namespace

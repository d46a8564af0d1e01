// The first half of the main road, walked as a user walks it in the real
// program: a part opened from a binary STL through "Open", turned in the
// orientation dialog, its stock defined in the stock dialog, the units, the
// default tools, the maximum depth, the tolerance, program zero, the machine
// and the material set, the job saved, another part opened and the job
// opened again with every value as it was (program zero's choices come back
// as a typed point: the job file keeps the point only); then damaged job
// files refused with a message and the open job left as it was. The main
// window is kept as a screenshot after every step.
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "commands/CCMDOrientGeometry.h"
#include "controller/Preferences.h"
#include "controller/Tolvane.h"
#include "dialogs/CdlgProgramZero3A.h"
#include "dialogs/OrientDialog.h"

#include "commands/command_fixtures.h"
#include "commands/road_steps.h"
#include "dialogs/dialog_screenshot.h"
#include "gui/DialogAnswerer.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using tl::test::DialogAnswerer;

// A block 60 x 40 x 25 mm whose left half stands 10 mm above a step, stood
// on its end (its length along Z) as some exporters write a part.
std::vector<CFace2> StandingStepBlock()
{
    // Turned a quarter about Y: X becomes Z, so the block stands 60 mm high.
    return command_fixtures::ExtrudedProfile({{{0, 0}, {60, 0}, {60, 15}, {30, 15}, {30, 25}, {0, 25}}}, 40,
                                             [](const Point& p) { return Point(p.z, p.y, 60 - p.x); });
}

CTolvaneDoc* Doc()
{
    return GetController()->GetDoc();
}

// Everything the road sets that a saved job must give back.
struct JobValues
{
    tl::Bounds stock;
    Point geometrySize;
    bool displayMM = false;
    std::vector<int> tools;
    double maxDepth = 0;
    double tolerance = 0;
    Point programZero;
    std::string machine;
    std::string material;
};

JobValues Values()
{
    JobValues values;
    const auto job = Doc()->GetJob();
    values.stock = job->GetStock()->GetBounds();
    values.geometrySize = Doc()->GetGeometry()->GetBounds(true).GetSize();
    values.displayMM = GetDisplayMM(*CTolvane::GetPreferences());
    for (int i = 0; i < Doc()->GetToolLibrary()->GetCount(); ++i)
        values.tools.push_back(Doc()->GetToolLibrary()->GetTool(i)->GetToolNumber());
    values.maxDepth = job->GetMaxDepth();
    values.tolerance = job->GetTolerance();
    values.programZero = job->GetProgramZero();
    values.machine = GetController()->GetMachineStore().GetCurrentMachineUuid();
    values.material = Doc()->GetMaterial().uuid;
    return values;
}

void ExpectSameValues(const JobValues& got, const JobValues& expected)
{
    for (int axis = 0; axis < 3; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(got.stock.GetMin().Coord(axis), expected.stock.GetMin().Coord(axis), 1e-6);
        EXPECT_NEAR(got.stock.GetMax().Coord(axis), expected.stock.GetMax().Coord(axis), 1e-6);
        EXPECT_NEAR(got.geometrySize.Coord(axis), expected.geometrySize.Coord(axis), 1e-4);
        EXPECT_NEAR(got.programZero.Coord(axis), expected.programZero.Coord(axis), 1e-6);
    }
    EXPECT_EQ(got.displayMM, expected.displayMM);
    EXPECT_EQ(got.tools, expected.tools);
    EXPECT_NEAR(got.maxDepth, expected.maxDepth, 1e-9);
    EXPECT_NEAR(got.tolerance, expected.tolerance, 1e-12);
    EXPECT_EQ(got.material, expected.material);
    EXPECT_EQ(got.machine, expected.machine);
}

std::vector<int> ZeroModes()
{
    int x = -1, y = -1, z = -1;
    Doc()->GetJob()->GetProgramZeroModes(x, y, z);
    return {x, y, z};
}

// The main window after a step of this road.
void Screenshot(const std::string& step)
{
    road::Screenshot("setup_road_" + step);
}

using road::Enter;
using road::Open;
using road::Settled;

// Picks the side named `name` in the orientation dialog, as a click on its
// radio button does.
void PickSide(OrientDialog& dialog, const char* name)
{
    auto* side = dynamic_cast<wxRadioButton*>(wxWindow::FindWindowByName(name, &dialog));
    ASSERT_NE(side, nullptr) << name;
    side->SetValue(true);
    wxCommandEvent click(wxEVT_RADIOBUTTON, side->GetId());
    click.SetInt(1);
    click.SetEventObject(side);
    side->GetEventHandler()->ProcessEvent(click);
}

// The height of the part's top above its bottom, 15 mm in from its low-X
// and from its high-X end: which half carries the step.
void HalfHeights(double& low, double& high)
{
    auto model = std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
    ASSERT_TRUE(model);
    const tl::Bounds bounds = model->GetBounds(true);
    const double y = (bounds.GetMin().y + bounds.GetMax().y) / 2;
    auto top = [&](double x) {
        Point first, last;
        const Point above(x, y, bounds.GetMax().z + 10), below(x, y, bounds.GetMin().z - 10);
        EXPECT_TRUE(model->IntersectLine(above, below, first, last));
        return std::max(first.z, last.z) - bounds.GetMin().z;
    };
    low = top(bounds.GetMin().x + 15);
    high = top(bounds.GetMax().x - 15);
}

TEST(SetupRoad, FromABinaryStlToASavedJobAndBack)
{
    ASSERT_TRUE(mainframe::PumpUntil(Settled));
    const fs::path folder = mainframe::Home() / "road";
    fs::create_directories(folder);
    const fs::path stl = folder / "stepblock.stl";
    std::ofstream(stl, std::ios::binary) << command_fixtures::StlBytes(StandingStepBlock());
    Screenshot("00_started");

    // Open: the file's units asked (millimetres), then the orientation
    // dialog: the suggested side lays the part flat but upside down, so the
    // user takes the other end, which puts the step up, and closes the
    // dialog with OK.
    {
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [](wxDialog& dialog) {
            auto* choice = dynamic_cast<wxSingleChoiceDialog*>(&dialog);
            ASSERT_NE(choice, nullptr);
            choice->SetSelection(0);
        });
        std::vector<int> sides;
        bool turned = false;
        wxTimer user;
        user.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            OrientDialog* dialog = CCMDOrientGeometry::Instance()->GetDialog();
            if (turned || !dialog || !dialog->IsShown()) return;
            turned = true;
            sides.push_back(CCMDOrientGeometry::Instance()->GetSide());
            Screenshot("01_orient_suggested");
            PickSide(*dialog, "idRight");
            sides.push_back(CCMDOrientGeometry::Instance()->GetSide());
            EXPECT_FALSE(tl::test::SaveDialogScreenshot(*dialog, "setup_road_01_orient_dialog").empty());
            tl::test::Click(wxWindow::FindWindowByName("idOk", dialog));
        });
        user.Start(50);
        Open(stl);
        user.Stop();
        EXPECT_TRUE(turned) << "the orientation dialog was shown";
        EXPECT_EQ(sides, (std::vector<int>{4, 5}))
            << "left suggested for a part standing on its end, right taken";
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    ASSERT_TRUE(mainframe::PartLoaded());
    const Point size = Doc()->GetGeometry()->GetBounds(true).GetSize();
    EXPECT_NEAR(size.x, 60, 1e-4);
    EXPECT_NEAR(size.y, 40, 1e-4);
    EXPECT_NEAR(size.z, 25, 1e-4);
    double low = 0, high = 0;
    HalfHeights(low, high);
    EXPECT_NEAR(low, 25, 1e-4) << "the tall half at low X, the step up";
    EXPECT_NEAR(high, 15, 1e-4) << "the step at high X";
    EXPECT_TRUE(CMainFrame::Get()->GetTitle().EndsWith(" - stepblock.stl")) << CMainFrame::Get()->GetTitle();
    Screenshot("02_oriented");

    // The stock: 5 mm more on the left and 2 mm above the part.
    const tl::Bounds part = Doc()->GetGeometry()->GetBounds(true);
    {
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [](wxDialog& dialog) {
            Enter(dialog, "idLeftMargin", "5");
            Enter(dialog, "idTopMargin", "2");
            tl::test::SaveDialogScreenshot(dialog, "setup_road_03_stock_dialog");
        });
        ASSERT_TRUE(GetController()->RunCommand("definestock2"));
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
    EXPECT_NEAR(stock.GetMin().x, part.GetMin().x - 5, 1e-9);
    EXPECT_NEAR(stock.GetMax().z, part.GetMax().z + 2, 1e-9);
    // Program zero keeps its place on the stock: the south-west corner of
    // its top.
    EXPECT_EQ(ZeroModes(), (std::vector<int>{0, 0, 1}));
    const Point zero = Doc()->GetJob()->GetProgramZero();
    EXPECT_NEAR(zero.x, stock.GetMin().x, 1e-9);
    EXPECT_NEAR(zero.y, stock.GetMin().y, 1e-9);
    EXPECT_NEAR(zero.z, stock.GetMax().z, 1e-9);
    Screenshot("03_stock");

    // The units: the question comes on a first start; this run's start
    // answered it, so it is asked as on a first start again. Inches.
    {
        CTolvane::GetPreferences()->SetBool("DID_SET_DEFAULT_UNITS", false);
        DialogAnswerer answerer;
        answerer.Answer(
            wxID_OK, [](wxDialog& dialog) { dynamic_cast<wxSingleChoiceDialog&>(dialog).SetSelection(1); });
        ASSERT_TRUE(GetController()->RunCommand("SetDefaultUnits"));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, L"Select Units");
    }
    EXPECT_FALSE(GetDisplayMM(*CTolvane::GetPreferences()));
    Screenshot("04_units_inch");

    // The default tools, from the Help menu: told that they were added.
    {
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        ASSERT_TRUE(GetController()->RunCommand("add_default_tools"));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message, L"Default tools added.");
    }
    EXPECT_GE(Doc()->GetToolLibrary()->GetCount(), 7);
    Screenshot("05_default_tools");

    // The maximum depth: three quarters of an inch, typed and confirmed.
    {
        DialogAnswerer answerer;
        answerer.Press(wxID_OK, [](wxDialog& dialog) {
            auto* entry = dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "tcDepth_"));
            ASSERT_NE(entry, nullptr);
            entry->SetValue("0.75");
        });
        ASSERT_TRUE(GetController()->RunCommand("setmaxdepth"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    EXPECT_NEAR(Doc()->GetJob()->GetMaxDepth(), 19.05, 1e-9);
    Screenshot("06_max_depth");

    // The tolerance: two thousandths of an inch.
    {
        DialogAnswerer answerer;
        answerer.Type("0.002", wxID_OK);
        ASSERT_TRUE(GetController()->RunCommand("settolerance"));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message, L"Enter Toolpath Tolerance (in)");
    }
    EXPECT_NEAR(Doc()->GetJob()->GetTolerance(), 0.0508, 1e-9);
    Screenshot("07_tolerance");

    // Program zero: the middle of the stock's height, then the centre point
    // of the plan clicked, then OK.
    {
        constexpr int kMiddleZ = 10179, kGrid = 10190;
        DialogAnswerer answerer;
        answerer.Within([](wxDialog& d) {
            auto& dialog = dynamic_cast<CdlgProgramZero3A&>(d);
            tl::test::Click(dialog, kMiddleZ);
            wxWindow* grid = dialog.FindWindow(kGrid);
            ASSERT_NE(grid, nullptr);
            ASSERT_GT(dialog.GetGridPoints().size(), 4u);
            wxMouseEvent down(wxEVT_LEFT_DOWN);
            down.SetEventObject(grid);
            down.m_x = dialog.GetGridPoints()[4].x;
            down.m_y = dialog.GetGridPoints()[4].y;
            grid->GetEventHandler()->ProcessEvent(down);
            tl::test::SaveDialogScreenshot(dialog, "setup_road_08_program_zero_dialog");
            tl::test::Click(dialog, wxID_OK);
        });
        ASSERT_TRUE(GetController()->RunCommand("SetProgramZero3a"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    {
        EXPECT_EQ(ZeroModes(), (std::vector<int>{2, 2, 2}));
        const tl::Bounds box = Doc()->GetJob()->GetStock()->GetBounds();
        EXPECT_LT(Doc()->GetJob()->GetProgramZero().Distance((box.GetMin() + box.GetMax()) / 2.0), 1e-9);
    }
    Screenshot("08_program_zero");

    // The machine: the second entry of the list, selected.
    {
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [](wxDialog& dialog) {
            auto* list = dynamic_cast<wxListBox*>(dialog.FindWindow(10001));
            ASSERT_NE(list, nullptr);
            ASSERT_GT(list->GetCount(), 1u);
            list->SetSelection(1);
        });
        ASSERT_TRUE(GetController()->RunCommand("selectmachine"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    EXPECT_EQ(GetController()->GetMachineStore().GetCurrentMachineUuid(),
              GetController()->GetMachineStore().GetMachines()[1].uuid);
    Screenshot("09_machine");

    // The material: the ninth of the list.
    {
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK, [](wxDialog& dialog) {
            auto& choice = dynamic_cast<wxSingleChoiceDialog&>(dialog);
            EXPECT_EQ(choice.GetTitle(), "Select Material");
            choice.SetSelection(8);
        });
        ASSERT_TRUE(GetController()->RunCommand("selectmaterial"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    EXPECT_EQ(Doc()->GetMaterial().uuid, MachineStore::GetMaterials()[8].uuid);
    Screenshot("10_material");

    // Saved under a name of the user's choosing.
    const JobValues saved = Values();
    const fs::path jobFile = folder / "stepblock.tlf";
    {
        DialogAnswerer answerer;
        answerer.Answer(
            wxID_OK, [&jobFile](wxDialog& dialog) { tl::test::TypeChooserPath(dialog, jobFile.wstring()); });
        ASSERT_TRUE(GetController()->RunCommand("SaveJobAs"));
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    ASSERT_TRUE(fs::exists(jobFile));
    EXPECT_FALSE(Doc()->IsModified());
    Screenshot("11_saved");

    // Closed: another part opened in its place, a plain box.
    const fs::path other = folder / "other.stl";
    std::ofstream(other, std::ios::binary) << command_fixtures::BoxStl(20, 20, 20);
    road::OpenAsSuggested(other);
    EXPECT_NEAR(Doc()->GetGeometry()->GetBounds(true).GetSize().y, 20, 1e-4);
    Screenshot("12_other_part");

    // Opened again: every value as it was saved.
    {
        DialogAnswerer answerer;
        Open(jobFile);
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    ExpectSameValues(Values(), saved);
    // Program zero is placed on the stock as it was before saving (its
    // middle), not fixed at the point it had then.
    EXPECT_EQ(ZeroModes(), (std::vector<int>{2, 2, 2}));
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_TRUE(CMainFrame::Get()->GetTitle().EndsWith(" - stepblock.tlf")) << CMainFrame::Get()->GetTitle();
    Screenshot("13_reopened");

    // Damaged job files: refused with a message, the open job unchanged.
    std::string bytes;
    {
        std::ifstream in(jobFile, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(bytes.size(), 100u);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"junk", std::string(4000, '\x5a')},
    };
    const auto geometry = Doc()->GetGeometry();
    const auto job = Doc()->GetJob();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path damaged = folder / (std::string(c.name) + ".tlf");
        std::ofstream(damaged, std::ios::binary) << c.bytes;
        DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        Open(damaged);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(
            answerer.seen()[0].message.rfind(L"The job file could not be opened: " + damaged.wstring(), 0),
            0u)
            << answerer.seen()[0].message;
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        EXPECT_EQ(Doc()->GetJob(), job);
        ExpectSameValues(Values(), saved);
        EXPECT_FALSE(Doc()->IsModified());
        Screenshot(std::string("14_refused_") + c.name);
    }
}

} // namespace

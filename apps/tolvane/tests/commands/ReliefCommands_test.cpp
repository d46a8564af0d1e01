// The relief commands driven by name through the controller: a picture
// written by the test opened as a relief (its settings dialog answered, its
// progress cancelled), the relief written through each export and read
// back, and the smoothing undone. Modal dialogs are answered by the dialog
// helper; the modeless tolerance dialog is worked by a timer.
#include "relief/ReliefModel.h"
#include "relief/RopSmoothRelief.h"

#include "controller/Tolvane.h"
#include "dialogs/CdlgImageSettings.h"
#include "dialogs/dlgTriangulate.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "gui/DialogAnswerer.h"
#include "relief/relief_fixtures.h"

#include "tolvane/import/StlReader.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"

#include "tl/core/json_value.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using relief_test::Picture;
using relief_test::ReliefOf;
using tl::test::DialogAnswerer;

/// Works a modeless window of type T while it is shown: every 20 ms the
/// next scripted step runs on the first shown T.
template <class T>
class ModelessDriver
{
public:
    // The timer starts at once, but its ticks arrive through the event loop of this thread. The
    // driver must therefore exist before the command that shows the window runs, and steps are
    // carried out while that command handles events. The handler captures this, so the driver has
    // to stay where it was made.
    ModelessDriver()
    {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Tick(); });
        m_timer.Start(20);
    }
    void Then(std::function<void(T&)> step) { m_steps.push_back(std::move(step)); }
    // True as soon as the last step has been taken off the queue, which happens before that step
    // runs.
    bool done() const { return m_steps.empty(); }

private:
    void Tick()
    {
        if (m_steps.empty()) return;
        // The list of top-level windows also holds hidden ones and windows of other types, hence
        // the cast and the shown test. With no match the tick does nothing and the step waits for
        // a later one.
        for (wxWindow* window : wxTopLevelWindows) {
            auto* target = dynamic_cast<T*>(window);
            if (!target || !target->IsShown()) continue;
            // A window hidden before the server mapped it comes back when the
            // map arrives: act only once it has been up a while, as a person
            // would.
            if (++m_shownTicks < 5) return;
            // Four ticks on a shown window pass and the fifth acts, so a step comes roughly 100 ms
            // after the window or the previous step. Starting again from zero gives the next step
            // the same delay.
            m_shownTicks = 0;
            // The step leaves the queue before it runs. A step may open a message with an event
            // loop of its own, and a tick arriving there must find the following step, not this
            // one again.
            auto step = std::move(m_steps.front());
            m_steps.pop_front();
            step(*target);
            // The step may have closed or opened windows and so changed the list being walked;
            // going on with the loop would use it after the change.
            return;
        }
    }

    wxTimer m_timer;
    std::deque<std::function<void(T&)>> m_steps;
    int m_shownTicks = 0;
};

// Sends the button event directly to the control, from where a command event travels up to its
// dialog if the control leaves it unhandled. The handlers have run when this returns. A missing
// control fails the test and ends this helper, but not its caller.
void Click(wxWindow& window, int id)
{
    wxWindow* control = window.FindWindow(id);
    ASSERT_NE(control, nullptr);
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

/// A step that types `tolerance` and presses `button`.
std::function<void(dlgTriangulate&)> Press(const char* tolerance, int button)
{
    return [tolerance, button](dlgTriangulate& dialog) {
        // A null tolerance leaves the field as the dialog shows it. The pointer itself is
        // captured, so the text must live until the step runs, as a string literal does.
        // ChangeValue sets the text without sending a text event.
        if (tolerance)
            dynamic_cast<wxTextCtrl*>(dialog.FindWindow(dlgTriangulate::kToleranceId))
                ->ChangeValue(tolerance);
        Click(dialog, button);
    };
}

struct StlExtent
{
    // The corners start inverted, so that the first vertex read replaces both. A file without
    // facets leaves them that way, and the size checks on it then fail.
    std::size_t facets = 0;
    Point lo{1e30, 1e30, 1e30};
    Point hi{-1e30, -1e30, -1e30};
    /// Edges (as rounded corner pairs) used by other than exactly two facets.
    int openEdges = 0;
};

StlExtent ReadStlExtent(const fs::path& path)
{
    std::vector<CFace2> faces;
    StlExtent extent;
    // A function that returns a value cannot use ASSERT, so a failed read is recorded and the
    // extent is built from whatever faces were read.
    EXPECT_TRUE(ReadBinaryStl(path.wstring(), faces, 10000000).success) << path;
    extent.facets = faces.size();
    using Key = std::tuple<long, long, long>;
    const auto key = [](const Pointf& p) {
        // An STL facet carries its own copy of its corners. Rounding to a thousandth, so that 14.5
        // becomes 14500, gives copies of one corner the same key despite small float differences.
        return Key(std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000));
    };
    std::map<std::pair<Key, Key>, int> edges;
    for (const CFace2& face : faces)
        for (int v = 0; v < 3; ++v) {
            const Pointf p = face[v];
            extent.lo = Point(std::min(extent.lo.x, double(p.x)), std::min(extent.lo.y, double(p.y)),
                              std::min(extent.lo.z, double(p.z)));
            extent.hi = Point(std::max(extent.hi.x, double(p.x)), std::max(extent.hi.y, double(p.y)),
                              std::max(extent.hi.z, double(p.z)));
            Key a = key(face[v]), b = key(face[(v + 1) % 3]);
            // Two neighbouring facets walk their shared edge in opposite directions, one from A to
            // B and the other from B to A. Sorting the ends makes both count under one key.
            if (b < a) std::swap(a, b);
            ++edges[{a, b}];
        }
    // A comparison adds 0 or 1, so an edge counts once however far it is from two uses: a border
    // edge has one, an edge where three facets meet has three. A closed surface gives 0.
    for (const auto& [edge, count] : edges) extent.openEdges += count != 2;
    return extent;
}

// Pictures are handed to the open command by name in its arguments, so no file question comes up
// there. The exports do ask for a file, and AnswerFile replies to that.
class ReliefCommandsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // WritePng and the reading back of the height picture go through wxImage, which handles
        // PNG only once a handler for it is registered.
        InitImageHandlers();
        // Millimetres keep the settings dialog's default sizes exact.
        CTolvane::GetPreferences()->SetBool("DisplayMM", true);
    }
    fs::path Folder()
    {
        const fs::path folder = UserDataPath().parent_path() / "pictures";
        // Creating a folder that already exists is not an error, so tests may call this as often
        // as they like.
        fs::create_directories(folder);
        return folder;
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<tlReliefModel> Relief()
    {
        // Null when the document holds no geometry or one of another kind, so callers check it
        // before use.
        return std::dynamic_pointer_cast<tlReliefModel>(Doc()->GetGeometry());
    }
    json_value FileArgs(const fs::path& path)
    {
        json_value args;
        args["filename"].set_string(path.string());
        return args;
    }
    fs::path WritePng(const std::string& name, const wxImage& picture)
    {
        const fs::path path = Folder() / name;
        EXPECT_TRUE(picture.SaveFile(wxString(path.wstring()), wxBITMAP_TYPE_PNG));
        return path;
    }
    /// Answers the next file question with `path`.
    static void AnswerFile(DialogAnswerer& answerer, const fs::path& path)
    {
        // The path is captured by value: the answer runs later, inside RunCommand, when the
        // temporary path passed by the caller is gone.
        answerer.Answer(wxID_OK,
                        [path](wxDialog& dialog) { tl::test::TypeChooserPath(dialog, path.wstring()); });
    }
    /// Answers the image settings with their defaults, changed by `edit`.
    static void AnswerSettings(DialogAnswerer& answerer, std::function<void(CdlgImageSettings&)> edit = {})
    {
        answerer.Answer(wxID_OK, [edit](wxDialog& dialog) {
            auto* settings = dynamic_cast<CdlgImageSettings*>(&dialog);
            ASSERT_NE(settings, nullptr);
            // The edit comes first because AcceptValues has to read the changed fields. Without an
            // edit the dialog's own defaults are accepted.
            if (edit) edit(*settings);
            EXPECT_TRUE(settings->AcceptValues());
        });
    }
    // The document shares the relief with the caller. A test that keeps its own pointer therefore
    // sees the heights that the commands change.
    void InstallRelief(std::shared_ptr<tlReliefModel> relief) { Doc()->SetGeometry(std::move(relief)); }
};

// ---- Opening a picture -----------------------------------------------------

TEST_F(ReliefCommandsTest, AGreyPictureBecomesAReliefOfItsSizeWithBlackLowOrHigh)
{
    // Columns run from black to white; the rows are alike.
    const fs::path gradient = WritePng("gradient.png", Picture(52, 27, [](int c, int) { return c * 5; }));
    // The left half black, the right half white.
    const fs::path step = WritePng("step.png", Picture(20, 10, [](int c, int) { return c < 10 ? 0 : 255; }));
    struct Case
    {
        const char* name;
        fs::path file;
        bool blackHigh;
        int w, h;
        double left, right; // heights of the first and last column
    };
    const Case cases[] = {
        {"gradient, black is Z-", gradient, false, 52, 27, 0.0, 10.0},
        {"gradient, black is Z+", gradient, true, 52, 27, 10.0, 0.0},
        {"step, black is Z-", step, false, 20, 10, 0.0, 10.0},
        {"step, black is Z+", step, true, 20, 10, 10.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogAnswerer answerer;
        // Capturing the case by reference is fine here, as the answer runs within this pass of the
        // loop.
        AnswerSettings(answerer, [&c](CdlgImageSettings& dialog) {
            dynamic_cast<wxRadioButton*>(DialogAnswerer::Find(dialog, c.blackHigh ? "blackHigh" : "blackLow"))
                ->SetValue(true);
        });
        tl::test::LongWorkSeen work;
        ASSERT_TRUE(Controller().RunCommand("open_image_file", FileArgs(c.file))) << answerer.unexpected();
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].title, L"Image Settings");
        // Decoded behind the busy window, built behind the progress window.
        EXPECT_EQ(work.texts, (std::vector<std::wstring>{L"Loading File...", L"Load Image"}));
        EXPECT_EQ(work.notWorking, 0);
        const auto relief = Relief();
        ASSERT_NE(relief, nullptr);
        EXPECT_EQ(relief->GetGridWidth(), c.w);
        EXPECT_EQ(relief->GetGridHeight(), c.h);
        // The default width of 200 mm is spread over the gaps between columns, not over the
        // columns: 52 columns give 200 / 51, about 3.92 mm, and 20 columns give 200 / 19, about
        // 10.53 mm.
        EXPECT_DOUBLE_EQ(relief->GetDx(), 200.0 / (c.w - 1));
        EXPECT_DOUBLE_EQ(relief->GetDy(), relief->GetDx());
        // Visits just the first and the last row, for example 0 and 26 of 27. The cases need at
        // least two rows, since a height of one would make the step zero and the loop endless.
        for (int row = 0; row < c.h; row += c.h - 1) {
            // The gradient's last column is 51 * 5 = 255, full white, so both pictures span the
            // whole default height from 0 to 10. Black high swaps the two ends.
            EXPECT_NEAR(relief->GetHeight(0, row), c.left, 1e-5);
            EXPECT_NEAR(relief->GetHeight(c.w - 1, row), c.right, 1e-5);
        }
        // Opening a picture replaces the geometry without leaving anything to undo.
        EXPECT_TRUE(Doc()->GetUndoList().empty());
        EXPECT_TRUE(shell.errors.empty());
    }
}

TEST_F(ReliefCommandsTest, ALargePictureIsReducedToTheDensity)
{
    const fs::path path =
        WritePng("large.png", Picture(3000, 2000, [](int c, int r) { return (c + r) % 256; }));
    DialogAnswerer answerer;
    // The density as typed in full: the field shows it to one decimal.
    AnswerSettings(answerer, [](CdlgImageSettings& dialog) {
        dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "density"))->ChangeValue("5.905511811023622");
    });
    ASSERT_TRUE(Controller().RunCommand("open_image_file", FileArgs(path)));
    const auto relief = Relief();
    ASSERT_NE(relief, nullptr);
    // At the default width of 200 mm the typed density gives 200 * 5.9055 = 1181.1, so 1181
    // columns. Keeping the 3:2 shape gives 1181 * 2 / 3 = 787.3, so 787 rows. The spacing is then
    // 200 / 1180.
    EXPECT_EQ(relief->GetGridWidth(), 1181);
    EXPECT_EQ(relief->GetGridHeight(), 787);
    EXPECT_NEAR(relief->GetDx(), 0.1694915254237288, 1e-15);
}

TEST_F(ReliefCommandsTest, PicturesThatCannotBecomeAReliefChangeNothing)
{
    const auto before = command_fixtures::BoxModel(10, 10, 10);
    Doc()->SetGeometry(before);
    const fs::path junk = Folder() / "junk.png";
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the command opens it.
    std::ofstream(junk) << "not a picture";
    struct Case
    {
        const char* name;
        fs::path file;
        int settingsAnswer; // 0: the settings dialog is not shown
        const char* error;  // null: cancelled
    };
    // A picture one pixel wide or high has no gap between pixels in that direction, so no cell can
    // be built from it. These are refused before the settings are asked, while the last case gets
    // as far as the dialog.
    const Case cases[] = {
        {"one pixel wide", WritePng("column.png", Picture(1, 8, [](int, int) { return 0; })), 0,
         "The picture must be at least 2 pixels wide and 2 pixels high."},
        {"one pixel high", WritePng("row.png", Picture(8, 1, [](int, int) { return 0; })), 0,
         "The picture must be at least 2 pixels wide and 2 pixels high."},
        {"not a picture", junk, 0, "File could not be oppened"},
        {"a missing file", Folder() / "gone.png", 0, "File could not be oppened"},
        {"settings cancelled", WritePng("fine.png", Picture(8, 8, [](int, int) { return 9; })), wxID_CANCEL,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        DialogAnswerer answerer;
        // A case with no answer queued also proves that no dialog came up, because one would be
        // counted as unexpected.
        if (c.settingsAnswer) answerer.Answer(c.settingsAnswer);
        EXPECT_FALSE(Controller().RunCommand("open_image_file", FileArgs(c.file)));
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_TRUE(answerer.done());
        // Cancelling the settings makes the command return false just as a failure does; the
        // difference is that no error is reported.
        if (c.error) {
            ASSERT_EQ(shell.errors.size(), 1u);
            EXPECT_EQ(shell.errors[0], c.error);
        } else {
            EXPECT_TRUE(shell.errors.empty());
        }
        // Compares the pointers, so even an identical box put in place of the old one would fail.
        EXPECT_EQ(Doc()->GetGeometry(), before);
    }
}

TEST_F(ReliefCommandsTest, CancellingTheProgressLeavesTheDocument)
{
    const auto before = command_fixtures::BoxModel(10, 10, 10);
    Doc()->SetGeometry(before);
    // Large enough that the build is still running when Cancel is pressed.
    const fs::path path =
        WritePng("big.png", Picture(4000, 3000, [](int c, int r) { return (c * r) % 256; }));
    DialogAnswerer answerer;
    AnswerSettings(answerer, [](CdlgImageSettings& dialog) {
        // Without resizing, all 12 million pixels go into the build, which gives the timer time to
        // find the progress window. The 4000 columns over 1000 mm make about 4 to the millimetre;
        // the default 200 mm would make 20.
        dynamic_cast<wxCheckBox*>(DialogAnswerer::Find(dialog, "allowResize"))->SetValue(false);
        // Wide enough that the picture's own density is a modest one.
        dynamic_cast<wxTextCtrl*>(DialogAnswerer::Find(dialog, "xSize"))->ChangeValue("1000");
    });
    bool pressed = false;
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&pressed](wxTimerEvent&) {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
            // The flag keeps Cancel from being pressed a second time, as the timer goes on firing
            // every millisecond until the command returns.
            if (!progress || pressed) continue;
            Click(*progress, wxID_CANCEL);
            pressed = true;
        }
    });
    press.Start(1);
    EXPECT_FALSE(Controller().RunCommand("open_image_file", FileArgs(path)));
    press.Stop();
    EXPECT_TRUE(pressed);
    ASSERT_EQ(shell.errors.size(), 1u);
    // Cancelling here is reported like a failed read, unlike cancelling the settings dialog, which
    // reports nothing.
    EXPECT_EQ(shell.errors[0], "Error reading image file.");
    EXPECT_EQ(Doc()->GetGeometry(), before);
}

// ---- Exports ---------------------------------------------------------------

TEST_F(ReliefCommandsTest, ExportsNeedAReliefWithASurface)
{
    struct Case
    {
        const char* name;
        std::shared_ptr<CGeometry> geometry;
        const char* command;
        const char* error;
    };
    const auto box = command_fixtures::BoxModel(5, 5, 5);
    // This is a relief by type, but six columns in a single row enclose no cell. It passes the
    // check on the kind of model and is stopped by the one on its surface.
    const auto oneRow = ReliefOf(6, 1, [](int i, int) { return i; });
    const Case cases[] = {
        {"3D of a polygon model", box, "SaveRelief3d",
         "Save Relief as STL requires a relief model loaded from an image."},
        {"picture of a polygon model", box, "SaveReliefAsBitmap", "Geometry is not a bitmap."},
        {"solid of a polygon model", box, "SaveSTL", "Geometry is not a bitmap."},
        {"3D of one row", oneRow, "SaveRelief3d", "The relief model has no surface to export."},
        {"smoothing a polygon model", box, "SmoothBitmap", "Geometry is not bitmap or relief"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        Doc()->SetGeometry(c.geometry);
        DialogAnswerer answerer;
        EXPECT_FALSE(Controller().RunCommand(c.command));
        // The model is checked before the type or file question, so the user is not led through
        // dialogs for an export that cannot happen.
        EXPECT_TRUE(answerer.seen().empty()) << "nothing is asked";
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], c.error);
    }
}

TEST_F(ReliefCommandsTest, EachExportIsWrittenAndReadsBack)
{
    // A 30 x 20 relief, cells of 0.5, a raised block in the middle 4 high.
    InstallRelief(ReliefOf(
        30, 20, [](int i, int j) { return i > 8 && i < 20 && j > 5 && j < 14 ? 4.0 : 0.0; }, 0.5));
    const fs::path folder = Folder();

    {
        SCOPED_TRACE("height picture");
        DialogAnswerer answerer;
        AnswerFile(answerer, folder / "heights.png");
        tl::test::LongWorkSeen work;
        ASSERT_TRUE(Controller().RunCommand("SaveReliefAsBitmap"));
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Saving File..."}) << "written on a worker";
        wxImage picture;
        ASSERT_TRUE(picture.LoadFile(wxString((folder / "heights.png").wstring()), wxBITMAP_TYPE_PNG));
        EXPECT_EQ(picture.GetWidth(), 30);
        EXPECT_EQ(picture.GetHeight(), 20);
        // The lowest height becomes 0 and the highest 255. Both pixels give the same result if the
        // rows are counted from the other end: row 10 of 20 becomes row 9, still inside the block,
        // so this does not check the row order.
        EXPECT_EQ(picture.GetRed(0, 0), 0);
        EXPECT_EQ(picture.GetRed(10, 10), 255);
    }
    {
        SCOPED_TRACE("closed solid");
        DialogAnswerer answerer;
        AnswerFile(answerer, folder / "solid.stl");
        ASSERT_TRUE(Controller().RunCommand("SaveSTL"));
        const StlExtent solid = ReadStlExtent(folder / "solid.stl");
        EXPECT_GT(solid.facets, 0u);
        EXPECT_EQ(solid.openEdges, 0) << "closed";
        EXPECT_NEAR(solid.hi.x - solid.lo.x, 14.5, 1e-4);
        EXPECT_NEAR(solid.hi.y - solid.lo.y, 9.5, 1e-4);
        EXPECT_NEAR(solid.hi.z, 4.0, 1e-4);
        // The solid gets a floor 0.1 below the lowest height, here 0, so that it has thickness
        // where the relief is flat on the ground.
        EXPECT_NEAR(solid.lo.z, -0.1, 1e-4);
    }
    {
        SCOPED_TRACE("full grid");
        DialogAnswerer answerer;
        // Answers are used in the order they are queued: the type question comes first, then the
        // file question.
        answerer.Press("Faster but Larger");
        AnswerFile(answerer, folder / "grid.stl");
        tl::test::LongWorkSeen work;
        ASSERT_TRUE(Controller().RunCommand("SaveRelief3d"));
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Saving File..."}) << "written on a worker";
        const StlExtent grid = ReadStlExtent(folder / "grid.stl");
        // Two triangles for each of the 29 * 19 = 551 cells, 1102 in all, whether the cell is flat
        // or not.
        EXPECT_EQ(grid.facets, 2u * 29 * 19);
        EXPECT_NEAR(grid.hi.x, 14.5, 1e-4);
        EXPECT_NEAR(grid.hi.y, 9.5, 1e-4);
    }
    {
        SCOPED_TRACE("reduced mesh");
        DialogAnswerer answerer;
        answerer.Press("Slower but Smaller");
        AnswerFile(answerer, folder / "reduced.stl");
        // The driver has to be in place before RunCommand, which does not return until the
        // tolerance dialog has been dealt with.
        ModelessDriver<dlgTriangulate> tolerance;
        tolerance.Then(Press("0.05 mm", wxID_OK));
        ASSERT_TRUE(Controller().RunCommand("SaveRelief3d"));
        EXPECT_TRUE(tolerance.done());
        EXPECT_TRUE(answerer.done());
        const StlExtent reduced = ReadStlExtent(folder / "reduced.stl");
        EXPECT_GT(reduced.facets, 0u);
        // The flat ground and the flat top of the block can be covered by larger triangles, so the
        // count must fall below the 1102 of the full grid while the outline and the height stay
        // the same.
        EXPECT_LT(reduced.facets, 2u * 29 * 19);
        EXPECT_NEAR(reduced.lo.x, 0.0, 1e-4);
        EXPECT_NEAR(reduced.hi.x, 14.5, 1e-4);
        EXPECT_NEAR(reduced.lo.y, 0.0, 1e-4);
        EXPECT_NEAR(reduced.hi.y, 9.5, 1e-4);
        EXPECT_NEAR(reduced.hi.z, 4.0, 1e-4);
    }
    EXPECT_TRUE(shell.errors.empty());
}

// Files on a full disk: the name is a link to /dev/full, which opens but
// takes no byte.
TEST_F(ReliefCommandsTest, FilesThatCannotBeWrittenAreReported)
{
    InstallRelief(ReliefOf(10, 8, [](int i, int j) { return i * j * 0.1; }));
    // create_symlink throws if the name is already taken, so this relies on a folder without those
    // files.
    for (const char* name : {"full.png", "full.stl"}) fs::create_symlink("/dev/full", Folder() / name);
    struct Case
    {
        const char* name;
        const char* command;
        const char* type; // the answer to the type question, or null
        fs::path file;
        const char* error;
    };
    // The last case fails for its extension, not for the disk: this export refuses .obj with the
    // same message as a failed write, and must leave no file behind.
    const Case cases[] = {
        {"picture", "SaveReliefAsBitmap", nullptr, Folder() / "full.png", "Error saving relief file."},
        {"solid", "SaveSTL", nullptr, Folder() / "full.stl", "Error saving relief."},
        {"full grid", "SaveRelief3d", "Faster but Larger", Folder() / "full.stl",
         "Error saving STL file (fast)."},
        {"full grid as obj", "SaveRelief3d", "Faster but Larger", Folder() / "r.obj",
         "Error saving STL file (fast)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        DialogAnswerer answerer;
        if (c.type) answerer.Press(c.type);
        AnswerFile(answerer, c.file);
        EXPECT_FALSE(Controller().RunCommand(c.command));
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], c.error);
    }
    EXPECT_FALSE(fs::exists(Folder() / "r.obj"));
}

TEST_F(ReliefCommandsTest, TheReducedExportReportsAFileItCannotWriteAndLetsTheUserGoOn)
{
    InstallRelief(ReliefOf(10, 8, [](int i, int j) { return i * j * 0.1; }));
    fs::create_symlink("/dev/full", Folder() / "full.stl");
    DialogAnswerer answerer;
    answerer.Press("Slower but Smaller");
    AnswerFile(answerer, Folder() / "full.stl");
    // The dialogs come in a fixed order: type question, file, message, file, message. That makes
    // five in all, with the two messages at indices 2 and 4.
    answerer.Answer(wxID_OK); // the message
    AnswerFile(answerer, Folder() / "r.dat");
    answerer.Answer(wxID_OK); // the message
    ModelessDriver<dlgTriangulate> tolerance;
    // The first OK fails on the full disk and the second on the extension .dat. The tolerance
    // dialog stays usable after both, with 0.1 still in its field, until the third step cancels it
    // and the command ends as not done.
    tolerance.Then(Press("0.1", wxID_OK));
    tolerance.Then(Press(nullptr, wxID_OK));
    tolerance.Then(Press(nullptr, wxID_CANCEL));
    EXPECT_FALSE(Controller().RunCommand("SaveRelief3d"));
    EXPECT_TRUE(tolerance.done());
    EXPECT_EQ(answerer.unexpected(), 0);
    ASSERT_EQ(answerer.seen().size(), 5u);
    EXPECT_EQ(answerer.seen()[2].message, L"Error saving STL file.");
    EXPECT_EQ(answerer.seen()[4].message, L"Invalid file extension");
    // The write failure also reaches the shell's errors, while the refused extension is told in
    // its message alone.
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "Error saving STL file.");
    EXPECT_FALSE(fs::exists(Folder() / "r.dat"));
}

TEST_F(ReliefCommandsTest, CancelledQuestionsWriteNothing)
{
    InstallRelief(ReliefOf(10, 8, [](int i, int) { return i; }));
    struct Case
    {
        const char* name;
        const char* command;
        const char* type;
        bool ok; // ended successfully rather than cancelled
    };
    const Case cases[] = {
        {"picture", "SaveReliefAsBitmap", nullptr, false},
        {"solid", "SaveSTL", nullptr, false},
        {"full grid", "SaveRelief3d", "Faster but Larger", false},
        {"type question closed", "SaveRelief3d", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        DialogAnswerer answerer;
        if (c.type) answerer.Press(c.type);
        // This cancels whichever question comes next: the file question in the first three cases,
        // the type question itself in the last. Closing the type question counts as success,
        // cancelling the file does not.
        answerer.Answer(wxID_CANCEL);
        EXPECT_EQ(Controller().RunCommand(c.command), c.ok);
        EXPECT_TRUE(shell.errors.empty());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    // Folder() creates the folder if need be, so there is a directory to look at. The check needs
    // a folder to which no earlier test has written.
    EXPECT_TRUE(fs::is_empty(Folder()));
}

// ---- Smoothing -------------------------------------------------------------

std::vector<float> Heights(const tlReliefModel& relief)
{
    // A copy of the heights, row by row, which later changes to the relief do not touch. The tests
    // compare such copies with ==, without tolerance, so a restored relief must match exactly.
    std::vector<float> heights;
    for (int j = 0; j < relief.GetGridHeight(); ++j)
        for (int i = 0; i < relief.GetGridWidth(); ++i)
            heights.push_back(static_cast<float>(relief.GetHeight(i, j)));
    return heights;
}

TEST_F(ReliefCommandsTest, SmoothingIsOneUndoableEntryThatRestoresTheHeightsExactly)
{
    // A checkerboard of 4 x 4 squares at heights 0 and 3: point (5, 2) gives 1 + 0, odd, so 3. The
    // many steps ensure that smoothing has something to change.
    const auto relief = ReliefOf(24, 16, [](int i, int j) { return (i / 4 + j / 4) % 2 ? 3.0 : 0.0; });
    InstallRelief(relief);
    const std::vector<float> original = Heights(*relief);

    DialogAnswerer answerer;
    answerer.Answer(wxID_OK, [](wxDialog& dialog) {
        dynamic_cast<wxSlider*>(DialogAnswerer::Find(dialog, "level"))->SetValue(100);
    });
    ASSERT_TRUE(Controller().RunCommand("SmoothBitmap"));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"Smooth Bitmap");
    const std::vector<float> once = Heights(*relief);
    EXPECT_NE(once, original);

    // Accepted without touching the slider. The second pass starts from the heights of the first,
    // so the two entries hold different states and the order of undoing matters.
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("SmoothBitmap"));
    EXPECT_NE(Heights(*relief), once);
    ASSERT_EQ(Doc()->GetUndoList().size(), 2u);
    for (const auto& entry : Doc()->GetUndoList()) EXPECT_EQ(entry->GetName(), L"Smooth Relief");

    ASSERT_TRUE(Doc()->Undo());
    EXPECT_EQ(Heights(*relief), once);
    ASSERT_TRUE(Doc()->Undo());
    EXPECT_EQ(Heights(*relief), original);

    answerer.Answer(wxID_CANCEL);
    EXPECT_FALSE(Controller().RunCommand("SmoothBitmap"));
    EXPECT_TRUE(shell.errors.empty());
    // Both undos have emptied the list, and the cancelled third smoothing must add nothing to it.
    EXPECT_TRUE(Doc()->GetUndoList().empty());
    EXPECT_EQ(Heights(*relief), original);
}

// The smoothing's worker holds at a chosen step of its progress until the
// test moves the hold on (to a later step, or to none), so that what the test
// does lands between two iterations whatever the machine's speed. Every wait
// is bounded, so that a broken case cannot hang the run.
struct HeldSmoothing
{
    // The hook is a plain function without arguments, so its state has to be static, and only one
    // hold can be in use at a time. The values are atomic because the worker and the window thread
    // both use them.
    static inline std::atomic<int> steps{0};
    static inline std::atomic<int> holdAt{0};
    static inline std::atomic<int> heldAt{0};
    static void Hook()
    {
        const int step = ++steps;
        // Holds on an exact match only. A hold moved to a step the worker has already passed never
        // takes effect, and with holdAt at 0 nothing is held, since the first step counts as 1.
        if (step != holdAt) return;
        // Announced before the wait begins, so that the window thread can see the hold and release
        // it. The value is not cleared on release; Held() therefore compares it with the current
        // holdAt.
        heldAt = step;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (holdAt == step && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    explicit HeldSmoothing(int at)
    {
        steps = 0;
        heldAt = 0;
        holdAt = at;
        // Installed last, after the counters are reset, so that no step is counted against the
        // values of an earlier test.
        tl::progress::set_step_hook(&Hook);
    }
    ~HeldSmoothing()
    {
        // Releases a worker that may still be waiting before the hook is taken away.
        holdAt = 0;
        tl::progress::set_step_hook(nullptr);
    }
    /// The worker waits at the step the hold is at.
    static bool Held() { return heldAt != 0 && heldAt == holdAt; }
    /// Lets the worker go on to `next` (0: to the end).
    static void MoveOn(int next = 0) { holdAt = next; }
    /// Waits on this thread, handling no event, until the worker holds at
    /// `step`.
    static bool WaitFor(int step)
    {
        // The hold must have been moved to this step beforehand. Otherwise the wait runs its full
        // 20 seconds and the result is false.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (heldAt != step && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return heldAt == step;
    }
};

TEST_F(ReliefCommandsTest, ACancelledSmoothingLeavesTheReliefAsItWasAndRecordsNothing)
{
    const auto relief = ReliefOf(24, 16, [](int i, int j) { return (i / 4 + j / 4) % 2 ? 3.0 : 0.0; });
    InstallRelief(relief);
    const std::vector<float> original = Heights(*relief);
    // Clears whatever installing the relief did to the flag, so that the check at the end speaks
    // of the smoothing alone.
    Doc()->ClearModified();

    DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    HeldSmoothing hold(40);
    bool pressed = false;
    bool sawChange = false;
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Works over several ticks: wait for the hold, wait until changed heights show, press
        // Cancel, and on a later tick release the worker. Once released nothing is held any more,
        // and further ticks do nothing.
        if (!HeldSmoothing::Held()) return;
        if (pressed) {
            // The command's loop polled the dialog after the click: the tree
            // is killed before the worker goes on.
            HeldSmoothing::MoveOn();
            return;
        }
        // The heights reached so far reach the relief on this thread, a
        // moment after the worker handed them over.
        sawChange = Heights(*relief) != original;
        if (!sawChange) return;
        for (wxWindow* window : wxTopLevelWindows) {
            auto* progress = dynamic_cast<wxGenericProgressDialog*>(window);
            if (!progress) continue;
            Click(*progress, wxID_CANCEL);
            pressed = true;
        }
    });
    press.Start(5);
    EXPECT_FALSE(Controller().RunCommand("SmoothBitmap"));
    press.Stop();
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(sawChange) << "the relief was half smoothed when Cancel was pressed";
    EXPECT_TRUE(shell.errors.empty());
    // The relief had visibly changed before the click, so equality here means that the old heights
    // were put back, not that nothing had happened yet.
    EXPECT_EQ(Heights(*relief), original);
    EXPECT_TRUE(Doc()->GetUndoList().empty());
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Global because the hook cannot capture anything, and atomic because the window thread sets it
// while the worker reads it.
std::atomic<bool> g_smoothingRunsOutOfMemory{false};

/// Holds as HeldSmoothing does, then runs out of memory once told to.
void HoldThenRunOutOfMemory()
{
    // The hold comes before the check, so a flag set while the worker waits takes effect at the
    // very step it is released from.
    HeldSmoothing::Hook();
    if (g_smoothingRunsOutOfMemory) throw std::bad_alloc();
}

TEST_F(ReliefCommandsTest, ASmoothingThatFailsPutsTheReliefBackAndSaysSo)
{
    const auto relief = ReliefOf(24, 16, [](int i, int j) { return (i / 4 + j / 4) % 2 ? 3.0 : 0.0; });
    InstallRelief(relief);
    const std::vector<float> original = Heights(*relief);
    Doc()->ClearModified();

    DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    HeldSmoothing hold(40);
    // Replaces the hook that the constructor of hold has just installed; its destructor removes
    // this one as well.
    tl::progress::set_step_hook(&HoldThenRunOutOfMemory);
    bool sawChange = false;
    wxTimer fail;
    fail.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (sawChange || !HeldSmoothing::Held()) return;
        // The heights reached so far reach the relief on this thread, a
        // moment after the worker handed them over.
        sawChange = Heights(*relief) != original;
        if (!sawChange) return;
        // Set before the release. The other way round, the worker could pass the check and go on
        // smoothing before the flag was up.
        g_smoothingRunsOutOfMemory = true;
        HeldSmoothing::MoveOn();
    });
    fail.Start(5);
    EXPECT_FALSE(Controller().RunCommand("SmoothBitmap"));
    fail.Stop();
    // The flag outlives the test, so it is lowered again for any later use of the hook.
    g_smoothingRunsOutOfMemory = false;
    HeldSmoothing::MoveOn();
    EXPECT_TRUE(sawChange) << "the relief was half smoothed when memory ran out";
    ASSERT_EQ(shell.errors.size(), 1u);
    // rfind with position 0 tests for a prefix. What follows is left open, as the text of
    // std::bad_alloc differs between libraries.
    EXPECT_EQ(shell.errors[0].rfind("Error smooting relief.\nMemory Allocation Error: ", 0), 0u)
        << shell.errors[0];
    EXPECT_EQ(Heights(*relief), original);
    EXPECT_TRUE(Doc()->GetUndoList().empty());
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(ReliefCommandsTest, TheSmoothingWorkerHandsItsHeightsToTheWindowThread)
{
    const auto relief = ReliefOf(24, 16, [](int i, int j) { return (i / 4 + j / 4) % 2 ? 3.0 : 0.0; });
    // What the same smoothing gives when it runs on this thread alone.
    const auto alone = relief->CopyDeep();
    {
        // Runs before the hold is installed, so none of its steps can be held, and on a copy, so
        // the relief under test keeps its heights. The level given here has to match what the
        // dialog yields when accepted unchanged, or the final comparison fails.
        tlRopSmoothRelief reference(50, -1);
        std::shared_ptr<undo::tlUndo> unused;
        ASSERT_TRUE(reference.SilentExecute(alone.get(), unused, tl::make_progress()));
    }
    InstallRelief(relief);
    const std::vector<float> original = Heights(*relief);

    DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    constexpr int kHoldAt = 20;
    HeldSmoothing hold(kHoldAt);
    bool looked = false;
    bool stayed = false;
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (looked || !HeldSmoothing::Held()) return;
        looked = true;
        // Between the two holds the worker stores the heights it reached.
        // This thread, which draws the relief, handles no event meanwhile:
        // the relief it reads must not change under it.
        const std::vector<float> before = Heights(*relief);
        // Keeping the pointer catches a grid that is exchanged, and comparing the heights catches
        // one that is written in place. Owning the old grid also prevents a new one from appearing
        // at the same address.
        const std::shared_ptr<ReliefGrid> grid = relief->GetGrid();
        HeldSmoothing::MoveOn(kHoldAt + 1);
        const bool next = HeldSmoothing::WaitFor(kHoldAt + 1);
        // If the worker did not reach the next step in time, the wait proved nothing, so that
        // counts as a failure too.
        stayed = next && relief->GetGrid() == grid && Heights(*relief) == before;
        HeldSmoothing::MoveOn();
    });
    look.Start(5);
    // The result is checked only after the timer has stopped and the hold is released, so a failed
    // command cannot leave the test with a worker still waiting.
    const bool smoothed = Controller().RunCommand("SmoothBitmap");
    look.Stop();
    HeldSmoothing::MoveOn();
    ASSERT_TRUE(smoothed);
    EXPECT_TRUE(looked);
    EXPECT_TRUE(stayed) << "the worker changed the relief while the window thread was drawing it";
    EXPECT_EQ(Heights(*relief), Heights(*alone)) << "the final heights reach the relief";
    // A single undo goes back to the start, although the heights reached the relief in several
    // portions.
    ASSERT_TRUE(Doc()->Undo());
    EXPECT_EQ(Heights(*relief), original);
    EXPECT_EQ(answerer.unexpected(), 0);
}

} // namespace

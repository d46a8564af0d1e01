// The commands that open a part from a drawing or the older model format,
// and flat-face recognition, driven by name through the controller with
// their questions answered by the dialog helper.
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/slab_checks.h"
#include "gui/DialogAnswerer.h"
#include "import/dxf_fixtures.h"
#include "model/mesh_fixtures.h"
#include "relief/relief_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dxftest::Group;

constexpr double kPi = 3.14159265358979323846;

// Tests call RunCommand by name and then read the document back through these helpers. Dialogs
// open while the command runs, so each expected answer has to be queued before the call.
class DrawingCommandsTest : public tl::test::ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        // Thicknesses are typed and proposed in the display unit, so this makes a typed "4" mean 4
        // mm. The one test that needs inches switches it back itself.
        SetDisplayMM(*CTolvane::GetPreferences(), true);
    }
    // Files go to a "drawings" folder beside the user data folder, and a repeated name overwrites
    // the earlier file. Binary mode keeps the line ends as given, and the temporary stream closes
    // at the end of its statement, so the file is complete before its path is returned.
    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path path = UserDataPath().parent_path() / "drawings" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Builds the arguments that both opening commands take. The "no file chosen" cases pass an
    // empty json_value instead, which makes the command ask for a file.
    json_value File(const std::string& path)
    {
        json_value args;
        args["filename"].set_string(path);
        return args;
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    // Null when the document holds no geometry or geometry of another type, so a test should
    // assert on it, or go through SlabFaces, before dereferencing.
    std::shared_ptr<CPolygonModel2> Model()
    {
        return std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
    }
    // Finds a command that is waiting in the controller's queue, by name alone. Entries stay from
    // earlier steps unless the queue is cleared, so clear it before the command under test.
    bool Queued(const std::string& name)
    {
        const auto& queue = Controller().GetQueue();
        return std::any_of(queue.begin(), queue.end(), [&](const auto& r) { return r.name == name; });
    }
    // The slab's triangles, after checking that the model is one 2-D object.
    std::vector<CFace2> SlabFaces()
    {
        const auto model = Model();
        EXPECT_TRUE(model && model->Is2D() && model->GetObjectCount() == 1);
        // EXPECT_TRUE does not stop the function, so this guard prevents a null model or a missing
        // object from being dereferenced. The empty list it returns then goes to the caller's
        // volume check, which fails as well.
        if (!model || model->GetObjectCount() != 1) return {};
        return model->GetObjects()[0]->GetTriangles();
    }
    // A part in the document before the command runs.
    void PutBox()
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(3, 3, 3));
        // Starting from an empty queue means that whatever is found in it later was put there by
        // the command under test.
        Controller().ClearQueue();
    }
};

// A 40 x 20 mm plate with a hole of radius 5 mm in its middle, drawn in a
// unit of `mmPerUnit` millimetres.
std::vector<Group> Plate(double mmPerUnit)
{
    // Drawing numbers per millimetre. For inches u is 1 / 25.4, so the 40 mm side is written as
    // about 1.5748; for microns u is 1000 and the side is written as 40000.
    const double u = 1.0 / mmPerUnit;
    return dxftest::Join(
        {dxftest::Rectangle(0, 0, 40 * u, 20 * u), dxftest::Circle("0", 20 * u, 10 * u, 5 * u)});
}

// About 721.46 mm². It holds for every declared unit, because Plate divides by the same factor
// that the import has to multiply by.
constexpr double kPlateArea = 800.0 - kPi * 25.0;

// The thickness question answered with `text` (display unit millimetres).
void AnswerThickness(tl::test::DialogAnswerer& answerer, const char* text)
{
    // Answers are used in the order they were queued, so where the units question comes first its
    // answer must be queued before this one.
    answerer.Type(text, wxID_OK);
}

TEST_F(DrawingCommandsTest, ADxfPlateKeepsItsSizeInEveryDeclaredUnit)
{
    struct Case
    {
        const char* name;
        std::vector<Group> header;
        double mmPerUnit;
        const wchar_t* proposed; // the thickness first shown
    };
    // The proposal follows the family of the unit, not the unit itself: foot and mil propose 25.4
    // mm just as inch does, and metre and micron propose 1 mm. The last two rows leave out
    // $INSUNITS, so $MEASUREMENT alone decides between millimetres and inches.
    const Case cases[] = {
        {"inch", {{9, "$INSUNITS"}, {70, "1"}}, 25.4, L"25.400"},
        {"foot", {{9, "$INSUNITS"}, {70, "2"}}, 304.8, L"25.400"},
        {"millimetre", {{9, "$INSUNITS"}, {70, "4"}}, 1.0, L"1.000"},
        {"centimetre", {{9, "$INSUNITS"}, {70, "5"}}, 10.0, L"1.000"},
        {"metre", {{9, "$INSUNITS"}, {70, "6"}}, 1000.0, L"1.000"},
        {"mil", {{9, "$INSUNITS"}, {70, "9"}}, 0.0254, L"25.400"},
        {"micron", {{9, "$INSUNITS"}, {70, "13"}}, 0.001, L"1.000"},
        {"$MEASUREMENT metric", {{9, "$MEASUREMENT"}, {70, "1"}}, 1.0, L"1.000"},
        {"$MEASUREMENT imperial", {{9, "$MEASUREMENT"}, {70, "0"}}, 25.4, L"25.400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The controller is shared by all the cases, so an entry left by an earlier one could
        // upset the orientation check at the end of the loop.
        Controller().ClearQueue();
        const std::string path = Write("plate.dxf", dxftest::File(Plate(c.mmPerUnit), c.header));
        // Both the answerer and the work watcher are made anew for each case and before the
        // command, so the counts below cover this one import only.
        tl::test::DialogAnswerer answerer;
        AnswerThickness(answerer, "4");
        tl::test::LongWorkSeen work;
        ASSERT_TRUE(Controller().RunCommand("Extrude2D", File(path)));
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Loading File..."}) << "read on a worker";
        EXPECT_EQ(work.notWorking, 0);
        // A declared unit asks no units question: the one dialog was the
        // thickness.
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        ASSERT_EQ(answerer.seen().size(), 1u);
        // This is the text the box held when it opened, before "4" was typed over it.
        EXPECT_EQ(answerer.seen()[0].text, c.proposed);

        const std::vector<CFace2> faces = SlabFaces();
        slabcheck::ExpectClosed(faces);
        // The volume should be about 721.46 * 4 = 2885.8 mm³. The margin of one part in a thousand
        // leaves room for the round hole being made of flat triangles.
        EXPECT_NEAR(slabcheck::SlabVolume(faces), kPlateArea * 4.0, 1e-3 * kPlateArea * 4.0);
        // The stock must match the part's own box with no margin added, which shows that the job
        // was set up from the converted sizes.
        const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
        EXPECT_NEAR(stock.GetSize().x, 40, 1e-3);
        EXPECT_NEAR(stock.GetSize().y, 20, 1e-3);
        EXPECT_NEAR(stock.GetSize().z, 4, 1e-3);
        // The slab lies as drawn: no orientation step.
        EXPECT_FALSE(Queued("orientgeometry"));
    }
}

// Outlines must be joined across layers and across a small gap: 0.0015 inch is about 0.038 mm.
// What is solid then depends on nesting, not on layer names.
TEST_F(DrawingCommandsTest, LinesOnSeveralLayersWithGapsAndNestedOutlines)
{
    using dxftest::Line;
    // In inches: a 4 x 3 outline of four layers whose last side stops short
    // by 1.5 thousandths, a 2 x 2 hole and a 1 x 1 island in it.
    const std::vector<Group> entities = dxftest::Join({
        Line("a", 0, 0, 4, 0),
        Line("b", 4, 0, 4, 3),
        Line("c", 4, 3, 0, 3),
        Line("d", 0, 3, 0, 0.0015),
        dxftest::Rectangle(1, 0.5, 3, 2.5, {"hole"}),
        dxftest::Rectangle(1.5, 1, 2.5, 2, {"island"}),
    });
    const std::string path = Write("layers.dxf", dxftest::File(entities, {{9, "$INSUNITS"}, {70, "1"}}));
    tl::test::DialogAnswerer answerer;
    AnswerThickness(answerer, "2");
    ASSERT_TRUE(Controller().RunCommand("Extrude2D", File(path)));
    const std::vector<CFace2> faces = SlabFaces();
    slabcheck::ExpectClosed(faces);
    // The outline is solid, the hole is taken out and the island is solid again: 12 - 4 + 1 = 9
    // square inches, or 5806.44 mm². At 2 mm thick that gives about 11612.9 mm³.
    const double area = (12.0 - 4.0 + 1.0) * 25.4 * 25.4;
    EXPECT_NEAR(slabcheck::SlabVolume(faces), area * 2.0, 1e-3 * area);
    // Three outlines, each with one loop on the top face and one on the bottom, make six.
    EXPECT_EQ(Model()->GetObjects()[0]->GetClosedLoops().size(), 6u);
}

// The lines of a single-choice dialog's list.
std::vector<std::string> ChoiceLines(wxDialog& dialog)
{
    std::vector<std::string> lines;
    // Looks at the dialog's direct children only and skips any that are not list boxes. A dialog
    // without a list gives an empty result, which the callers' comparisons then reject.
    for (wxWindow* child : dialog.GetChildren())
        if (auto* list = dynamic_cast<wxListBox*>(child))
            for (unsigned i = 0; i < list->GetCount(); ++i) lines.push_back(list->GetString(i).ToStdString());
    return lines;
}

// The root's width and height carry no unit, so the file cannot settle its size. The reader
// divides pixels by 72, giving 10 x 5, and the user's choice decides whether those numbers are
// millimetres or inches.
TEST_F(DrawingCommandsTest, AnSvgDrawingIsReadInTheUnitTheUserChooses)
{
    // 720 x 360 px with a hole of radius 72 px: 10 x 5 with a hole of 1 in
    // the SVG reader's numbers.
    const std::string path =
        Write("plate.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"720\" height=\"360\">"
                           "<rect x=\"0\" y=\"0\" width=\"720\" height=\"360\"/>"
                           "<circle cx=\"360\" cy=\"180\" r=\"72\"/></svg>");
    struct Case
    {
        const char* name;
        int choice;            // 0 mm, 1 inch, -1 the units question cancelled
        const char* thickness; // typed; null: the thickness question cancelled
        double scale;          // mm per number
        double thicknessMM;
    };
    // Cancelling the two questions has different effects. Without a unit the command returns false
    // and leaves the part alone, with no error shown. Without a thickness it carries on with one
    // unit of the chosen family, 1 mm or 25.4 mm.
    const Case cases[] = {
        {"millimetres", 0, "3", 1.0, 3.0},
        {"inches", 1, "3", 25.4, 3.0},
        {"millimetres, thickness cancelled: 1 mm", 0, nullptr, 1.0, 1.0},
        {"inches, thickness cancelled: one inch", 1, nullptr, 25.4, 25.4},
        {"units cancelled", -1, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBox();
        // Keeps the pointer of the box so that the cancelled case can show the very same geometry
        // object is still in the document.
        const auto before = Doc()->GetGeometry();
        tl::test::DialogAnswerer answerer;
        std::vector<std::string> lines;
        // The callback runs while the dialog is open, so it can read the list and move the
        // selection before the button is pressed. It writes to `lines` by reference, which is
        // checked after the command returns.
        answerer.Answer(c.choice < 0 ? wxID_CANCEL : wxID_OK, [&](wxDialog& dialog) {
            lines = ChoiceLines(dialog);
            // Casting to a reference throws if another kind of dialog appears here, so questions
            // asked in the wrong order cannot pass unnoticed.
            if (c.choice >= 0) dynamic_cast<wxSingleChoiceDialog&>(dialog).SetSelection(c.choice);
        });
        // With the units question cancelled no thickness question follows. An answer queued for it
        // would be left over and done() would fail.
        if (c.choice >= 0) {
            if (c.thickness)
                AnswerThickness(answerer, c.thickness);
            else
                answerer.Answer(wxID_CANCEL);
        }
        tl::test::LongWorkSeen work;
        EXPECT_EQ(Controller().RunCommand("Extrude2D", File(path)), c.choice >= 0);
        // This holds for the cancelled case too, since the file has to be read before the units
        // question can show its sizes.
        EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Loading File..."}) << "read on a worker";
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        EXPECT_TRUE(shell.errors.empty());
        ASSERT_FALSE(answerer.seen().empty());
        EXPECT_EQ(answerer.seen()[0].title, L"Select Units");
        // Both lines give the size in millimetres: 10 x 5 taken as inches becomes 254 x 127.
        EXPECT_EQ(lines, (std::vector<std::string>{"File is MM: (10.00, 5.00 mm)",
                                                   "File is Inch: (254.00, 127.00 mm)"}));
        if (c.choice < 0) {
            EXPECT_EQ(Doc()->GetGeometry(), before);
            continue;
        }
        const std::vector<CFace2> faces = SlabFaces();
        slabcheck::ExpectClosed(faces);
        // In the reader's numbers the area is 10 * 5 less a hole of radius 1, so 50 - pi, about
        // 46.86. The scale is squared because it applies to both directions: for inches that is
        // about 30231 mm².
        const double area = (50.0 - kPi) * c.scale * c.scale;
        EXPECT_NEAR(slabcheck::SlabVolume(faces), area * c.thicknessMM, 2e-3 * area * c.thicknessMM);
        EXPECT_NEAR(Model()->GetBounds(true).GetSize().z, c.thicknessMM, 1e-4);
    }
}

TEST_F(DrawingCommandsTest, AnSvgThatDeclaresItsUnitIsOfferedAtItsTrueSize)
{
    // The preselected choice names the family of the unit the reader scaled
    // the drawing with and shows the true size; taking it gives a part of
    // that size.
    struct Case
    {
        const char* name;
        const char* size; // the root's width and height attributes
        int preselected;
        const char* trueLine; // the line of the preselected choice
        double widthMM;       // of the part once that choice is taken
    };
    // An expected width comes from the size attribute: 72pt is one inch, so 25.4 mm, while a plain
    // 100 is 100 / 72 = 1.39. Points count as inch family and centimetres as millimetre family,
    // because the question offers only those two.
    const Case cases[] = {
        {"millimetres", "width=\"100mm\" height=\"50mm\"", 0, "File is MM: (100.00, 50.00 mm)", 100.0},
        {"centimetres", "width=\"10cm\" height=\"5cm\"", 0, "File is MM: (100.00, 50.00 mm)", 100.0},
        {"inches", "width=\"4in\" height=\"2in\"", 1, "File is Inch: (101.60, 50.80 mm)", 101.6},
        {"points", "width=\"72pt\" height=\"36pt\"", 1, "File is Inch: (25.40, 12.70 mm)", 25.4},
        {"no unit", "width=\"100\" height=\"50\"", 0, "File is MM: (1.39, 0.69 mm)", 100.0 / 72.0},
        {"pixels", "width=\"100px\" height=\"50px\"", 0, "File is MM: (1.39, 0.69 mm)", 100.0 / 72.0},
        // Units the reader does not apply leave the drawing in pixels, and
        // the question offers it so.
        {"quarter millimetres", "width=\"400Q\" height=\"200Q\"", 0, "File is MM: (5.56, 2.78 mm)",
         400.0 / 72.0},
        {"millimetres in capitals", "width=\"100MM\" height=\"50MM\"", 0, "File is MM: (1.39, 0.69 mm)",
         100.0 / 72.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The viewBox stays 100 x 50 and the rectangle fills it, so the part's size depends only
        // on the width and height under test.
        const std::string path =
            Write("declared.svg", std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + c.size +
                                      " viewBox=\"0 0 100 50\"><rect x=\"0\" y=\"0\" width=\"100\" "
                                      "height=\"50\"/></svg>");
        PutBox();
        tl::test::DialogAnswerer answerer;
        int selected = -1;
        std::vector<std::string> lines;
        // Only reads the selection and never sets it, so pressing OK accepts whatever the command
        // had preselected.
        answerer.Answer(wxID_OK, [&](wxDialog& dialog) {
            lines = ChoiceLines(dialog);
            selected = dynamic_cast<wxSingleChoiceDialog&>(dialog).GetSelection();
        });
        AnswerThickness(answerer, "3");
        EXPECT_TRUE(Controller().RunCommand("Extrude2D", File(path)));
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(selected, c.preselected);
        // Must stop the test on failure, because the next check indexes `lines` with 0 or 1.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[static_cast<size_t>(c.preselected)], c.trueLine);
        ASSERT_TRUE(Model());
        const Point size = Model()->GetBounds(true).GetSize();
        EXPECT_NEAR(size.x, c.widthMM, 1e-3 * c.widthMM);
        // Each drawing is twice as wide as it is high, so the height is half the width.
        EXPECT_NEAR(size.y, c.widthMM / 2, 1e-3 * c.widthMM);
    }
}

TEST_F(DrawingCommandsTest, AnSvgDrawingLiesAsAViewerShowsIt)
{
    // The same L, its foot at the bottom as every viewer shows it, from an
    // SVG (y down the page) and from a DXF (y up): both slabs have the foot
    // at the small y and cover the same box.
    const std::string svg =
        Write("ell.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" )"
                         R"(height="60mm" viewBox="0 0 100 60">)"
                         R"(<path d="M10 10 L10 50 L40 50 L40 40 L20 40 L20 10 Z"/></svg>)");
    // Group 90 gives the six vertices and flag 70 closes the outline. The loop then adds one 10/20
    // pair for each corner.
    std::vector<Group> ell = {{0, "LWPOLYLINE"}, {8, "0"}, {90, "6"}, {70, "1"}};
    for (const auto& [x, y] : std::vector<std::pair<const char*, const char*>>{
             {"10", "10"}, {"40", "10"}, {"40", "20"}, {"20", "20"}, {"20", "50"}, {"10", "50"}})
        ell.insert(ell.end(), {{10, x}, {20, y}});
    const std::string dxf = Write("ell.dxf", dxftest::File(ell, {{9, "$INSUNITS"}, {70, "4"}}));
    for (const std::string& path : {svg, dxf}) {
        SCOPED_TRACE(path);
        PutBox();
        tl::test::DialogAnswerer answerer;
        // Only the SVG asks for units, and its size in mm makes millimetres the preselected
        // choice. The DXF declares its unit, so an extra answer would be left unused.
        if (path == svg) answerer.Answer(wxID_OK);
        AnswerThickness(answerer, "3");
        ASSERT_TRUE(Controller().RunCommand("Extrude2D", File(path)));
        EXPECT_TRUE(answerer.done());
        const tl::Bounds box = Model()->GetBounds(true);
        EXPECT_NEAR(box.GetSize().x, 30.0, 1e-4);
        EXPECT_NEAR(box.GetSize().y, 40.0, 1e-4);
        // The top face's area lies mostly in the foot: its centre of area is
        // a fifth of the height above the bottom ((10 * 40 * 20 + 20 * 10 *
        // 5) / 600 from the bottom of a 40 high L).
        double area = 0.0, moment = 0.0;
        for (const CFace2& f : SlabFaces()) {
            const Point a(f[0]), b(f[1]), c(f[2]);
            // Keeps only triangles with all three corners at z = 3, the top of the 3 mm slab;
            // walls and the bottom face are skipped.
            if (std::fabs(a.z - 3) + std::fabs(b.z - 3) + std::fabs(c.z - 3) > 1e-4) continue;
            const double piece = std::fabs((b - a).CrossZ(c - a)) / 2;
            area += piece;
            // A triangle's centre is the mean of its corners, so weighting that by its area and
            // dividing by the total gives the centre of the whole face, however it was split into
            // triangles.
            moment += piece * (a.y + b.y + c.y) / 3;
        }
        // Asserted, not just expected, because the next line divides by this area.
        ASSERT_NEAR(area, 600.0, 1e-3);
        // The upright 10 x 40 and the remaining 20 x 10 of the foot give (400 * 20 + 200 * 5) /
        // 600 = 15. An L lying upside down has the same box but would give 25, so this is the
        // check that catches a flipped drawing.
        EXPECT_NEAR(moment / area - box.GetMin().y, 15.0, 1e-3);
    }
}

TEST_F(DrawingCommandsTest, TheThicknessIsProposedInTheDisplayUnit)
{
    // With inches shown, one inch is proposed as 25.4 of them, clamped to
    // the 10-inch limit.
    SetDisplayMM(*CTolvane::GetPreferences(), false);
    const std::string path = Write("inch.dxf", dxftest::File(Plate(25.4), {{9, "$INSUNITS"}, {70, "1"}}));
    tl::test::DialogAnswerer answerer;
    // Read as inches, so the slab comes out at 0.5 * 25.4 = 12.7 mm.
    answerer.Type("0.5", wxID_OK);
    ASSERT_TRUE(Controller().RunCommand("Extrude2D", File(path)));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].text, L"10.0000");
    EXPECT_NE(answerer.seen()[0].message.find(L"Enter Geometry Thickness (in)"), std::wstring::npos);
    EXPECT_NEAR(Model()->GetBounds(true).GetSize().z, 12.7, 1e-4);
}

TEST_F(DrawingCommandsTest, ADrawingThatCannotBeUsedChangesNothing)
{
    const std::string good = dxftest::File(Plate(1.0), {{9, "$INSUNITS"}, {70, "4"}});
    // A closed polyline with just two points passes as a closed outline but encloses no area, so
    // the import gets as far as making faces and stops there.
    const std::vector<Group> twoPoints = {{0, "LWPOLYLINE"}, {8, "0"},  {90, "2"}, {70, "1"},
                                          {10, "0"},         {20, "0"}, {10, "5"}, {20, "0"}};
    struct Case
    {
        const char* name;
        std::string path; // empty: no file name given
        const char* message;
    };
    // The files are written while this table is built, before the first case runs. Messages are
    // compared word for word, and the one about closed vectors is also expected for a DXF and for
    // a name with another extension.
    const Case cases[] = {
        {"no file chosen", "", "No file name."},
        {"no extension", Write("plate", good), "File name has no extension."},
        {"missing DXF", (UserDataPath().parent_path() / "gone.dxf").string(), "Error reading DXF file."},
        {"truncated DXF", Write("cut.dxf", good.substr(0, good.size() / 2)), "Error reading DXF file."},
        {"broken SVG", Write("cut.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect width=\"5\""),
         "Error reading SVG file."},
        {"only open lines", Write("open.DXF", dxftest::File(dxftest::Line("0", 0, 0, 5, 5))),
         "The SVG file contained no closed vectors."},
        {"another extension", Write("plate.txt", good), "The SVG file contained no closed vectors."},
        {"an outline of two points",
         Write("flat.dxf", dxftest::File(twoPoints, {{9, "$INSUNITS"}, {70, "4"}})),
         "No closed faces were generated."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBox();
        // Geometry and job are compared as pointers below, so replacing either with an equal copy
        // would also count as a change.
        const auto geometry = Doc()->GetGeometry();
        const auto job = Doc()->GetJob();
        shell.errors.clear();
        // One answer is queued for every case, but done() is not checked, so a case may also
        // finish without opening a dialog.
        tl::test::DialogAnswerer answerer;
        // The file question, or the reader's own report of a broken file.
        answerer.Answer(c.path.empty() ? wxID_CANCEL : wxID_OK);
        json_value args;
        if (!c.path.empty()) args = File(c.path);
        EXPECT_FALSE(Controller().RunCommand("Extrude2D", args));
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], c.message);
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        EXPECT_EQ(Doc()->GetJob(), job);
        EXPECT_TRUE(Controller().GetQueue().empty());
    }
}

// --- the older model format ------------------------------------------------

const char* const kTwoTriangles = "v 0 0 0\nv 10 0 0\nv 10 5 0\nv 0 5 2\n"
                                  "f 1 2 3\nf 1 3 4\n"
                                  "l 1 2 3 4 1\n";

TEST_F(DrawingCommandsTest, AnOlderModelFileBecomesANewJob)
{
    PutBox();
    ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    json_value args = File(Write("part.tlq", kTwoTriangles));
    args["replace"].set_bool(true); // not read: always a new job
    {
        // The added operation is an unsaved edit: opening asks first.
        tl::test::DialogAnswerer answerer;
        // Declines to save, and the command still goes on to open the file. The scope ends the
        // answerer before the results are checked.
        answerer.Answer(wxID_NO);
        ASSERT_TRUE(Controller().RunCommand("open_tlq_file", args));
        EXPECT_EQ(answerer.unexpected(), 0);
    }

    ASSERT_TRUE(Model());
    ASSERT_EQ(Model()->GetObjectCount(), 1);
    const auto object = Model()->GetObjects()[0];
    EXPECT_EQ(object->GetTriangleCount(), 2);
    EXPECT_EQ(object->GetClosedLoops().size(), 1u);
    EXPECT_FALSE(Model()->Is2D());
    const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
    EXPECT_NEAR(stock.GetSize().x, 10, 1e-6);
    EXPECT_NEAR(stock.GetSize().z, 2, 1e-6);
    // The roughing operation added above is gone, so the old job was replaced and not just given
    // new geometry. The cleared undo history confirms a fresh start.
    EXPECT_EQ(Doc()->GetJob()->GetSetup(0)->GetMachineOpCount(), 0u);
    EXPECT_FALSE(Doc()->CanUndo());
    // Unlike a slab made from a drawing, a model from this format is followed by the orientation
    // step.
    EXPECT_TRUE(Queued("orientgeometry"));
}

TEST_F(DrawingCommandsTest, AnOlderModelFileThatCannotBeUsedIsReported)
{
    const std::string text = kTwoTriangles;
    struct Case
    {
        const char* name;
        std::string path;
        const char* message;
    };
    // The cut file ends just before the third vertex, leaving two points and no faces. That and
    // the empty file can be read, so they are reported as having no faces and not as a reading
    // error.
    const Case cases[] = {
        {"no file chosen", "", "No file name."},
        {"missing", (UserDataPath().parent_path() / "gone.tlq").string(), "Error reading TLQ file."},
        {"a folder", UserDataPath().parent_path().string() + "/drawings.tlq", "Error reading TLQ file."},
        {"cut off inside its vertices", Write("cut.tlq", text.substr(0, text.find("v 10 5"))),
         "The TLQ file contained no faces."},
        {"empty", Write("empty.tlq", ""), "The TLQ file contained no faces."},
    };
    // A folder whose name ends in .tlq passes as a file name but cannot be read as one. It has to
    // exist before the loop reaches its case.
    fs::create_directories(UserDataPath().parent_path() / "drawings.tlq");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutBox();
        const auto geometry = Doc()->GetGeometry();
        shell.errors.clear();
        tl::test::DialogAnswerer answerer;
        // Only the case without a file name may open a dialog, the file question. The others must
        // report through the shell alone, which the unexpected() check below confirms.
        if (c.path.empty()) answerer.Answer(wxID_CANCEL);
        json_value args;
        if (!c.path.empty()) args = File(c.path);
        EXPECT_FALSE(Controller().RunCommand("open_tlq_file", args));
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], c.message);
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        EXPECT_TRUE(Controller().GetQueue().empty());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

// --- flat-face recognition --------------------------------------------------

TEST_F(DrawingCommandsTest, FlatFaceRecognitionLeavesTheDocumentAsItWas)
{
    // Cleared once for two refusals in a row: first with no geometry in the document, then with a
    // relief, which is geometry but not a polygon model. Both messages are then checked in order.
    shell.errors.clear();
    EXPECT_FALSE(Controller().RunCommand("feature_recognition"));
    Doc()->SetGeometry(relief_test::ReliefOf(4, 4, [](int i, int) { return i; }));
    EXPECT_FALSE(Controller().RunCommand("feature_recognition"));
    ASSERT_EQ(shell.errors.size(), 2u);
    EXPECT_EQ(shell.errors[0], "No file loaded.");
    EXPECT_EQ(shell.errors[1], "Geometry is not a PolygonModel.");

    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, meshfix::SteppedBlock()));
    Doc()->SetGeometry(model);
    const std::vector<CFace2> before = model->GetObjects()[0]->GetTriangles();
    json_value args;
    // An argument the command does not know must not make it fail.
    args["anything"].set_double(1.0);
    EXPECT_TRUE(Controller().RunCommand("feature_recognition", args));
    EXPECT_EQ(Doc()->GetGeometry(), model);
    const std::vector<CFace2> after = model->GetObjects()[0]->GetTriangles();
    // Asserted first so that the loop below cannot index past the end of `before`. The corners are
    // then compared exactly and in order, so reordered triangles would fail too.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(after[i][k] == before[i][k]);
    // SetGeometry above must not mark the document as modified either, or this would fail whatever
    // the command does.
    EXPECT_FALSE(Doc()->IsModified());
}

} // namespace

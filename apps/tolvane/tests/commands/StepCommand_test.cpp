// "open_step_file" driven by name through the controller: a STEP file made
// by OpenCASCADE becomes a new job and queues the orientation step; files
// that cannot be opened or hold no solid, and a cancelled file question,
// leave the document as it was.
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/opener_checks.h"
#include "gui/DialogAnswerer.h"
#include "import/step_fixtures.h"

#include "tolvane/job/Job.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/tools/Stock.h"
#include "tl/core/json_value.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using step_fixtures::BoredBox;
using step_fixtures::Placement;

// Every test here shares these helpers. Model files are written to disk first, then the command is
// run by name with the path as its "filename" argument.
class StepCommandTest : public tl::test::ControllerTest
{
protected:
    fs::path Folder()
    {
        // The files go beside the user data folder, not inside it.
        const fs::path folder = UserDataPath().parent_path() / "step";
        // An existing folder is no error here, so each test can call this as often as it needs a
        // path.
        fs::create_directories(folder);
        return folder;
    }
    json_value FileArgs(const fs::path& path)
    {
        json_value args;
        args["filename"].set_string(path.string());
        return args;
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    std::shared_ptr<CPolygonModel2> Model()
    {
        // The cast gives null when the document holds no geometry or another kind, so a test must
        // check the result before using it.
        return std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
    }
    void OpenBoxModel()
    {
        Doc()->SetGeometry(command_fixtures::BoxModel(10, 10, 10));
        // The tests expect an empty queue after a failed or cancelled command, so nothing from
        // this setup may remain in it.
        Controller().ClearQueue();
    }
};

TEST_F(StepCommandTest, AStepFileBecomesANewJobAndQueuesTheOrientation)
{
    const BoredBox box;
    const Placement where{{0, 0, 1}, 90, {100, 50, -5}};
    const fs::path path = Folder() / "bored box.step";
    ASSERT_TRUE(step_fixtures::WriteBoredBox(path.string(), box, where));

    // The watch has to exist before the command runs, or the busy text would go unrecorded.
    tl::test::LongWorkSeen work;
    ASSERT_TRUE(Controller().RunCommand("open_step_file", FileArgs(path)));
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Loading STEP file..."})
        << "read and meshed on a worker behind the busy window";
    EXPECT_EQ(work.notWorking, 0);
    ASSERT_TRUE(Model());
    ASSERT_EQ(Model()->GetObjectCount(), 1);
    // Turned a quarter round: the box's y side now runs along x.
    const tl::Bounds part = Model()->GetBounds(true);
    // A quarter turn about z takes (x, y) to (-y, x). The y range 0..sy becomes x from -sy to 0,
    // and the shift by 100 puts the low end at 100 - sy.
    EXPECT_NEAR(part.GetMin().x, 100 - box.sy, 1e-3);
    EXPECT_NEAR(part.GetSize().x, box.sy, 1e-3);
    EXPECT_NEAR(part.GetSize().y, box.sx, 1e-3);
    EXPECT_NEAR(part.GetMin().z, -5, 1e-3);
    // The new job's stock has the turned part's size in x and z, with no margin added.
    const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
    EXPECT_NEAR(stock.GetSize().x, box.sy, 1e-3);
    EXPECT_NEAR(stock.GetSize().z, box.sz, 1e-3);
    // Without a main window the deferred "FitToWindow" is never posted, so
    // the orientation step is all that the opening itself queues.
    opener_checks::ExpectNewJobThenOrientation(Controller());
}

TEST_F(StepCommandTest, FilesThatGiveNoSolidLeaveTheDocument)
{
    const BoredBox box;
    const fs::path good = Folder() / "good.step";
    ASSERT_TRUE(step_fixtures::WriteBoredBox(good.string(), box, {}));
    std::ifstream in(good, std::ios::binary);
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    struct Case
    {
        const char* name;
        const char* file;
        const char* message;
    };
    // Two outcomes are told apart: a file that is there but yields no solid, and a path that
    // cannot be opened at all.
    const Case cases[] = {
        {"a shell without a solid", "shell.step", "The file contained no geometry"},
        {"cut off half way", "cut.step", "The file contained no geometry"},
        {"junk bytes", "junk.stp", "The file contained no geometry"},
        {"no file at the path", "missing.step", "The file could not be opened."},
    };
    ASSERT_TRUE(step_fixtures::WriteShellOnly((Folder() / "shell.step").string(), box));
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the command reads it.
    std::ofstream(Folder() / "cut.step", std::ios::binary) << text.substr(0, text.size() / 2);
    std::ofstream(Folder() / "junk.stp", std::ios::binary) << std::string(3000, '\xA5') << "ISO-10303-21;";

    OpenBoxModel();
    // Holding this pointer keeps the old model alive, so the comparisons below prove it is the
    // same object and not a new one at a reused address.
    const auto before = Doc()->GetGeometry();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors pile up in the shell, so each case starts from none to make the count of one
        // meaningful.
        shell.errors.clear();
        EXPECT_FALSE(Controller().RunCommand("open_step_file", FileArgs(Folder() / c.file)));
        EXPECT_EQ(Doc()->GetGeometry(), before);
        EXPECT_TRUE(Controller().GetQueue().empty());
        ASSERT_EQ(shell.errors.size(), 1u);
        EXPECT_EQ(shell.errors[0], c.message);
    }
}

TEST_F(StepCommandTest, ACancelledFileQuestionChangesNothing)
{
    OpenBoxModel();
    const auto before = Doc()->GetGeometry();
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_CANCEL);
    // Empty arguments carry no filename, which is what makes the command ask for one.
    Controller().RunCommand("open_step_file", json_value());
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(Doc()->GetGeometry(), before);
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(Controller().GetQueue().empty());
}

} // namespace

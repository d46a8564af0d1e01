// The file commands driven by name through the controller, as the menus and
// the opening of files do: the dispatch by extension, the STL opener with
// its units question, the job-file load and save, the first-run units
// question and the default tools. Dialogs are answered by the dialog helper.
#include "commands/CCMDJobFile.h"
#include "commands/CCMDOpen.h"
#include "commands/CCMDOpenStlFile.h"

#include "app/FirstStart.h"
#include "app/Startup.h"
#include "dialogs/EditToolDialogRules.h"

#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"
#include "app/long_work_watch.h"
#include "commands/command_fixtures.h"
#include "commands/opener_checks.h"
#include "core/test_file_limit.h"
#include "gui/DialogAnswerer.h"
#include "gui/ScopedPlatform.h"

#include "tolvane/job/EventWatcher.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/job/Undo.h"
#include "tolvane/model/PolygonModel2.h"

#include "camlib/ops/tlOpRough.h"
#include "camlib/setup/cam_setup.h"
#include "camlib/tools/CTool.h"
#include "camlib/tools/Stock.h"
#include "camlib/tools/ToolLibrary.h"
#include "tl/core/file_utils.h"
#include "tl/core/json_value.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using command_fixtures::BoxStl;

class FileCommandsTest : public tl::test::ControllerTest
{
protected:
    // The folder lies beside the user data, not in it, so files made by a test do not mix with
    // what the program stores. Creating it again on later calls does no harm, which lets each
    // helper call this freely.
    fs::path Folder()
    {
        const fs::path folder = UserDataPath().parent_path() / "files";
        fs::create_directories(folder);
        return folder;
    }
    // Replaces a file of the same name and creates folders named inside it, as "v1.2/part" needs.
    // Binary mode keeps zero bytes and line ends as given. The stream is a temporary, so the file
    // is closed and complete before the path is returned.
    fs::path Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = Folder() / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    json_value Args(const std::string& key, const std::string& value)
    {
        json_value args;
        args[key].set_string(value);
        return args;
    }
    // Null when the document's geometry is no polygon model. Tests that use the result directly
    // rely on a box having been opened or an empty polygon model having been set.
    std::shared_ptr<CPolygonModel2> Model()
    {
        return std::dynamic_pointer_cast<CPolygonModel2>(Doc()->GetGeometry());
    }
    CTolvaneDoc* Doc() { return Controller().GetDoc(); }
    /// Runs "tool_file_report", answering its box: what it printed and showed.
    std::wstring ToolFileReport()
    {
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        // The capture has to start before the command and be read after it, since the report may
        // reach the user as printed text as well as in a box. Both are joined into one string, so
        // the callers' searches do not depend on the channel.
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Controller().RunCommand("tool_file_report"));
        std::wstring said = toWide(testing::internal::GetCapturedStdout());
        for (const auto& seen : answerer.seen()) said += seen.message;
        return said;
    }
    // The names of the waiting commands in queue order, without running them.
    std::vector<std::string> Queued()
    {
        std::vector<std::string> names;
        for (const auto& request : Controller().GetQueue()) names.push_back(request.name);
        return names;
    }
    // Opens a box of the given size in millimetres, no question, no
    // orientation step queued.
    void OpenBox(float sx, float sy, float sz)
    {
        // The given units and "no_orient" keep the open free of questions, but an edited document
        // still brings up the save question, so a test with unsaved work must have an answer
        // ready. A failed ASSERT here leaves this helper only; the calling test goes on.
        json_value args = Args("data", BoxStl(sx, sy, sz));
        args["units"].set_string("mm");
        args["no_orient"].set_bool(true);
        ASSERT_TRUE(Controller().RunCommand("open_stl_file", args));
        Controller().ClearQueue();
    }
};

// "Open" chooses by the name and only queues the opener. That is why the files can hold a single
// "x": no reader looks at them here. The extension is matched without regard to case, and a dot in
// a folder name, as in "v1.2/part", is not taken for one.
TEST_F(FileCommandsTest, OpenQueuesTheOpenerForTheExtension)
{
    struct Case
    {
        const char* name;
        const char* file; // created under the test folder; null: not created
        const char* asked;
        const char* opener;  // expected queued opener, or null
        const char* message; // expected error, or null
    };
    const Case cases[] = {
        {"capital extension", "PART.STL", "PART.STL", "open_stl_file", nullptr},
        {"job file", "job.tlf", "job.tlf", "open_tlf_file", nullptr},
        {"drawing", "plate.DXF", "plate.DXF", "Extrude2D", nullptr},
        {"picture", "relief.jpeg", "relief.jpeg", "open_image_file", nullptr},
        {"STEP", "part.stp", "part.stp", "open_step_file", nullptr},
        {"no extension", "README", "README", nullptr, "Cannot determine the file type. (No extension)"},
        {"dot only in a folder", "v1.2/part", "v1.2/part", nullptr,
         "Cannot determine the file type. (No extension)"},
        {"unknown extension", "x.obj", "x.obj", nullptr, "Invalid file extension."},
        {"missing file with a known extension", nullptr, "gone.stl", nullptr, "File Doesn't Exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one controller and shell, so what the previous case queued or reported
        // has to go before the counts below mean anything.
        Controller().ClearQueue();
        shell.errors.clear();
        if (c.file) Write(c.file, "x");
        const std::string path = (Folder() / c.asked).string();
        // The command's result is success exactly in the cases that expect no message.
        EXPECT_EQ(Controller().RunCommand("Open", Args("filename", path)), c.message == nullptr);
        if (c.message) {
            ASSERT_EQ(shell.errors.size(), 1u);
            EXPECT_EQ(shell.errors[0], c.message);
            EXPECT_TRUE(Controller().GetQueue().empty());
        } else {
            ASSERT_EQ(Controller().GetQueue().size(), 1u);
            const auto& request = Controller().GetQueue().front();
            EXPECT_EQ(request.name, c.opener);
            std::string filename;
            request.args.get("filename").get_string(filename);
            EXPECT_EQ(filename, path);
            // Without "replace" the opener starts a new job. The replacement dispatch tested
            // further down is the one that sets it.
            EXPECT_FALSE(request.args.has_member("replace"));
        }
    }
}

TEST_F(FileCommandsTest, ReplaceAndAppendNeedAPolygonModel)
{
    tl::test::DialogAnswerer answerer;
    // Both commands check for a polygon part before anything else: without one they fail with an
    // error and open no dialog, as the empty list of seen dialogs confirms.
    EXPECT_FALSE(Controller().RunCommand("ReplaceGeometry"));
    EXPECT_FALSE(Controller().RunCommand("Append"));
    ASSERT_EQ(shell.errors.size(), 2u);
    EXPECT_EQ(shell.errors[0], "There is no polygon geometry loaded.  Please load a file first.");
    EXPECT_EQ(shell.errors[1], "There is no polygon geometry loaded.  Please load a file first.");
    EXPECT_TRUE(answerer.seen().empty());

    OpenBox(10, 10, 10);
    shell.errors.clear();
    EXPECT_FALSE(Controller().RunCommand("Append"));
    ASSERT_EQ(shell.errors.size(), 1u);
    EXPECT_EQ(shell.errors[0], "CCMDAppend::Run() Not Implemented");

    // With a part, the replacement asks for a file; a cancel is still ok.
    answerer.Answer(wxID_CANCEL);
    EXPECT_TRUE(Controller().RunCommand("ReplaceGeometry"));
    EXPECT_TRUE(answerer.done());
    EXPECT_TRUE(Controller().GetQueue().empty());
}

// Calls the dispatch function directly with its replace flag on, in place of going through
// "ReplaceGeometry", which would first ask for a file.
TEST_F(FileCommandsTest, TheReplacementDispatchKeepsTheJob)
{
    const fs::path stl = Write("other.stl", BoxStl(5, 5, 5));
    EXPECT_TRUE(QueueOpenByExtension(stl.wstring(), true, &Controller()));
    ASSERT_EQ(Controller().GetQueue().size(), 1u);
    bool replace = false;
    // get_bool both reports whether the member was usable and gives its value, so the two checks
    // together show that "replace" is stored as a real boolean. The opener would not accept a
    // string in its place.
    EXPECT_TRUE(Controller().GetQueue().front().args.get("replace").get_bool(replace, false));
    EXPECT_TRUE(replace);
    Controller().ClearQueue();

    EXPECT_FALSE(QueueOpenByExtension((Folder() / "none.stl").wstring(), true, &Controller()));
    EXPECT_FALSE(QueueOpenByExtension(Write("x.obj", "x").wstring(), true, &Controller()));
    tl::test::DialogAnswerer answerer;
    // On this path a name without an extension is told in a dialog, whereas the "Open" command
    // reports it as an error through the shell. One answer is therefore needed to let the call
    // return.
    answerer.Answer(wxID_OK);
    EXPECT_FALSE(QueueOpenByExtension(Write("noext", "x").wstring(), true, &Controller()));
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].message, L"No Extension - Cannot determine type");
    EXPECT_TRUE(Controller().GetQueue().empty());
}

TEST_F(FileCommandsTest, AnStlFileBecomesANewJobWithItsStock)
{
    // A new job takes its retract height from the preferences. 7 is set before the opening so that
    // the value read from the job later can be told to come from there.
    CTolvane::GetPreferences()->SetDimension("RetractHeight", Dimension::FromMM(7));
    const fs::path stl = Write("box.stl", BoxStl(10, 20, 5));
    json_value args = Args("filename", stl.string());
    args["units"].set_string("mm");
    ASSERT_TRUE(Controller().RunCommand("open_stl_file", args));

    ASSERT_TRUE(Model());
    EXPECT_EQ(Model()->GetObjectCount(), 1);
    // The stock is made to fit the part: a 10 x 20 x 5 box gives stock of the same three sizes.
    const tl::Bounds stock = Doc()->GetJob()->GetStock()->GetBounds();
    EXPECT_NEAR(stock.GetSize().x, 10, 1e-6);
    EXPECT_NEAR(stock.GetSize().y, 20, 1e-6);
    EXPECT_NEAR(stock.GetSize().z, 5, 1e-6);
    EXPECT_NEAR(Doc()->GetJob()->GetRetractHeight(), 7, 1e-9);
    opener_checks::ExpectNewJobThenOrientation(Controller());
}

// Four arguments are covered together. Units match in lower case only, so "MM" leads to the
// question. "no_orient" works by being present, even with the value false. The part is scaled when
// inches are chosen: 10 * 25.4 = 254 mm.
TEST_F(FileCommandsTest, StlArgumentsDecideUnitsOrientationAndSource)
{
    struct Case
    {
        const char* name;
        const char* units; // null: absent
        bool noOrient;     // "no_orient" present (its value false)
        int answer;        // units question: -1 none expected, 0 mm, 1 inch, 2 cancel
        double expectedX;  // part size in millimetres; 0: nothing opened
        bool orientQueued;
    };
    const Case cases[] = {
        {"millimetres, no question", "mm", false, -1, 10, true},
        {"inches scale the part", "inch", false, -1, 254, true},
        {"no_orient false still suppresses", "mm", true, -1, 10, false},
        {"units in capitals ask: mm", "MM", true, 0, 10, false},
        {"no units ask: inch", nullptr, true, 1, 254, false},
        {"the question cancelled", nullptr, true, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty polygon model is put in before each case, so a cancelled opening can be
        // recognised by the model still being empty, and no part from the case before can pass for
        // a new one.
        Doc()->SetGeometry(std::make_shared<CPolygonModel2>());
        Controller().ClearQueue();
        json_value args = Args("data", BoxStl(10, 20, 5));
        if (c.units) args["units"].set_string(c.units);
        if (c.noOrient) args["no_orient"].set_bool(false);
        tl::test::DialogAnswerer answerer;
        // The answer is prepared before the command runs, because the dialog is modal and the
        // command does not return until it is ended. For OK the callback first picks the line: 0
        // for millimetres, 1 for inches.
        if (c.answer >= 0)
            answerer.Answer(c.answer == 2 ? wxID_CANCEL : wxID_OK, [&c](wxDialog& dialog) {
                auto* choice = dynamic_cast<wxSingleChoiceDialog*>(&dialog);
                ASSERT_NE(choice, nullptr);
                choice->SetSelection(c.answer == 1 ? 1 : 0);
            });
        // The result is not checked here since the cancelled case goes through the same line; the
        // model and the queue tell the outcomes apart.
        Controller().RunCommand("open_stl_file", args);
        EXPECT_TRUE(answerer.done());
        EXPECT_EQ(answerer.unexpected(), 0);
        if (c.expectedX == 0) {
            EXPECT_TRUE(Model()->IsEmpty());
        } else {
            ASSERT_FALSE(Model()->IsEmpty());
            EXPECT_NEAR(Model()->GetBounds(true).GetSize().x, c.expectedX, 1e-3);
        }
        EXPECT_EQ(!Queued().empty(), c.orientQueued);
    }
}

TEST_F(FileCommandsTest, UnreadableStlSourcesLeaveTheDocument)
{
    OpenBox(10, 10, 10);
    // Comparing the pointer later shows that the very same geometry object is still installed,
    // which is stronger than finding one of equal size.
    const auto before = Doc()->GetGeometry();
    const std::string box = BoxStl(3, 3, 3);
    struct Case
    {
        const char* name;
        const char* key;
        std::string bytes;
        const char* message; // null: ok without change
    };
    const Case cases[] = {
        {"bytes cut inside a facet", "data", box.substr(0, box.size() - 30),
         "Error loading binary STL file."},
        {"a header only", "data", box.substr(0, 60), "Error loading binary STL file."},
        {"no facet in the file", "filename", std::string(80, '\x80') + std::string(4, '\0'),
         "Error loading STL file:\nThe file holds no faces."},
        {"an ASCII syntax error", "filename",
         "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 1 2 3 4 5\n",
         "Error loading ASCII STL file:\n"},
        {"a file cut inside a facet", "filename", box.substr(0, box.size() - 30),
         "Error loading binary STL file:\nThe file ends before the last of the faces its header counts."},
        // Text that is no STL: shorter than a binary header, longer (its
        // bytes 80 to 83 read as a count far beyond the limit), or with
        // numbers that the ASCII form refuses.
        {"text that is no STL", "filename", "This is a shopping list, not a part.\n",
         "Error loading STL file:\nThe file is not an STL file."},
        {"a text longer than a binary header", "filename",
         "Shopping list: flour, sugar, eggs, milk, butter, apples, pears, plums, cherries, lemons.\n",
         "Error loading STL file:\nThe file is not an STL file."},
        {"a table of numbers", "filename", "1 2 3 4 5\n",
         "Error loading STL file:\nThe file is not an STL file."},
        {"a binary count far beyond its facets", "filename",
         "binary box" + std::string(70, ' ') + std::string("\x00\x00\x00\x7f", 4) + box.substr(84),
         "Error loading STL file:\nThe file is not an STL file."},
        {"an ASCII solid without facets", "filename", "solid empty\nendsolid empty\n",
         "Error loading STL file:\nThe file holds no faces."},
        {"an ASCII solid without facets, longer than a binary header", "filename",
         "solid empty\n" + std::string(100, ' ') + "\nendsolid empty\n",
         "Error loading STL file:\nThe file holds no faces."},
        {"an ASCII file cut inside a facet", "filename",
         "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
         "  endloop\n endfacet\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n",
         "Error loading ASCII STL file:\nASCII STL Error on line:12\nThe file ends inside a facet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        json_value args;
        // The key is a C string, so it is wrapped before comparing; == on the pointers would
        // compare addresses. The source matters to the result, because the messages for bytes and
        // for files are worded differently.
        if (std::string(c.key) == "data")
            args["data"].set_string(c.bytes);
        else
            args["filename"].set_string(Write("bad.stl", c.bytes).string());
        // With the units given, no question can come before the error, and none of the cases needs
        // a dialog answer.
        args["units"].set_string("mm");
        Controller().RunCommand("open_stl_file", args);
        EXPECT_EQ(Doc()->GetGeometry(), before);
        if (c.message) {
            ASSERT_EQ(shell.errors.size(), 1u);
            // Searching backwards from position 0 tests for a prefix. Some messages go on with
            // details after the expected part, such as the line of an ASCII error, and those are
            // left open.
            EXPECT_EQ(shell.errors[0].rfind(c.message, 0), 0u) << shell.errors[0];
        } else {
            EXPECT_TRUE(shell.errors.empty());
        }
    }
}

// Both sources are given with different sizes, so the width tells which one was read: 4 from the
// bytes, 40 from the file.
TEST_F(FileCommandsTest, DataWinsOverAFileName)
{
    json_value args = Args("data", BoxStl(4, 4, 4));
    args["filename"].set_string(Write("big.stl", BoxStl(40, 40, 40)).string());
    args["units"].set_string("mm");
    ASSERT_TRUE(Controller().RunCommand("open_stl_file", args));
    EXPECT_NEAR(Model()->GetBounds(true).GetSize().x, 4, 1e-6);
}

TEST_F(FileCommandsTest, ReplacingThePartKeepsTheOperations)
{
    OpenBox(10, 10, 10);
    // The added operation is the mark by which the two halves of this test differ: a replaced part
    // keeps it, a new job starts without it.
    ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    json_value args = Args("data", BoxStl(30, 10, 10));
    args["units"].set_string("mm");
    args["replace"].set_bool(true);
    args["no_orient"].set_bool(true);
    {
        // The added operation is an unsaved edit: opening asks first.
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_NO);
        ASSERT_TRUE(Controller().RunCommand("open_stl_file", args));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    // The operation survives while the stock follows the new part, growing from 10 to 30 in x.
    EXPECT_EQ(Doc()->GetJob()->GetSetup(0)->GetMachineOpCount(), 1u);
    EXPECT_NEAR(Doc()->GetJob()->GetStock()->GetBounds().GetSize().x, 30, 1e-6);

    // A string "true" is not the boolean: a new job.
    args["replace"].set_string("true");
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    ASSERT_TRUE(Controller().RunCommand("open_stl_file", args));
    EXPECT_EQ(answerer.unexpected(), 0);
    EXPECT_EQ(Doc()->GetJob()->GetSetup(0)->GetMachineOpCount(), 0u);
}

// Both lines describe the same raw numbers under the two readings. In an inch display 10, 20 and 5
// mm become 0.39, 0.79 and 0.20; in a millimetre display the same numbers read as inches become
// 254, 508 and 127.
TEST(StlUnitChoices, ShowThePartInTheDisplayUnit)
{
    struct Case
    {
        const char* name;
        bool displayMM;
        const char* mm;
        const char* inch;
    };
    const Case cases[] = {
        {"inch display", false, "File is MM: (0.39, 0.79, 0.20 in)", "File is Inch: (10.00, 20.00, 5.00 in)"},
        {"mm display", true, "File is MM: (10.00, 20.00, 5.00 mm)",
         "File is Inch: (254.00, 508.00, 127.00 mm)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = StlUnitChoices(Point(10, 20, 5), c.displayMM);
        EXPECT_EQ(lines[0], c.mm);
        EXPECT_EQ(lines[1], c.inch);
    }
}

// The save question is answered with a path typed into the file chooser.
void AnswerSavePath(tl::test::DialogAnswerer& answerer, const fs::path& path)
{
    // The path is captured by value because the callback runs later, when the chooser opens, and
    // the caller's argument may be a temporary that is gone by then.
    answerer.Answer(wxID_OK, [path](wxDialog& dialog) { tl::test::TypeChooserPath(dialog, path.wstring()); });
}

// A round trip through the file: values that differ from a new job's are set, saved, pushed out by
// another part and loaded again.
TEST_F(FileCommandsTest, AJobSavedAndOpenedAgainKeepsItsValues)
{
    OpenBox(10, 20, 5);
    Doc()->GetJob()->SetMaxDepth(3.5);
    Doc()->GetJob()->SetTolerance(0.05);
    ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    Doc()->SetModified();

    const fs::path job = Folder() / "part.tlf";
    tl::test::DialogAnswerer answerer;
    // This job has no file yet, so even the plain save asks for a path. After it the document
    // counts as unmodified.
    AnswerSavePath(answerer, job);
    ASSERT_TRUE(Controller().RunCommand("SaveJob"));
    EXPECT_TRUE(answerer.done());
    ASSERT_TRUE(fs::exists(job));
    EXPECT_FALSE(Doc()->IsModified());

    // The small box takes the saved job's place, so the sizes and settings checked below can come
    // from the file alone. The save cleared the modified state, so no save question comes up here.
    OpenBox(1, 1, 1);
    ASSERT_TRUE(Controller().RunCommand("open_tlf_file", Args("filename", job.string())));
    EXPECT_NEAR(Model()->GetBounds(true).GetSize().y, 20, 1e-6);
    EXPECT_NEAR(Doc()->GetJob()->GetMaxDepth(), 3.5, 1e-9);
    EXPECT_NEAR(Doc()->GetJob()->GetTolerance(), 0.05, 1e-9);
    EXPECT_EQ(Doc()->GetJob()->GetSetup(0)->GetMachineOpCount(), 1u);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// The chooser's path is completed with ".tlf" before anything is written. The overwrite question
// must be about the completed name, since the typed one, "part", never exists on disk.
TEST_F(FileCommandsTest, AJobNamedWithoutExtensionIsSavedAsAJobFileThatOpens)
{
    OpenBox(10, 20, 5);
    Doc()->SetModified();
    const fs::path typed = Folder() / "part";
    const fs::path job = Folder() / "part.tlf";
    {
        tl::test::DialogAnswerer answerer;
        AnswerSavePath(answerer, typed);
        ASSERT_TRUE(Controller().RunCommand("SaveJobAs"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    EXPECT_FALSE(fs::exists(typed));
    ASSERT_TRUE(fs::exists(job));
    // The write time is kept to show later that the declined overwrite did not touch the file.
    const auto saved = fs::last_write_time(job);

    // The completed name exists: declining the question writes nothing.
    Doc()->SetModified();
    {
        tl::test::DialogAnswerer answerer;
        AnswerSavePath(answerer, typed);
        // The second dialog is the overwrite question. Cancelling it makes the command fail,
        // leaves the job modified and the old file as it was.
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand("SaveJobAs"));
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[1].message, job.wstring() + L" exists.  Overwrite?");
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    EXPECT_TRUE(Doc()->IsModified());
    EXPECT_EQ(fs::last_write_time(job), saved);

    {
        // The declined save left the job modified: opening asks first.
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_NO);
        OpenBox(1, 1, 1);
    }
    ASSERT_TRUE(Controller().RunCommand("Open", Args("filename", job.string())));
    // "Open" has only put the job opener in the queue; the file is not loaded until the queue is
    // run.
    Controller().RunQueuedCommands();
    EXPECT_NEAR(Model()->GetBounds(true).GetSize().y, 20, 1e-6);
}

// Both openers must ask before they touch the document. The geometry pointer, the modified state
// and the undo list are compared after a cancel, and only then is the open allowed to go through.
TEST_F(FileCommandsTest, OpeningOverAnEditedJobAsksAndCancelKeepsEverything)
{
    OpenBox(10, 20, 5);
    ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    // Committing with an undo step marks the document as modified and gives the undo list an entry
    // that a wrong reset would lose.
    Doc()->Commit(CTolvaneDoc::Stale::Nothing, tlUndoFunction::Create(L"edit", [] { return true; }));
    const auto geometry = Doc()->GetGeometry();
    const auto undo = Doc()->GetUndoList();
    const fs::path stl = Write("other.stl", BoxStl(1, 2, 3));
    const fs::path job = Folder() / "edited.tlf";
    struct Case
    {
        const char* name;
        const char* opener;
        json_value args;
    };
    json_value stlArgs = Args("filename", stl.string());
    stlArgs["no_orient"].set_bool(true);
    stlArgs["units"].set_string("mm");
    const Case cases[] = {
        {"a part", "open_stl_file", stlArgs},
        {"a job file", "open_tlf_file", Args("filename", job.string())},
    };
    {
        // Saved once, so that there is a job file to open; edited again.
        tl::test::DialogAnswerer answerer;
        AnswerSavePath(answerer, job);
        ASSERT_TRUE(Controller().RunCommand("SaveJob"));
        // The save cleared the modified state. A second commit sets it again, or the openers below
        // would go ahead without asking.
        Doc()->Commit(CTolvaneDoc::Stale::Nothing);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand(c.opener, c.args));
        // Exactly one dialog: after the cancel the opener stops and puts no further question.
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message, L"Save changes before opening another file?");
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(Doc()->GetUndoList(), undo);
    }

    // Don't Save opens the part in place of the edited job.
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_NO);
    ASSERT_TRUE(Controller().RunCommand("open_stl_file", stlArgs));
    // Once the new part is installed it counts as unmodified, and the old job's undo steps are
    // gone with the job they belonged to.
    EXPECT_NE(Doc()->GetGeometry(), geometry);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_EQ(answerer.unexpected(), 0);
}

// Over unsaved work the save question comes before the new file's own
// questions: it came after them, so a user who had answered the units was
// then asked whether to keep the job the file was about to replace.
TEST_F(FileCommandsTest, OpeningOverUnsavedWorkAsksAboutItBeforeTheFilesQuestions)
{
    OpenBox(10, 20, 5);
    Doc()->SetModified();
    const auto geometry = Doc()->GetGeometry();
    json_value part = Args("filename", Write("asks.stl", BoxStl(1, 2, 3)).string());
    part["no_orient"].set_bool(true);
    // A drawing without stated units is used because it makes the drawing opener ask for them,
    // just as the STL without a units argument does.
    const json_value drawing =
        Args("filename", Write("asks.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                           "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\"/></svg>")
                             .string());
    struct Case
    {
        const char* opener;
        // A reference is enough here: both argument objects are declared before the loop and
        // outlive it.
        const json_value& args;
    };
    for (const Case& c : {Case{"open_stl_file", part}, Case{"Extrude2D", drawing}}) {
        SCOPED_TRACE(c.opener);
        tl::test::DialogAnswerer answerer;
        // The answers are used in the order given: "Don't Save" for the first dialog, Cancel for
        // the units. A change in the order of the questions would show in the messages checked
        // below.
        answerer.Answer(wxID_NO);
        answerer.Answer(wxID_CANCEL);
        EXPECT_FALSE(Controller().RunCommand(c.opener, c.args));
        ASSERT_EQ(answerer.seen().size(), 2u);
        EXPECT_EQ(answerer.seen()[0].message, L"Save changes before opening another file?");
        EXPECT_EQ(answerer.seen()[1].title, L"Select Units");
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        // Choosing not to save must not clear the modified state by itself. The units question was
        // cancelled, so the edited job is still the one open and still unsaved.
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

// A job file that arrives through a named pipe: the opener's worker stays in
// its read after the first half of the bytes until the test lets the rest
// through. Every wait is bounded, so a broken case cannot hang the run.
class HeldJobFile
{
public:
    // Any file left at the path is removed first because mkfifo fails when the name exists. The
    // writer thread is started just when the pipe was made, and Made() lets the test stop early
    // otherwise. The bytes are moved into the thread, so they do not depend on the caller's
    // string.
    HeldJobFile(const fs::path& path, std::string bytes) : m_path(path)
    {
        fs::remove(path);
        m_made = ::mkfifo(path.c_str(), 0600) == 0;
        if (m_made) m_writer = std::thread([this, bytes = std::move(bytes)] { Write(bytes); });
    }
    // Both flags are needed: m_release ends the wait between the halves, m_abandon ends the wait
    // for a reader that never came. The thread must be joined here, since destroying a joinable
    // std::thread ends the program, and the thread uses this object's members.
    ~HeldJobFile()
    {
        m_release = true;
        m_abandon = true;
        if (m_writer.joinable()) m_writer.join();
        fs::remove(m_path);
    }
    bool Made() const { return m_made; }
    /// The first half is in the pipe and the writer waits: the reader cannot
    /// have come to the end of the file.
    bool Held() const { return m_held; }
    // May be called more than once; the test does so from its timer and again after the command.
    void Release() { m_release = true; }

private:
    // A write to a pipe can take fewer bytes than offered, so the loop moves on by what was
    // accepted. An interruption by a signal is retried; another error or a zero result ends the
    // transfer with false.
    static bool WriteAll(int fd, const char* data, std::size_t size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            data += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    void Write(const std::string& bytes)
    {
        // One deadline of 20 seconds covers both the wait for a reader and the wait between the
        // halves. The open is tried without blocking because a blocking open would hang for good
        // if no reader came.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int fd = -1;
        // Without a reader the pipe cannot be opened for writing yet.
        while ((fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && !m_abandon &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // No reader within the time, or the object is being destroyed. m_held stays false, so the
        // test sees that the file was never in use.
        if (fd < 0) return;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // From here the descriptor blocks again, so a half larger than the pipe's buffer waits for
        // the reader instead of failing.
        const std::size_t half = bytes.size() / 2;
        if (WriteAll(fd, bytes.data(), half)) {
            // Set after the first half has been handed over. The descriptor stays open during the
            // wait, so the reader blocks for more bytes and does not see an end of file.
            m_held = true;
            while (!m_release && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            WriteAll(fd, bytes.data() + half, bytes.size() - half);
        }
        ::close(fd);
    }

    fs::path m_path;
    bool m_made = false;
    // The flags are atomic because the test's thread and the writer thread both use them without a
    // lock.
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_abandon{false};
    std::thread m_writer;
};

// Hears every change a load makes to the document and where it was made.
class ChangePlaces : public CEventWatcher
{
public:
    void OnOpenGeometry() override { Heard(); }
    void OnGeometryChanged() override { Heard(); }
    void OnStockChanged(std::shared_ptr<const CStock>) override { Heard(); }

    // Atomic since a change reported from a worker, the very fault being looked for, would count
    // from another thread.
    std::atomic<int> heard{0};
    /// Changes heard on a worker, or while a command's worker was running.
    std::atomic<int> besideAWorker{0};

private:
    void Heard()
    {
        ++heard;
        // Being on the main thread is not enough: a change made there while a command's worker is
        // still running could meet that worker's reading, so it counts too.
        if (!wxIsMainThread() || CTolvane::IsWorking()) ++besideAWorker;
    }
};

TEST_F(FileCommandsTest, AJobIsInstalledOnTheWindowThreadAfterItsReadingWorkerEnded)
{
    // The job to load: a 10 x 20 x 5 part with a machining region and an
    // operation.
    OpenBox(10, 20, 5);
    CPolyline region;
    for (const Point& p : {Point(1, 1, 0), Point(9, 1, 0), Point(9, 19, 0), Point(1, 19, 0)})
        region.AddPoint(p);
    Doc()->GetJob()->GetMachineBoundary().push_back(region);
    ASSERT_TRUE(Doc()->GetJob()->AddMachineOp(std::make_shared<tlOpRough>()));
    const fs::path saved = Folder() / "whole.tlf";
    // Saved through the function, not the command, so no chooser is involved.
    ASSERT_TRUE(SaveJobFile(*Doc(), saved.wstring()));
    std::ifstream in(saved, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Two halves are needed, each with at least one byte, or the worker could not be held in the
    // middle of its read.
    ASSERT_GT(bytes.size(), 2u);

    // The region and the operation were added as edits. Clearing the state keeps the save question
    // away from the two openings that follow.
    Doc()->ClearModified();
    OpenBox(1, 1, 1);
    const auto geometry = Doc()->GetGeometry();
    // The job and its stock are held by shared pointers, so the objects stay alive and a later
    // comparison cannot be fooled by a new object at the same address.
    const auto job = Doc()->GetJob();
    const auto stock = job->GetStock();
    ASSERT_TRUE(job->GetMachineBoundary().empty());

    HeldJobFile file(Folder() / "held.tlf", bytes);
    ASSERT_TRUE(file.Made());
    ChangePlaces places;
    // While the worker is held in its read, this thread reads the document
    // as the view's redraw does.
    bool looked = false;
    bool unchanged = false;
    // The timer fires on the window thread while the command waits for its worker. It can run
    // there only if that wait keeps handling events, which is what lets a window redraw during a
    // load.
    wxTimer look;
    look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Looks once, and not before the first half has been handed over; until then the worker
        // may not have started to read and an unchanged document would prove little.
        if (looked || !file.Held()) return;
        looked = true;
        unchanged = Doc()->GetGeometry() == geometry && Doc()->GetJob() == job && job->GetStock() == stock &&
                    job->GetMachineBoundary().empty() && job->GetSetup(0)->GetMachineOpCount() == 0u &&
                    places.heard == 0;
        // The look is done, so the second half may go through. Without this the worker would stay
        // in its read until the writer's deadline.
        file.Release();
    });
    look.Start(5);
    tl::test::LongWorkSeen work;
    const bool opened =
        Controller().RunCommand("open_tlf_file", Args("filename", (Folder() / "held.tlf").string()));
    // The timer's callback refers to locals of this test, so it is stopped as soon as the command
    // is back. The second release covers a command that returned without the timer having looked.
    look.Stop();
    file.Release();
    ASSERT_TRUE(opened);
    EXPECT_EQ(work.texts, std::vector<std::wstring>{L"Loading TLF file..."}) << "read on a worker";
    // Checked apart from the result of the look: if the timer never ran, the document was not
    // examined at all.
    EXPECT_TRUE(looked);
    EXPECT_TRUE(unchanged) << "the document stays as it was while the worker reads";
    // Shows that the watcher does hear this load. Without it, the zero count in the next check
    // would also hold for a watcher that hears nothing.
    EXPECT_GT(places.heard, 0);
    EXPECT_EQ(places.besideAWorker, 0) << "the job is installed on the window thread once the worker ended";

    // The whole job, nothing of the one before.
    EXPECT_NE(Doc()->GetGeometry(), geometry);
    EXPECT_NEAR(Model()->GetBounds(true).GetSize().y, 20, 1e-6);
    ASSERT_EQ(Doc()->GetJob()->GetMachineBoundary().size(), 1u);
    EXPECT_EQ(Doc()->GetJob()->GetMachineBoundary()[0].Size(), region.Size());
    EXPECT_NEAR(Doc()->GetJob()->GetStock()->GetBounds().GetSize().y, 20, 1e-6);
    EXPECT_EQ(Doc()->GetJob()->GetSetup(0)->GetMachineOpCount(), 1u);
    EXPECT_FALSE(Doc()->IsModified());
    EXPECT_FALSE(Doc()->CanUndo());
    EXPECT_TRUE(shell.errors.empty());
}

// The reading must fail before anything of the document is replaced. Geometry and job are compared
// by pointer, and the modified state has to survive even though the save question was answered
// with "Don't Save".
TEST_F(FileCommandsTest, ADamagedJobFileIsReportedAndChangesNothing)
{
    OpenBox(10, 20, 5);
    const auto geometry = Doc()->GetGeometry();
    const auto job = Doc()->GetJob();
    // Makes the opener ask first, so each case also shows that the question comes ahead of the
    // reading and its error.
    Doc()->SetModified();
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"not compressed", "{\"version\": 1}"},
        {"empty", ""},
        {"junk", std::string(1000, '\x7f')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell.errors.clear();
        const fs::path path = Write("broken.tlf", c.bytes);
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_NO);
        EXPECT_FALSE(Controller().RunCommand("open_tlf_file", Args("filename", path.string())));
        // at() throws when no dialog came up, so a missing question fails the test instead of
        // reading past the end.
        EXPECT_EQ(answerer.seen().at(0).message, L"Save changes before opening another file?");
        ASSERT_EQ(shell.errors.size(), 1u);
        // The message begins with the fixed text and the file's path; the reason that may follow
        // is left open.
        EXPECT_EQ(shell.errors[0].rfind("The job file could not be opened: " + path.string(), 0), 0u);
        EXPECT_EQ(Doc()->GetGeometry(), geometry);
        EXPECT_EQ(Doc()->GetJob(), job);
        EXPECT_TRUE(Doc()->IsModified());
    }
}

// True while a busy box stands on the screen (the toolkit's busy window is
// the one tool window these programs show).
bool BusyBoxShown()
{
    // Windows already marked for deletion are passed over: the toolkit can keep a destroyed
    // top-level window in its list until events are next handled, and such a box is on its way
    // out.
    for (wxWindow* window : wxTopLevelWindows)
        if (window->IsShown() && !window->IsBeingDeleted() && window->HasFlag(wxFRAME_TOOL_WINDOW))
            return true;
    return false;
}

// What the user met while a file was read: each dialog (ended with Cancel)
// and each error the command reported, with whether a busy box stood on the
// screen when it came. The test's own stand-in for the main window comes
// back however the test ends.
class MessagesMet : public wxModalDialogHook, public tl::test::RecordingShell
{
public:
    struct Met
    {
        std::wstring text;
        bool underBusyBox;
    };

    // Listens on both routes by which a user can be told something: the modal hook sees dialogs
    // and the shell receives errors. Both write to one list, so the order in which they came is
    // kept.
    MessagesMet(CTolvane& controller, ControllerShell& previous)
        : m_controller(controller), m_previous(previous)
    {
        Register();
        m_controller.SetShell(this);
    }
    // The previous shell is put back before this object goes, or the controller would be left with
    // a pointer to a destroyed one. That holds for a test cut short by an ASSERT as well.
    ~MessagesMet() override
    {
        m_controller.SetShell(&m_previous);
        Unregister();
    }
    // The hook list and the controller refer to this object by its address, so a copy would not be
    // registered but would still undo the registration when destroyed.
    MessagesMet(const MessagesMet&) = delete;
    MessagesMet& operator=(const MessagesMet&) = delete;

    void ShowError(const std::string& text) override { met.push_back({toWide(text), BusyBoxShown()}); }

    std::vector<Met> met;

protected:
    // Called before a modal dialog is shown. Returning an id other than wxID_NONE ends the dialog
    // with that id at once, so no window appears and no answer has to be prepared.
    int Enter(wxDialog* dialog) override
    {
        std::wstring text = dialog->GetTitle().ToStdWstring();
        // Only message boxes have a message to add. The text becomes "title: message", which is
        // the form the cases below look for, as in "Warning: Parts of ".
        if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog))
            text += L": " + message->GetMessage().ToStdWstring();
        met.push_back({text, BusyBoxShown()});
        return wxID_CANCEL;
    }
    // The hook's interface requires this function; there is nothing to note after a dialog.
    void Exit(wxDialog*) override {}

private:
    CTolvane& m_controller;
    ControllerShell& m_previous;
};

// The busy box stays above every other window: a reader's warning opened
// while it stood was covered by it. Whatever reader runs behind the box,
// what it and its command report comes once the box is gone.
TEST_F(FileCommandsTest, WhatAReadingReportsComesAfterTheBusyBoxIsGone)
{
    const std::string svgHead = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)";
    // The second piece uses its own raw string delimiter because the text holds )" after
    // rotate(90, 36), which would end a plain raw string there. The rotation with two numbers is
    // what the reader leaves out and warns about.
    const std::string leftOut =
        svgHead + R"(<path d="M0 0 L10 0 L10 10 Z"/>)" +
        R"svg(<path transform="rotate(90, 36)" d="M20 20 L30 20 L30 30 Z"/></svg>)svg";
    struct Case
    {
        const char* name;
        const char* command;
        fs::path file;
        const wchar_t* first; // in the first message met
    };
    // One input per reader, each made to bring up a warning or an error, so the rule is tested for
    // drawings, meshes, models, pictures and job files alike.
    const Case cases[] = {
        {"SVG with a transform left out", "Extrude2D", Write("left-out.svg", leftOut), L"Warning: Parts of "},
        {"SVG cut short", "Extrude2D", Write("cut.svg", svgHead + "<rect width=\"5\""), L"Error: "},
        {"DXF that is no drawing", "Extrude2D", Write("junk.dxf", "0\nSECTION\n2\n"),
         L"Error reading DXF file."},
        {"ASCII STL without facets", "open_stl_file", Write("junk.stl", "solid part\nendsolid\n"),
         L"Error loading"},
        {"STEP that is no model", "open_step_file", Write("junk.step", "ISO-10303-21;\nno model\n"),
         L"The file contained no geometry"},
        {"picture that is no picture", "open_image_file", Write("junk.png", "no picture"),
         L"File could not be oppened"},
        {"damaged job file", "open_tlf_file", Write("junk.tlf", std::string(100, '\x7f')),
         L"The job file could not be opened: "},
    };
    tl::test::ScopedPlatform front(Controller());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so the list starts empty and the first message belongs to this
        // file. The fixture's shell is back in place before the next case.
        MessagesMet seen(Controller(), shell);
        Controller().RunCommand(c.command, Args("filename", c.file.string()));
        // Fatal, because the next check reads the first element.
        ASSERT_FALSE(seen.met.empty());
        EXPECT_EQ(seen.met[0].text.find(c.first), 0u) << seen.met[0].text;
        // The rule holds for later messages too, not just for the one whose text was compared.
        for (const MessagesMet::Met& met : seen.met) EXPECT_FALSE(met.underBusyBox) << met.text;
    }
}

TEST_F(FileCommandsTest, AFailedSaveKeepsTheJobModified)
{
    OpenBox(10, 20, 5);
    Doc()->SetModified();
    tl::test::DialogAnswerer answerer;
    AnswerSavePath(answerer, Folder() / "part.tlf");
    {
        // As on a full disk: the job file cannot be written completely.
        tl::test::FileSizeLimit full(64);
        EXPECT_FALSE(Controller().RunCommand("SaveJobAs"));
    }
    ASSERT_EQ(shell.errors.size(), 1u);
    // The reason after the first line depends on the system and is not compared.
    EXPECT_EQ(shell.errors[0].rfind("Error saving job.\n", 0), 0u);
    EXPECT_TRUE(Doc()->IsModified());

    // The plain save still asks for a path, so the failed one did not become the job's file. A
    // cancel here is no error: the command fails, nothing is reported and the job stays modified.
    answerer.Answer(wxID_CANCEL);
    shell.errors.clear();
    EXPECT_FALSE(Controller().RunCommand("SaveJob"));
    EXPECT_TRUE(shell.errors.empty());
    EXPECT_TRUE(Doc()->IsModified());
}

// Two preferences are involved: the display unit and a flag that the question was answered. A
// cancel stores the flag as false and leaves the unit unset, which is why the next run asks again.
TEST_F(FileCommandsTest, TheUnitsQuestionComesUntilItIsAnswered)
{
    Preferences* prefs = CTolvane::GetPreferences();
    tl::test::DialogAnswerer answerer;

    answerer.Answer(wxID_CANCEL);
    EXPECT_TRUE(Controller().RunCommand("SetDefaultUnits"));
    // Starts as the opposite of the expected value, so a read that left the variable alone would
    // be noticed.
    bool answered = true;
    EXPECT_TRUE(prefs->GetBool("DID_SET_DEFAULT_UNITS", answered));
    EXPECT_FALSE(answered);
    bool mm = true;
    // False here means that no display unit is stored, not that inches were chosen.
    EXPECT_FALSE(prefs->GetBool("DisplayMM", mm));

    answerer.Answer(wxID_OK,
                    [](wxDialog& dialog) { dynamic_cast<wxSingleChoiceDialog&>(dialog).SetSelection(1); });
    EXPECT_TRUE(Controller().RunCommand("SetDefaultUnits"));
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[1].title, L"Select Units");
    EXPECT_TRUE(prefs->GetBool("DisplayMM", mm));
    // The second line of the list is inches, so the stored "DisplayMM" becomes false.
    EXPECT_FALSE(mm);
    EXPECT_TRUE(prefs->GetBool("DID_SET_DEFAULT_UNITS", answered));
    EXPECT_TRUE(answered);

    // Answered once: never asked again, the display unit left as it is.
    SetDisplayMM(*prefs, true);
    EXPECT_TRUE(Controller().RunCommand("SetDefaultUnits"));
    EXPECT_EQ(answerer.seen().size(), 2u);
    EXPECT_TRUE(GetDisplayMM(*prefs));
    EXPECT_EQ(answerer.unexpected(), 0);
}

TEST_F(FileCommandsTest, DefaultToolsAreAddedOnce)
{
    ToolLibrary* library = Doc()->GetToolLibrary();
    // A tool equal to 101 but for its shaft: counts as present.
    library->AddTool(CTool::MakeInchBall(101, 0.125, 0.375, 0.25, 1.0, 2));
    // Another cutter as 102: the default 102 is left out, and the message
    // says so, since the machine knows a tool by its number alone.
    library->AddTool(CTool::MakeInch(102, 0.25, 0.375, 0.25, 1.0, 2));

    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_OK);
    answerer.Answer(wxID_OK);
    EXPECT_TRUE(Controller().RunCommand("add_default_tools"));
    // The second run finds the tools in the library and adds none of them again. It still names
    // 102 as left out, because that number is held by a different cutter.
    EXPECT_TRUE(Controller().RunCommand("add_default_tools"));
    ASSERT_EQ(answerer.seen().size(), 2u);
    EXPECT_EQ(answerer.seen()[1].message,
              L"Default tools added.\nTool numbers already used by other cutters were left out: 102.");

    std::vector<int> numbers;
    for (int i = 0; i < library->GetCount(); ++i) numbers.push_back(library->GetTool(i)->GetToolNumber());
    // Two tools were there before and six were added, eight in all. A double 101 or 102 would show
    // as a repeated number in this list.
    EXPECT_EQ(numbers, (std::vector<int>{101, 102, 111, 112, 121, 122, 201, 202}));
    EXPECT_DOUBLE_EQ(library->GetTool(1)->GetDiameter(), 0.25) << "the user's own 102 stays";
}

// A first start finds no tool file: the library then gets the default tools,
// and the tool list holds no tool its own editor would refuse. An older tool
// file that is there but cannot be read gives its one stand-in tool, which
// the editor takes too.
TEST_F(FileCommandsTest, FirstStartLeavesTheDefaultToolsTheEditorTakes)
{
    const std::vector<int> defaults = {101, 102, 111, 112, 121, 122, 201, 202};
    struct Case
    {
        // Also used as the name of the case's data folder, so each start finds just its own files.
        const char* name;
        const char* toolFile;  // null: none
        const char* olderFile; // null: none
        std::vector<int> numbers;
    };
    const std::vector<Case> cases = {
        {"fresh data folder", nullptr, nullptr, defaults},
        {"empty tool file", "[]", nullptr, defaults},
        {"damaged older tool file", nullptr, "\x02\x00\x00\x00damaged", {1}},
    };
    ToolLibrary* library = Doc()->GetToolLibrary();
    // The editor's rules depend on the current machine, so the limits are taken from the
    // controller's own machine store.
    const EditToolMachineLimits machine =
        EditToolLimitsOf(Controller().GetMachineStore().GetCurrentMachine());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path data = Folder() / c.name;
        fs::create_directories(data);
        if (c.toolFile) std::ofstream(data / "tools.json") << c.toolFile;
        if (c.olderFile) std::ofstream(data / "tools_v6.txt", std::ios::binary) << c.olderFile;

        // The data folder is passed with a closing slash, in the same form as in the test for
        // unreadable tool files.
        LoadStartupToolLibrary(*library, data.wstring() + L"/");
        tl::test::DialogAnswerer answerer;
        // Meant for the message that the default tools were added. In the case with the older file
        // that message need not come, so the test checks for unexpected dialogs and not for unused
        // answers.
        answerer.Answer(wxID_OK);
        // The window runs what the first start posts to it; here only the
        // default tools matter.
        struct PostingShell : tl::test::RecordingShell
        {
            std::vector<std::string> posted;
            void PostCommand(const std::string& name, const json_value&) override { posted.push_back(name); }
        } window;
        RunFirstStart(window, Controller(), "");
        for (const std::string& name : window.posted) {
            if (name == "add_default_tools") {
                EXPECT_TRUE(Controller().RunCommand(name));
            }
        }
        EXPECT_EQ(answerer.unexpected(), 0);

        std::vector<int> numbers;
        for (int i = 0; i < library->GetCount(); ++i) {
            const auto tool = library->GetTool(i);
            numbers.push_back(tool->GetToolNumber());
            // Each tool is taken through the same conversion and check as in the editor; a refusal
            // prints the tool's name and the reason.
            EditToolValues values = EditToolValuesFromTool(*tool);
            const std::optional<EditToolRefusal> refusal = CheckEditToolValues(values, machine);
            EXPECT_FALSE(refusal.has_value())
                << toNarrow(tool->GetShortName()) << ": " << (refusal ? toNarrow(refusal->message) : "");
        }
        EXPECT_EQ(numbers, c.numbers);

        // The exit's save writes them to the tool file the next start reads.
        ASSERT_TRUE(library->Save());
        // A second library reads the saved file, so the count comes from the disk and not from the
        // tools still in memory.
        ToolLibrary next;
        ASSERT_TRUE(next.Load((data / "tools.json").wstring()));
        EXPECT_EQ(next.GetCount(), static_cast<int>(c.numbers.size()));
    }
}

// A tool file that cannot be read as a list of tools is copied beside itself
// before any save could write over it, under a name no earlier copy has; one
// that cannot even be read leaves the library unsaved. The report names both.
TEST_F(FileCommandsTest, AnUnreadableToolFileIsKeptBeforeAnySave)
{
    const fs::path data = Folder() / "unreadable";
    fs::create_directories(data);
    const fs::path file = data / "tools.json";
    const std::wstring dataDir = data.wstring() + L"/";
    ToolLibrary* library = Doc()->GetToolLibrary();
    const std::string broken = "[{\"diameter\":6.0,";

    struct Case
    {
        const char* text;
        const char* keptAs;
    };
    // The order matters, as the cases share one folder: each finds the copies made before it and
    // must take the next free name. The last text is valid JSON but an object, not a list, and
    // counts as unreadable too.
    const std::vector<Case> cases = {
        {broken.c_str(), "tools.json.unreadable"},
        {broken.c_str(), "tools.json.unreadable-2"}, // the first copy stays
        {"{\"tools\":[]}", "tools.json.unreadable-3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keptAs);
        // Writes over the good file that the case before saved, so each case starts from an
        // unreadable one.
        std::ofstream(file) << c.text;
        const ToolFileSetAside aside = LoadStartupToolLibrary(*library, dataDir);
        EXPECT_EQ(aside.file, file.wstring());
        EXPECT_EQ(aside.keptAs, (data / c.keptAs).wstring());
        EXPECT_EQ(library->GetCount(), 0);
        // Gives the save something to write. Afterwards the file must hold this one tool while the
        // copy still holds the old text.
        library->FindOrAdd(CTool::MakeDefault());
        ASSERT_TRUE(library->Save());
        std::string copy;
        // The copy is compared byte for byte, since a user may want to repair it by hand.
        ASSERT_TRUE(readFile((data / c.keptAs).wstring(), copy));
        EXPECT_EQ(copy, c.text);
        ToolLibrary saved;
        EXPECT_TRUE(saved.Load(file.wstring()));
        EXPECT_EQ(saved.GetCount(), 1);
    }
    {
        SCOPED_TRACE("a read tool file or none is no case");
        // The file now holds the list saved by the last case. An empty file name in the result
        // means that nothing was set aside; the same is expected below when no file exists.
        EXPECT_TRUE(LoadStartupToolLibrary(*library, dataDir).file.empty());
        fs::remove(file);
        EXPECT_TRUE(LoadStartupToolLibrary(*library, dataDir).file.empty());
    }
    {
        SCOPED_TRACE("the tool file cannot be read");
        // A folder standing in the file's place can be neither read nor copied as a file, and the
        // folder inside keeps it from being empty and so from being replaced by a rename.
        fs::create_directories(file / "inside");
        const ToolFileSetAside aside = LoadStartupToolLibrary(*library, dataDir);
        EXPECT_EQ(aside.file, file.wstring());
        // A file name without a copy's name is how the caller learns that the old content could
        // not be kept.
        EXPECT_TRUE(aside.keptAs.empty());
        library->FindOrAdd(CTool::MakeDefault());
        library->Save();
        EXPECT_TRUE(fs::is_directory(file / "inside")) << "nothing written over it";
    }

    library->Load(std::wstring());
    const wchar_t* const without = L"so the tool list starts without its tools.";
    const wchar_t* const defaults = L"so the tool list starts with the default tools.";
    struct Told
    {
        const char* keptAs;
        bool defaultTools; // the default tools take the file's place
        const wchar_t* part;
    };
    // The four cases combine two facts: whether a copy was kept, and whether the default tools
    // take the place of the lost list.
    for (const Told& t :
         {Told{"/data/tools.json.unreadable", false,
               L"Its text was kept in \"/data/tools.json.unreadable\"."},
          Told{"", false, L"changes to the tool list are not saved"},
          Told{"/data/tools.json.unreadable", true, L"Its text was kept in \"/data/tools.json.unreadable\"."},
          Told{"", true, L"changes to the tool list are not saved"}}) {
        SCOPED_TRACE(std::string(t.keptAs) + (t.defaultTools ? ", default tools" : ""));
        json_value args;
        args["unreadable_file"].set_string("/data/tools.json");
        args["kept_as"].set_string(t.keptAs);
        // The key is added in the true cases alone, so the other cases also show that the report
        // manages without it.
        if (t.defaultTools) args["default_tools"].set_bool(true);
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Controller().RunCommand("tool_file_report", args));
        std::wstring said = toWide(testing::internal::GetCapturedStdout());
        for (const auto& seen : answerer.seen()) said += seen.message;
        for (const wchar_t* part :
             {L"The tool file \"/data/tools.json\" could not be read as a list of tools",
              t.defaultTools ? defaults : without, t.part})
            EXPECT_NE(said.find(part), std::wstring::npos) << toNarrow(said);
        // The two endings exclude each other, so the one for the other situation must not appear.
        EXPECT_EQ(said.find(t.defaultTools ? without : defaults), std::wstring::npos) << toNarrow(said);
    }
}

// What the tool file held that the library could not take as it was is told
// once the window is up: the number two cutters share, and the entries left
// out of the list, with the reason, which the file keeps. A clean file tells
// nothing.
TEST_F(FileCommandsTest, TheToolFileReportNamesTheSharedNumberAndTheEntriesLeftOut)
{
    // Makes a millimetre tool from the inch maker: the units are switched first and the dimensions
    // are then set anew, so no inch value is left in them. The shaft, flute and overall lengths
    // stay equal, so entries differ by number, diameter and taper.
    auto flat = [](int number, double diameter, double taper) {
        auto tool = CTool::MakeInch(number, 0.25, 0.75, 0.25, 2.0, 2);
        tool->SetUnits(1);
        tool->SetDiameter(diameter);
        tool->SetShaftDiameter(8);
        tool->SetFluteLength(20);
        tool->SetOverallLength(50);
        tool->SetTaperAngle(taper);
        return tool->ToJson();
    };
    // The damage is done to the JSON entry and not to the tool, so the file can hold values
    // whatever the tool's own setters accept.
    json_value zeroDiameter = flat(9, 8, 0);
    zeroDiameter["diameter"].set_double(0);
    json_value noNumber = flat(4, 8, 0);
    noNumber.remove_member("toolNumber");
    json_value numberNoToolHolds = flat(6, 8, 0);
    // 3000000000 is above the largest signed 32-bit value, 2147483647. Read carelessly it would
    // wrap to a negative number; the report has to show it as written.
    numberNoToolHolds["toolNumber"].set_uint(3000000000u);
    json_value numberPast64Bits = flat(7, 8, 0);
    // Twenty nines exceed even an unsigned 64-bit integer, so the digits are kept as text and must
    // reach the message unchanged.
    numberPast64Bits["toolNumber"].set_big_integer("99999999999999999999");
    const fs::path path = UserDataPath().parent_path() / "report_tools.json";
    auto write = [&path](const std::vector<json_value>& entries) {
        json_value tools(json_value::array_tag{});
        for (const json_value& tool : entries) tools.push_back(tool);
        std::string text;
        tools.write_compact(text);
        std::ofstream(path) << text;
    };
    // The report counts entries from 1 in this order: the zero diameter is entry 4, the missing
    // number entry 5 and the number too large entry 6.
    write({flat(2, 8, 0), flat(2, 6, 0), flat(3, 8, 85), zeroDiameter, noNumber, numberNoToolHolds});
    ToolLibrary* library = Doc()->GetToolLibrary();
    ASSERT_TRUE(library->Load(path.wstring()));
    // Sharing a number does not remove a tool, so both cutters numbered 2 are in the list. The
    // other four entries are left out, which still counts as a successful load.
    ASSERT_EQ(library->GetCount(), 2);

    {
        const std::wstring said = ToolFileReport();
        for (const std::wstring part :
             {L"two different cutters under tool number 2: End Mill 8.000 mm and End Mill 6.000 mm",
              L"Tool 3 (End Mill 8.000 mm, 85.0\u00b0) has a taper angle of 85.0 degrees",
              L"must be between 0.0 and 80.0 degrees. It was left out of the tool list and stays in the tool "
              L"file as it was.",
              L"Entry 4 of the tool file (tool number 9) cannot be read as a tool: a value is missing or is "
              L"no "
              L"number, or the diameter is not above 0. It was left out",
              L"\n\nEntry 5 of the tool file cannot be read as a tool",
              L"\n\nEntry 6 of the tool file (End Mill 8.000 mm): tool number 3000000000 is above 10000. It "
              L"was "
              L"left out of the tool list and stays in the tool file as it was."})
            EXPECT_NE(said.find(part), std::wstring::npos) << toNarrow(said);
    }
    {
        write({flat(2, 8, 0), numberPast64Bits});
        ASSERT_TRUE(library->Load(path.wstring()));
        const std::wstring said = ToolFileReport();
        EXPECT_NE(
            said.find(L"Entry 2 of the tool file (End Mill 8.000 mm): tool number 99999999999999999999 is "
                      L"above 10000."),
            std::wstring::npos)
            << toNarrow(said);
    }
    {
        // Different numbers and usable values give no problems. No dialog answer is prepared, and
        // both the printed text and the list of dialogs must be empty.
        write({flat(2, 8, 0), flat(3, 6, 0)});
        ASSERT_TRUE(library->Load(path.wstring()));
        tl::test::DialogAnswerer answerer;
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Controller().RunCommand("tool_file_report"));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(answerer.seen().empty());
    }
    fs::remove(path);
}

// A tool file with thousands of unusable entries gives a box of a few
// paragraphs: the first problems described, the rest counted by kind.
TEST_F(FileCommandsTest, TheToolFileReportDescribesTheFirstProblemsAndCountsTheRest)
{
    // Returns the entry as text, so the file can be put together by joining strings. The shaft and
    // lengths are fixed, and two entries with one number differ by their diameter.
    auto tool = [](int number, double diameter) {
        auto made = CTool::MakeInch(number, 0.25, 0.75, 0.25, 2.0, 2);
        made->SetUnits(1);
        made->SetDiameter(diameter);
        made->SetShaftDiameter(8);
        made->SetFluteLength(20);
        made->SetOverallLength(50);
        std::string text;
        made->ToJson().write_compact(text);
        return text;
    };
    const fs::path path = UserDataPath().parent_path() / "many_report_tools.json";
    struct Case
    {
        const char* name;
        int leftOut;
        int shared;
        std::vector<std::wstring> said;
        std::vector<std::wstring> unsaid;
    };
    // Five problems are described and the rest counted: of 3000 entries left out, 2995 remain.
    // With 7 left out and 3 shared, the five described are all entries left out, so the remainder
    // is 2 of one kind and 3 of the other.
    const std::vector<Case> cases = {
        {"five, all described", 5, 0, {L"Entry 6 of the tool file"}, {L"more"}},
        {"thousands left out",
         3000,
         0,
         {L"Entry 6 of the tool file (tool number 104) cannot be read",
          L"as it was.\n\nAnd 2995 more entries of the tool file "
          L"were left out of the tool list; they stay in "
          L"the tool file as they were."},
         {L"Entry 7 of", L"more tools"}},
        {"left out and shared beyond the first five",
         7,
         3,
         {L"Entry 6 of the tool file",
          L"\n\nAnd 2 more entries of the tool file were left out of the tool list; they stay in the tool "
          L"file as "
          L"they were. And 3 more tools of the tool file carry a tool number another cutter of the file "
          L"carries; all are kept in the tool list."},
         {L"Entry 7 of", L"two different cutters"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = "[" + tool(2, 8);
        // An entry with a number alone lacks its dimensions and is left out. Numbering starts at
        // 100 and the good tool is entry 1, so the fifth of them is entry 6 with tool number 104.
        for (int i = 0; i < c.leftOut; ++i) text += ",{\"toolNumber\":" + std::to_string(100 + i) + "}";
        // The diameters 6, 5 and 4 all differ from the first tool's 8, so each of these is another
        // cutter under number 2. Equal ones would not be a conflict between different cutters.
        for (int i = 0; i < c.shared; ++i) text += "," + tool(2, 6 - i);
        std::ofstream(path) << text << "]";
        ToolLibrary* library = Doc()->GetToolLibrary();
        ASSERT_TRUE(library->Load(path.wstring()));
        // The library keeps all the problems, 3000 in the second case; the shortening is done by
        // the report and not by the load.
        ASSERT_EQ(library->GetLoadProblems().size(), static_cast<size_t>(c.leftOut + c.shared));

        const std::wstring said = ToolFileReport();
        for (const std::wstring& part : c.said)
            EXPECT_NE(said.find(part), std::wstring::npos) << toNarrow(said);
        for (const std::wstring& part : c.unsaid)
            EXPECT_EQ(said.find(part), std::wstring::npos) << toNarrow(said);
        // Bounds the whole text, so the box keeps its size however many entries the file holds.
        EXPECT_LT(said.size(), 2000u);
    }
    fs::remove(path);
}

} // namespace

// What the running main window does on requests other than its menus'
// commands: files dropped on it, the first activation without a file on the
// command line, the About box, the preset views and View Above, and the
// recent files. Every case puts back what it changed (commands, preferences,
// the queue, the view).
#include "app/mainframe_fixture.h"

#include "app/MainFrame.h"
#include "app/SampleModel.h"
#include "controller/DataFolders.h"
#include "controller/Preferences.h"
#include "controller/RecentFiles.h"
#include "controller/Tolvane.h"
#include "controller/Version.h"
#include "view/GLEngine.h"

#include "app/command_recorders.h"
#include "gui/DialogAnswerer.h"

#include "camlib/tools/ToolLibrary.h"
#include "tl/core/json_value.h"
#include "tl/geometry/Transform.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/CGeometry.h"

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using mainframe::PartLoaded;
using mainframe::PumpUntil;

// Gives the "filename" argument of the command waiting at `index` in the controller's queue, so a
// case can tell which file would be opened without letting the command run. at() throws for an
// index past the end, so both callers first assert that exactly one command is queued.
std::string QueuedFile(std::size_t index)
{
    std::string file;
    GetController()->GetQueue().at(index).args.get("filename").get_string(file);
    return file;
}

// A file of `bytes` under this run's home.
fs::path MakeFile(const std::string& name, const std::string& bytes = "solid x\nendsolid x\n")
{
    // A second call with the same name overwrites the earlier file, so names are shared between
    // cases without harm as long as each case makes its own files first.
    const fs::path path = mainframe::Home() / "requests" / name;
    // An ofstream does not create folders: without this the write below would fail silently and
    // the path returned would name no file.
    fs::create_directories(path.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the path is handed out. Binary mode writes them untranslated.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Keeps preferences as they were.
class PrefsKept
{
public:
    // Reads the values at once, so the object must be made before the case changes any of the
    // keys. The key pointers are stored, not the text, so they have to outlive the object; the
    // callers pass string literals.
    explicit PrefsKept(std::vector<const char*> keys) : m_keys(std::move(keys))
    {
        const Preferences* prefs = CTolvane::GetPreferences();
        // A key that is not set yields a value that is not valid. It is stored all the same, which
        // keeps both vectors the same length and tells the destructor that the key was absent.
        for (const char* key : m_keys) m_values.push_back(prefs->get("GLOBAL_PREFS").get(key));
    }
    // Runs however the case ends, also when an ASSERT leaves it early. Locals go in reverse order,
    // so recorders and answerers declared after this object are already gone when the preferences
    // come back.
    ~PrefsKept()
    {
        Preferences* prefs = CTolvane::GetPreferences();
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            // A key that was absent is removed rather than written back as an invalid value, so
            // that code testing for its presence finds it absent again.
            if (m_values[i].is_valid())
                (*prefs)["GLOBAL_PREFS"][m_keys[i]] = m_values[i];
            else
                prefs->Remove(m_keys[i]);
        }
    }
    // A copy would write the old values back a second time, at the end of its own life, over
    // whatever was set in between.
    PrefsKept(const PrefsKept&) = delete;
    PrefsKept& operator=(const PrefsKept&) = delete;

private:
    std::vector<const char*> m_keys;
    // Runs parallel to m_keys: the value at i belongs to the key at i.
    std::vector<json_value> m_values;
};

} // namespace

// Calls the drop handler directly and then looks at the queue without pumping events in between,
// so an accepted file is seen as a waiting command that has not yet run. An empty drop counts as
// handled, a refused one returns false after one error box.
TEST(MainWindowRequests, ADropOpensOnlyTheFirstFileAndRefusesWhatNoOpenerTakes)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CTolvane& controller = *GetController();
    // The counts below are absolute, so anything left waiting from the start or an earlier case
    // would spoil them.
    controller.ClearQueue();
    const fs::path first = MakeFile("first.stl");
    const fs::path second = MakeFile("second.stl");
    const fs::path third = MakeFile("third.stl");
    // This file exists, so its refusal further down comes from the extension alone. The other
    // refused path, missing.stl, has a known extension but no file behind it.
    const fs::path unknown = MakeFile("notes.abc");
    file_drop drop;

    {
        SCOPED_TRACE("an empty list");
        // With no answer prepared, the answerer still lists any dialog that comes up, and an empty
        // seen() proves that nothing was asked.
        tl::test::DialogAnswerer answerer;
        EXPECT_TRUE(drop.OnDropFiles(0, 0, wxArrayString()));
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_EQ(controller.GetQueuedCount(), 0u);
    }
    {
        SCOPED_TRACE("three files");
        tl::test::DialogAnswerer answerer;
        wxArrayString names;
        for (const fs::path& path : {first, second, third}) names.Add(wxString(path.wstring()));
        EXPECT_TRUE(drop.OnDropFiles(0, 0, names));
        EXPECT_TRUE(answerer.seen().empty());
        ASSERT_EQ(controller.GetQueuedCount(), 1u) << "only the first file";
        EXPECT_EQ(controller.GetQueue().front().name, "open_stl_file");
        EXPECT_EQ(QueuedFile(0), first.string());
        // Takes the command away before the event loop can run it, so the stub file does not
        // replace the loaded part.
        controller.ClearQueue();
    }
    for (const fs::path& refused : {unknown, mainframe::Home() / "requests" / "missing.stl"}) {
        SCOPED_TRACE(refused.filename().string());
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        wxArrayString names;
        names.Add(wxString(refused.wstring()));
        // A file that could be opened follows the refused one. The zero count below therefore
        // shows that the handler judges the first name and does not search on for a usable one.
        names.Add(wxString(second.wstring()));
        EXPECT_FALSE(drop.OnDropFiles(0, 0, names));
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message, L"Couldn't Open File.");
        EXPECT_EQ(answerer.seen()[0].title, L"Error");
        EXPECT_EQ(controller.GetQueuedCount(), 0u) << "the second file is not taken instead";
    }
}

// Without a file on the command line the first activation opens the
// built-in sample part and then shows the welcome panel; every twentieth
// start it offers the update check.
TEST(MainWindowRequests, FirstActivationWithoutAFileOpensTheSampleAndWelcomes)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    // OnFirstActivate writes both of these: the counter goes down or starts over, and
    // "ShowChanges" takes the build number.
    const PrefsKept kept({"UpdateCounter", "ShowChanges"});
    // The recorders take the place of the real commands of these names, so the sample is not
    // really opened over the part and no welcome or update window appears.
    tl::test::CommandRecorders recorders(
        {"open_stl_file", "FitToWindow", "SetDefaultUnits", "no_file_loaded", "CheckForUpdates"});
    Preferences* prefs = CTolvane::GetPreferences();

    struct Case
    {
        const char* name;
        int counter;
        int answer;       // to the update question; wxID_NONE when none is asked
        bool checked;     // the update check ran
        int counterAfter; // "UpdateCounter" afterwards
    };
    // A counter of 5 becomes 4 and nothing is asked. A counter of 1 runs out, so the question
    // comes, and the counter starts over at 10 whether the answer is Yes or No; the answer decides
    // only whether CheckForUpdates runs.
    const std::vector<Case> cases = {
        {"counting down", 5, wxID_NONE, false, 4},
        {"the last count asks, Yes checks", 1, wxID_YES, true, 10},
        {"the last count asks, No does not check", 1, wxID_NO, false, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorders.clear();
        prefs->SetInt("UpdateCounter", c.counter);
        tl::test::DialogAnswerer answerer;
        // An answer is prepared only where the question is due, so a question at the wrong time
        // shows up as a dialog nobody expected.
        if (c.answer != wxID_NONE) answerer.Answer(c.answer);
        frame->OnFirstActivate();
        if (c.answer != wxID_NONE) {
            ASSERT_EQ(answerer.seen().size(), 1u);
            EXPECT_EQ(answerer.seen()[0].message, L"Would you like to check for program updates?");
        } else {
            EXPECT_TRUE(answerer.seen().empty());
        }
        // Checked before any events are pumped: the update check runs inside the handler, while
        // the opening commands are still only posted. If those ran directly too, their names would
        // appear here.
        EXPECT_EQ(recorders.names(),
                  c.checked ? std::vector<std::string>{"CheckForUpdates"} : std::vector<std::string>{});
        int32_t counter = 0;
        EXPECT_TRUE(prefs->GetInt("UpdateCounter", counter));
        EXPECT_EQ(counter, c.counterAfter);
        int32_t shown = 0;
        EXPECT_TRUE(prefs->GetInt("ShowChanges", shown));
        EXPECT_EQ(shown, GetBuildNumber());

        // The posted commands run once the handler has returned, in order.
        recorders.clear();
        // The clear above dropped CheckForUpdates, so the four runs awaited are exactly the posted
        // ones, and the list compared below is the same for the three cases.
        EXPECT_TRUE(PumpUntil([&recorders] { return recorders.runs().size() >= 4; }));
        ASSERT_EQ(recorders.names(), (std::vector<std::string>{"open_stl_file", "FitToWindow",
                                                               "SetDefaultUnits", "no_file_loaded"}));
        // The sample travels as decoded bytes in "data" with its units and "no_orient" given,
        // which leaves the opener nothing to ask. It carries no "filename", since no file on disk
        // stands behind it.
        const json_value& open = recorders.runs()[0].args;
        std::string data;
        std::string units;
        bool noOrient = false;
        EXPECT_TRUE(open.get("data").get_string(data));
        EXPECT_EQ(data, base64Decode(GetSampleModelBase64()));
        EXPECT_TRUE(open.get("units").get_string(units));
        EXPECT_EQ(units, "mm");
        EXPECT_TRUE(open.get("no_orient").get_bool(noOrient, false));
        EXPECT_TRUE(noOrient);
        EXPECT_FALSE(open.has_member("filename"));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

// A first start with an empty tool library tells of the default tools after
// the part is open and its units asked, not over an empty window before the
// units question.
TEST(MainWindowRequests, FirstActivationWithAnEmptyToolLibraryAddsTheDefaultToolsAfterTheUnitsQuestion)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    const PrefsKept kept({"UpdateCounter", "ShowChanges"});
    // Counts down to 4, so no update question mixes with what is tested here.
    CTolvane::GetPreferences()->SetInt("UpdateCounter", 5);
    ToolLibrary* library = GetController()->GetDoc()->GetToolLibrary();
    std::vector<std::shared_ptr<CTool>> held;
    while (library->GetCount() > 0) {
        // The shared pointer is taken before the removal, so the tool outlives its place in the
        // library. Removing always at 0 keeps `held` in library order, and adding the tools back
        // in that order restores the list.
        held.push_back(library->GetTool(0));
        library->RemoveTool(0);
    }
    {
        // The inner block ends the recorders and the answerer before the library is refilled. As
        // "add_default_tools" is recorded and not carried out, the library stays empty throughout.
        tl::test::CommandRecorders recorders(
            {"open_stl_file", "FitToWindow", "SetDefaultUnits", "add_default_tools", "no_file_loaded"});
        tl::test::DialogAnswerer answerer;
        frame->OnFirstActivate();
        EXPECT_TRUE(PumpUntil([&recorders] { return recorders.runs().size() >= 5; }));
        EXPECT_EQ(recorders.names(),
                  (std::vector<std::string>{"open_stl_file", "FitToWindow", "SetDefaultUnits",
                                            "add_default_tools", "no_file_loaded"}));
        EXPECT_EQ(answerer.unexpected(), 0);
    }
    for (const std::shared_ptr<CTool>& tool : held) library->AddTool(tool);
    // Equal counts also show that no default tool slipped in beside the ones put back.
    EXPECT_EQ(library->GetCount(), static_cast<int>(held.size()));
}

// A file named on the command line opens as File > Open opens it: the
// opener its extension calls for, after the program's own units question
// and before the fit, and an extension no opener takes refused with File >
// Open's message.
TEST(MainWindowRequests, FirstActivationWithAFileOpensItAsFileOpenDoes)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    const PrefsKept kept({"UpdateCounter", "ShowChanges"});
    // Kept apart from the full list of recorded commands, so that the loop below can pick the
    // openings out of everything that ran.
    const std::vector<const char*> openers = {"open_stl_file", "Extrude2D", "open_step_file", "open_tlf_file",
                                              "open_image_file"};
    std::vector<const char*> recorded = openers;
    for (const char* name : {"FitToWindow", "SetDefaultUnits", "no_file_loaded", "CheckForUpdates"})
        recorded.push_back(name);
    tl::test::CommandRecorders recorders(recorded);

    // Filled from what File > Open really says, then compared with the command line's refusal, so
    // the two ways in cannot drift apart in wording.
    std::wstring refusal;
    {
        SCOPED_TRACE("File > Open with a file of an unknown extension");
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        json_value args;
        args["filename"].set_string(MakeFile("notes.txt", "text").string());
        GetController()->RunCommand("Open", args);
        ASSERT_EQ(answerer.seen().size(), 1u);
        refusal = answerer.seen()[0].message;
        EXPECT_EQ(refusal, L"Invalid file extension.");
    }

    struct Case
    {
        const char* file;
        const char* opener; // null: refused
    };
    // The upper-case DXF checks that the letter case of an extension does not matter. The files
    // hold the same stub text whatever their names, because the openers are only recorded and the
    // extension alone makes the choice.
    const Case cases[] = {
        {"shapes.svg", "Extrude2D"},     {"plate.DXF", "Extrude2D"},   {"part.stl", "open_stl_file"},
        {"part.step", "open_step_file"}, {"job.tlf", "open_tlf_file"}, {"photo.png", "open_image_file"},
        {"notes.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Set anew for each case, because every activation counts down by one; from 10 the update
        // question is far off.
        CTolvane::GetPreferences()->SetInt("UpdateCounter", 10);
        recorders.clear();
        const fs::path path = MakeFile(c.file);
        tl::test::DialogAnswerer answerer;
        if (!c.opener) answerer.Answer(wxID_OK);
        frame->OnFirstActivate(path.string());
        // SetDefaultUnits is awaited because it runs for a refused file as well, where no opener
        // ever comes. The queue must also be empty, or an opener or fit still waiting behind the
        // units question would be missed.
        EXPECT_TRUE(PumpUntil([&recorders] {
            const std::vector<std::string> names = recorders.names();
            return std::find(names.begin(), names.end(), "SetDefaultUnits") != names.end() &&
                   GetController()->GetQueue().empty();
        }));
        std::vector<std::string> opened;
        for (const auto& run : recorders.runs()) {
            if (std::find_if(openers.begin(), openers.end(),
                             [&run](const char* name) { return run.name == name; }) == openers.end())
                continue;
            // Collects every opening and not just the first, so a file opened twice or by two
            // openers fails the comparison below.
            opened.push_back(run.name);
            std::string file;
            EXPECT_TRUE(run.args.get("filename").get_string(file));
            EXPECT_EQ(file, path.string());
        }
        if (c.opener) {
            EXPECT_EQ(opened, std::vector<std::string>{c.opener});
            EXPECT_TRUE(answerer.seen().empty());
            // The program's units question comes before the file's
            // questions, which then show the units chosen; the fit comes
            // over the opened file.
            const std::vector<std::string> names = recorders.names();
            // Gives the place of a name's first run: for SetDefaultUnits, Extrude2D, FitToWindow
            // the places are 0, 1 and 2, and both comparisons hold. A name that did not run gets
            // the length of the list, so a missing units question fails the second one.
            const auto at = [&names](const std::string& name) {
                return std::find(names.begin(), names.end(), name) - names.begin();
            };
            EXPECT_LT(at(c.opener), at("FitToWindow")) << testing::PrintToString(names);
            EXPECT_LT(at("SetDefaultUnits"), at(c.opener)) << testing::PrintToString(names);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_EQ(answerer.seen().size(), 1u);
            EXPECT_EQ(answerer.seen()[0].message, refusal);
            EXPECT_EQ(answerer.seen()[0].title, L"Error");
        }
        const std::vector<std::string> names = recorders.names();
        EXPECT_EQ(std::count(names.begin(), names.end(), "no_file_loaded"), 0)
            << "no welcome over a named file";
        EXPECT_EQ(answerer.unexpected(), 0);
    }
}

// What a user meets on a start, in order, with the real commands: the
// program's units question, why the tool list is what it is and the default
// tools' box, and only then a named file's units question (in the units
// just chosen) and its orientation; without a file the sample part comes
// first and the welcome last. A tool file that could not be read is told
// with the default tools that take its place.
TEST(MainWindowRequests, AStartAsksTheProgramsQuestionsBeforeANamedFilesQuestions)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    // The two additional keys are the ones the units question concerns: whether it was already
    // asked, and whether sizes are shown in millimetres.
    const PrefsKept kept({"UpdateCounter", "ShowChanges", "DID_SET_DEFAULT_UNITS", "DisplayMM"});
    Preferences* prefs = CTolvane::GetPreferences();
    ToolLibrary* library = GetController()->GetDoc()->GetToolLibrary();
    std::vector<std::shared_ptr<CTool>> held;
    // Copies the pointers without emptying the library; each case below sets up the library for
    // itself.
    for (int i = 0; i < library->GetCount(); ++i) held.push_back(library->GetTool(i));
    ASSERT_FALSE(held.empty()) << "a later start finds tools";
    // 1 x 2 x 0.5 in, written in millimetres.
    const fs::path plate = MakeFile("plate.stl", "solid plate\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                                 "vertex 25.4 0 0\nvertex 0 50.8 12.7\nendloop\nendfacet\n"
                                                 "endsolid plate\n");
    // The two paths serve only as text for the message: where the tool file was and where its
    // contents were kept. Nothing is created at either place.
    const ToolFileSetAside unreadable{L"/data/tools.json", L"/data/tools.json.unreadable"};

    const std::wstring programUnits = L"What units would you like to use?";
    const std::wstring fileUnits = L"What are the units for this file?";
    const std::wstring defaults = L"Default tools added.";
    const std::wstring toolFile = L"The tool file \"/data/tools.json\" could not be read as a list of tools, "
                                  L"so the tool list starts with the default tools. Its text was kept in "
                                  L"\"/data/tools.json.unreadable\".";
    struct Case
    {
        const char* name;
        bool firstStart; // the units never asked, the tool library empty
        bool named;
        bool toolFileUnreadable;
        std::vector<std::wstring> told; // each dialog's message, in order
        std::vector<std::string> ran;   // the recorded commands, in order
    };
    // The later start is told neither the program's units nor the default tools, because its
    // preference says the units were asked and its library holds tools. An unreadable tool file
    // adds one message, directly before the one about the defaults.
    const std::vector<Case> cases = {
        {"first start with a named file",
         true,
         true,
         false,
         {programUnits, defaults, fileUnits},
         {"orientgeometry"}},
        {"first start with a named file and an unreadable tool file",
         true,
         true,
         true,
         {programUnits, toolFile, defaults, fileUnits},
         {"orientgeometry"}},
        {"later start with a named file", false, true, false, {fileUnits}, {"orientgeometry"}},
        {"first start without a file and an unreadable tool file",
         true,
         false,
         true,
         {programUnits, toolFile, defaults},
         {"no_file_loaded"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prefs->SetInt("UpdateCounter", 10);
        prefs->SetBool("DID_SET_DEFAULT_UNITS", !c.firstStart);
        // Starts from millimetres, so choosing Inch on a first start is a real change, which the
        // sizes in the file's question then have to show.
        prefs->SetBool("DisplayMM", true);
        while (library->GetCount() > 0) library->RemoveTool(0);
        if (!c.firstStart)
            for (const std::shared_ptr<CTool>& tool : held) library->AddTool(tool);
        // The orientation and the welcome are windows of their own.
        tl::test::CommandRecorders recorders({"orientgeometry", "no_file_loaded"});
        tl::test::DialogAnswerer answerer;
        wxArrayString fileChoices;
        // Prepares one answer for each expected message, in the same order. A dialog that is
        // missing, extra or out of place makes the messages seen differ from c.told.
        for (const std::wstring& message : c.told) {
            if (message == programUnits) {
                answerer.Answer(wxID_OK, [](wxDialog& dialog) {
                    if (auto* units = dynamic_cast<wxSingleChoiceDialog*>(&dialog))
                        units->SetSelection(1); // Inch
                });
            } else if (message == fileUnits) {
                // Copies the choices out of the list box while the dialog is still alive, since
                // they are checked after it has closed. The dialog is then answered as
                // millimetres, matching how the plate was written.
                answerer.Answer(wxID_OK, [&fileChoices](wxDialog& dialog) {
                    for (wxWindow* child : dialog.GetChildren())
                        if (auto* list = dynamic_cast<wxListBox*>(child)) fileChoices = list->GetStrings();
                    if (auto* units = dynamic_cast<wxSingleChoiceDialog*>(&dialog))
                        units->SetSelection(0); // millimetres
                });
            } else {
                answerer.Answer(wxID_OK);
            }
        }
        // An empty path stands for a start without a file, and a default-made ToolFileSetAside for
        // a tool file that gave no trouble.
        frame->OnFirstActivate(c.named ? plate.string() : std::string(),
                               c.toolFileUnreadable ? unreadable : ToolFileSetAside{});
        // The recorded command alone is not enough to wait for: commands may still be queued or a
        // worker still running, and the title, tools and dialogs are settled only once both are
        // over.
        EXPECT_TRUE(PumpUntil([&] {
            return recorders.runs().size() == c.ran.size() && GetController()->GetQueue().empty() &&
                   !GetController()->IsBusy();
        }));
        std::vector<std::wstring> told;
        for (const auto& seen : answerer.seen()) told.push_back(seen.message);
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(recorders.names(), c.ran);
        EXPECT_EQ(answerer.unexpected(), 0);
        if (c.named) {
            // The file name has no space in it, so the text after the title's last space is the
            // whole name.
            EXPECT_EQ(frame->GetTitle().AfterLast(' '), "plate.stl");
            // The sizes come in the units chosen on this start, or kept
            // from an earlier one.
            EXPECT_EQ(fileChoices.empty() ? wxString() : fileChoices[0],
                      c.firstStart ? "File is MM: (1.00, 2.00, 0.50 in)"
                                   : "File is MM: (25.40, 50.80, 12.70 mm)");
        }
        // A first start ends with the 8 default tools, whether or not a file was named. A later
        // start keeps its own count, so no defaults were added to a library in use.
        EXPECT_EQ(library->GetCount(), c.firstStart ? 8 : static_cast<int>(held.size()));
    }
    while (library->GetCount() > 0) library->RemoveTool(0);
    for (const std::shared_ptr<CTool>& tool : held) library->AddTool(tool);
}

TEST(MainWindowRequests, TheAboutBoxNamesTheVersionBuildAndDataFolder)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    tl::test::DialogAnswerer answerer;
    answerer.Answer(wxID_YES);
    wxCommandEvent about(wxEVT_MENU, wxID_ABOUT);
    CMainFrame::Get()->OnAbout(about);
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].title, L"About " + GetVersionText());
    const std::wstring& text = answerer.seen()[0].message;
    // rfind with position 0 can match only at the very start, so the text has to begin with the
    // version and build. The date and the data folder may stand anywhere after.
    EXPECT_EQ(text.rfind(GetVersionText() + L" Build 63", 0), 0u) << text;
    EXPECT_NE(text.find(L"Build Date: 11/21/2026"), std::wstring::npos) << text;
    EXPECT_NE(text.find(GetUserDataDir()), std::wstring::npos) << text;
}

// Sends each preset's menu id to its handler and reads the camera back: the two angles must be
// those of the table, and the point turned about must be the centre of the part's bounds.
TEST(MainWindowRequests, PresetViewsTurnAboutThePartAndViewAboveLooksStraightDown)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    tlGL::Camera& camera = frame->GetGLEngine()->GetCamera();
    const tl::Bounds bounds = GetController()->GetDoc()->GetGeometry()->GetBounds(CTransform(), true);
    // The centre of invalid bounds means nothing, so the comparisons below would prove nothing
    // without a part.
    ASSERT_TRUE(bounds.IsValid());
    const Point centre = bounds.GetCenter();

    struct Case
    {
        int id;
        double spin;
        double tilt;
    };
    const std::vector<Case> cases = {{11013, 0, 0},     {11014, 0, 180}, {11015, -90, -90}, {11016, 90, -90},
                                     {11017, 180, -90}, {11018, 0, -90}, {11019, -45, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Moves the target far from the part before each preset. Otherwise a preset that set only
        // the angles would pass on the centre left by the one before.
        camera.SetTarget(Point(1000, 1000, 1000));
        wxCommandEvent preset(wxEVT_MENU, c.id);
        frame->OnViewPreset(preset);
        EXPECT_EQ(camera.GetRotZ(), c.spin);
        EXPECT_EQ(camera.GetRotX(), c.tilt);
        EXPECT_NEAR((camera.GetPan() - centre).Length(), 0.0, 1e-9) << "turned about the part's centre";
    }

    // Angles other than zero on both axes, so that the zeros expected after ViewAbove can come
    // only from the call.
    camera.SetRotation(30, -60);
    camera.SetTarget(Point(5, 6, 7));
    frame->ViewAbove();
    EXPECT_EQ(camera.GetRotZ(), 0.0);
    EXPECT_EQ(camera.GetRotX(), 0.0);
    // Menu and shortcut reach the same request.
    camera.SetRotation(30, -60);
    wxCommandEvent above(wxEVT_MENU, frame_ids::kViewAbove);
    // Goes through the frame's event handler instead of calling a method, so this also checks that
    // the menu id is bound to the request.
    frame->GetEventHandler()->ProcessEvent(above);
    EXPECT_EQ(camera.GetRotZ(), 0.0);
    EXPECT_EQ(camera.GetRotX(), 0.0);
    frame->GetGLEngine()->SetIsoView();
    frame->FitToWindow();
    // The condition is never true, so this simply handles events for 200 milliseconds, giving the
    // view time to act on the fit before the next case. The false result is expected.
    PumpUntil([] { return false; }, 200);
}

namespace {

// Two files in the list, the older chosen, then one gone since.
void ChooseRecentFiles(CMainFrame* frame, CTolvane& controller, RecentFiles& recent)
{
    const fs::path older = MakeFile("older.stl");
    const fs::path newer = MakeFile("newer.stl");
    controller.ClearQueue();
    // The latest file added takes place 0, so adding the older one first leaves it at 1, the entry
    // chosen below.
    frame->AddRecentFile(wxString(older.wstring()));
    frame->AddRecentFile(wxString(newer.wstring()));
    // A failed ASSERT leaves just this helper, not the test that called it, so the caller still
    // restores the preferences, the menus and the title.
    ASSERT_EQ(recent.Get(0), newer.wstring());
    ASSERT_EQ(recent.Get(1), older.wstring());

    {
        tl::test::DialogAnswerer answerer;
        // Recent entries have consecutive menu ids, so kFirstRecent + 1 is the entry at place 1.
        wxCommandEvent choose(wxEVT_MENU, frame_ids::kFirstRecent + 1);
        frame->OnRecentFile(choose);
        EXPECT_TRUE(answerer.seen().empty());
        ASSERT_EQ(controller.GetQueuedCount(), 1u);
        EXPECT_EQ(controller.GetQueue().front().name, "open_stl_file");
        EXPECT_EQ(QueuedFile(0), older.string());
        // The list changes as soon as the entry is chosen: the opener is still waiting in the
        // queue here and has not run.
        EXPECT_EQ(recent.Get(0), older.wstring()) << "the chosen file comes first";
        EXPECT_EQ(recent.Get(1), newer.wstring());
        controller.ClearQueue();
    }
    {
        // Beyond the five entries nothing happens.
        tl::test::DialogAnswerer answerer;
        wxCommandEvent beyond(wxEVT_MENU, frame_ids::kFirstRecent + 7);
        frame->OnRecentFile(beyond);
        EXPECT_TRUE(answerer.seen().empty());
        EXPECT_EQ(controller.GetQueuedCount(), 0u);
    }
    {
        // A file gone since: the box, and the entry stays where it went.
        fs::remove(newer);
        tl::test::DialogAnswerer answerer;
        answerer.Answer(wxID_OK);
        // The first choice swapped the two, so the removed file now stands at place 1 and the same
        // menu id reaches it.
        wxCommandEvent choose(wxEVT_MENU, frame_ids::kFirstRecent + 1);
        frame->OnRecentFile(choose);
        ASSERT_EQ(answerer.seen().size(), 1u);
        EXPECT_EQ(answerer.seen()[0].message, L"Couldn't Open File.");
        EXPECT_EQ(answerer.seen()[0].title, L"Error");
        EXPECT_EQ(controller.GetQueuedCount(), 0u);
        // The missing file moved to the front although it was refused, so the promotion does not
        // depend on the file being there.
        EXPECT_EQ(recent.Get(0), newer.wstring());
    }
}

} // namespace

TEST(MainWindowRequests, ARecentFileIsPromotedAndOpenedOrRefused)
{
    ASSERT_TRUE(PumpUntil(PartLoaded));
    CMainFrame* frame = CMainFrame::Get();
    CTolvane& controller = *GetController();
    RecentFiles& recent = frame->GetRecentFiles();
    {
        // The recent list is stored under these five keys. The block ends before Reload below, so
        // the old values are back in the preferences when the list is read again; in the other
        // order the test's files would stay in the list.
        const PrefsKept kept({"Recent0", "Recent1", "Recent2", "Recent3", "Recent4"});
        ChooseRecentFiles(frame, controller, recent);
    }
    recent.Reload();
    // The menu shows the recent files by name, so it is built again from the restored list; the
    // title is refreshed after it.
    frame->BuildMenus();
    frame->UpdateTitle();
}

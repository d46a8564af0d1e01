/*
 * Exercises how the controller keeps materials and machine definitions: presets built into the
 * program, preferences in config.json and one file per machine in the "machines" folder of the
 * user's data. Tests plant or remove files under UserDataPath(), then ask the controller's machine
 * store what it lists, selects, saves or deletes. Several of them plant the files before the first
 * call of Controller(), so that they are there when the store reads the folder. Expected lists are
 * built from the presets as the program reports them, so a new preset machine does not break them.
 */
#include "controller/Preferences.h"
#include "controller/Tolvane.h"

#include "app/controller_fixture.h"

#include "camlib/tools/MachineDefinition.h"
#include "camlib/tools/Material.h"
#include "tl/core/json_value.h"
#include "tolvane/job/TolvaneDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ControllerTest = tl::test::ControllerTest;

// Creates the parent folders as needed and replaces an existing file. The stream is a temporary,
// so the file is closed and complete when the function returns.
void WriteMachineFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Uses the program's own serialiser, so a file made from it is well formed and can only be turned
// down for the values set in it.
std::string MachineText(const MachineDefinition& machine)
{
    std::string text;
    machine.ToJson().write_compact(text);
    return text;
}

// Sets the id directly and without a check, which lets the tests build machines with ids that the
// store must refuse.
MachineDefinition Machine(const char* uuid, const char* name)
{
    MachineDefinition machine("");
    machine.uuid = uuid;
    machine.SetName(name);
    return machine;
}

// Keeps the order, so comparing two results also compares how the lists are sorted.
std::vector<std::string> Uuids(const std::vector<MachineDefinition>& machines)
{
    std::vector<std::string> uuids;
    for (const auto& m : machines) uuids.push_back(m.uuid);
    return uuids;
}

std::vector<std::string> PresetUuids()
{
    return Uuids(GetMachinePresets());
}

} // namespace

TEST_F(ControllerTest, FirstStartGivesEmptyPreferencesAndTheFirstMaterial)
{
    CTolvane& controller = Controller();
    // The filler text shows whether GetString really wrote an empty value or left its argument
    // alone.
    std::wstring uuid = L"unset", material = L"unset";
    EXPECT_TRUE(CTolvane::GetPreferences()->GetString("MachineDefinitionUuid", uuid));
    EXPECT_TRUE(CTolvane::GetPreferences()->GetString("Material", material));
    EXPECT_EQ(L"", uuid);
    EXPECT_EQ(L"", material);
    EXPECT_EQ("Wood - Hard", controller.GetDoc()->GetMaterial().desc);
    EXPECT_TRUE(fs::is_directory(UserDataPath() / "machines"));
    EXPECT_EQ(PresetUuids().front(), controller.GetMachineStore().GetCurrentMachine().uuid)
        << "empty id: the first preset";
}

TEST_F(ControllerTest, MaterialPreferenceSelectsByExactDescription)
{
    struct Case
    {
        const char* name;
        const char* preference;
        const char* selected;
    };
    const Case cases[] = {
        {"a preset", "Plastic - Delrin", "Plastic - Delrin"},
        {"the last preset", "Metal - Brass", "Metal - Brass"},
        {"other case selects nothing", "plastic - delrin", "Wood - Hard"},
        {"unknown", "Cheese", "Wood - Hard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences are reached through a static function and outlive a controller, so
        // without this a material from the previous case could decide the next one.
        CTolvane::GetPreferences()->clear();
        WriteMachineFile(UserDataPath() / "config.json",
                         std::string("{\"GLOBAL_PREFS\":{\"Material\":\"") + c.preference + "\"}}");
        // A fresh controller per case, built after the file is written, because the material is
        // chosen from the preferences at start.
        CTolvane controller;
        EXPECT_EQ(c.selected, controller.GetDoc()->GetMaterial().desc);
    }
}

TEST_F(ControllerTest, MaterialPresetsAndTheirPreference)
{
    const std::vector<Material>& materials = MachineStore::GetMaterials();
    // Stops the test if the count is off, which keeps the fixed indexes 9 and 5 below within the
    // list.
    ASSERT_EQ(13u, materials.size());
    EXPECT_EQ("Wood - Hard", materials.front().desc);
    EXPECT_EQ("Other - Aluminum Composite Panel", materials[9].desc);
    EXPECT_EQ(0.25, materials.back().maxdoc);
    EXPECT_EQ(556, materials.back().power);
    // Built with the same group and name but with zeros for all figures, and still gets the same
    // id. The id therefore doesn't depend on the figures or on chance.
    EXPECT_EQ(Material("Metal", "Brass", 0, 0, 0, 0, 0, 0).uuid, materials.back().uuid) << "reproducible id";

    CTolvane& controller = Controller();
    // The preference holds the description, the same text that the start compares exactly, so
    // renaming a preset loses the user's choice.
    controller.GetMachineStore().SetMaterialPreference(materials[5]);
    std::wstring text;
    CTolvane::GetPreferences()->GetString("Material", text);
    EXPECT_EQ(L"Plastic - Delrin", text);
}

TEST_F(ControllerTest, MachinesFolderIsReadAfterThePresetsSkippingWhatIsNotAMachine)
{
    // The leading digits put the files in a known name order, with the refused ones ahead of the
    // good ones, so a reader that stopped at the first bad file would miss both machines.
    const fs::path folder = UserDataPath() / "machines";
    WriteMachineFile(folder / "0-junk.js", "{ not json");
    WriteMachineFile(folder / "1-missing-key.js", "{\"uuid\":\"abcd\"}");
    // A folder with a machine file's name must be passed over, not opened.
    fs::create_directories(folder / "2-folder.js");
    // This file and the next are complete machines apart from their ids, so the id alone is the
    // reason for skipping them.
    WriteMachineFile(folder / "3-bad-id.js", MachineText(Machine("zz-top", "Letters beyond f")));
    WriteMachineFile(folder / "4-escape.js", MachineText(Machine("../../config", "Escaping id")));
    WriteMachineFile(folder / "5-good.js", MachineText(Machine("abc-123", "Good one")));
    WriteMachineFile(folder / "6-good.txt", MachineText(Machine("def-456", "Any extension")));

    // Presets first, then the accepted files. The ids come from the file contents, not from the
    // file names: "5-good.js" is listed as "abc-123".
    std::vector<std::string> expected = PresetUuids();
    expected.push_back("abc-123");
    expected.push_back("def-456");
    EXPECT_EQ(expected, Uuids(Controller().GetMachineStore().GetMachines()));
}

TEST_F(ControllerTest, EmptyMachinesFolderGivesThePresets)
{
    const std::vector<MachineDefinition> machines = Controller().GetMachineStore().GetMachines();
    EXPECT_EQ(PresetUuids(), Uuids(machines));
    EXPECT_TRUE(machines.front().isPreset);
}

TEST_F(ControllerTest, SavedMachinesAreListedSelectedAndDeleted)
{
    CTolvane& controller = Controller();
    const fs::path folder = UserDataPath() / "machines";
    // The baseline for the counts below, taken while the folder holds no machines.
    const std::size_t presets = controller.GetMachineStore().GetMachines().size();

    ASSERT_TRUE(controller.GetMachineStore().SaveMachine(Machine("abc", "Bench router")));
    // The file is named after the id, not after the machine's name, which is why a rename keeps
    // the same file.
    EXPECT_TRUE(fs::is_regular_file(folder / "abc.js"));
    std::vector<MachineDefinition> machines = controller.GetMachineStore().GetMachines();
    ASSERT_EQ(presets + 1, machines.size());
    EXPECT_EQ("Bench router", machines.back().machineName);

    // Saving the same id again replaces the entry instead of adding one.
    ASSERT_TRUE(controller.GetMachineStore().SaveMachine(Machine("abc", "Bench router, new spindle")));
    machines = controller.GetMachineStore().GetMachines();
    ASSERT_EQ(presets + 1, machines.size());
    EXPECT_EQ("Bench router, new spindle", machines.back().machineName);

    controller.GetMachineStore().SetCurrentMachineUuid("abc");
    EXPECT_EQ("abc", controller.GetMachineStore().GetCurrentMachineUuid());
    EXPECT_EQ("Bench router, new spindle", controller.GetMachineStore().GetCurrentMachine().machineName);
    // An id that matches no listed machine is no error: the current machine falls back to the
    // first preset.
    controller.GetMachineStore().SetCurrentMachineUuid("0123-gone");
    EXPECT_EQ(PresetUuids().front(), controller.GetMachineStore().GetCurrentMachine().uuid);

    // A file written behind the controller's back shows after a delete.
    WriteMachineFile(folder / "beef.js", MachineText(Machine("beef", "Added outside")));
    EXPECT_TRUE(controller.GetMachineStore().DeleteMachine("abc"));
    EXPECT_FALSE(fs::exists(folder / "abc.js"));
    machines = controller.GetMachineStore().GetMachines();
    // The count is the same as before, one machine gone and one found, so only the id checked next
    // shows that the folder was read again.
    ASSERT_EQ(presets + 1, machines.size());
    EXPECT_EQ("beef", machines.back().uuid);
    EXPECT_FALSE(controller.GetMachineStore().DeleteMachine("abc")) << "no such file any more";
}

TEST_F(ControllerTest, MachineIdsThatAreNotHexadecimalNeverBecomeFileNames)
{
    CTolvane& controller = Controller();
    WriteMachineFile(UserDataPath() / "config.json", "{}");
    // With ".js" added, "../precious" would lead from the machines folder to exactly this file, so
    // it shows whether a refused id was used for saving or deleting.
    WriteMachineFile(UserDataPath() / "precious.js", "keep");
    const std::size_t listed = controller.GetMachineStore().GetMachines().size();

    struct Case
    {
        const char* name;
        const char* uuid;
        bool valid;
    };
    const Case cases[] = {
        {"generated form", "-3f2a9c1e-0b4d-4e8f-9a7b-1c2d3e4f5a6b", true},
        {"capital hexadecimal", "ABCDEF-0123", true},
        {"empty", "", false},
        {"parent folder", "../precious", false},
        {"absolute path", "/tmp/evil", false},
        {"dot", "abc.def", false},
        {"letters beyond f", "xyz", false},
        {"underscore", "ab_cd", false},
        {"blank", "ab cd", false},
        {"too long",
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.valid, MachineStore::IsMachineUuid(c.uuid));
        // Valid ids are only judged, never saved, so the number of listed machines must stay at
        // the baseline.
        if (c.valid) continue;
        EXPECT_FALSE(controller.GetMachineStore().SaveMachine(Machine(c.uuid, "Refused")));
        EXPECT_FALSE(controller.GetMachineStore().DeleteMachine(c.uuid));
    }
    EXPECT_EQ(listed, controller.GetMachineStore().GetMachines().size());
    EXPECT_TRUE(fs::exists(UserDataPath() / "precious.js"));
    EXPECT_TRUE(fs::exists(UserDataPath() / "config.json"));
    // Joining a folder with an absolute path drops the folder in std::filesystem, so an unchecked
    // id would have ended up here.
    EXPECT_FALSE(fs::exists("/tmp/evil.js"));

    // The refusal quotes a machine's name with its first 80 characters only.
    const std::string longName(60000, 'M');
    testing::internal::CaptureStdout();
    EXPECT_FALSE(controller.GetMachineStore().SaveMachine(Machine("xyz", longName.c_str())));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_LT(log.size(), 400u);
    // The closing quote in the search text proves the cut: 80 letters, the three UTF-8 bytes of an
    // ellipsis, then the quote.
    EXPECT_NE(log.find("\"" + longName.substr(0, 80) + "\xE2\x80\xA6\""), std::string::npos) << log;
}

TEST_F(ControllerTest, AMachinesFolderThatIsGoneLeavesThePresetsAndRefusesSaving)
{
    // The controller has to start first, as its start leaves a machines folder in place; the
    // removal then hits a running program.
    CTolvane& controller = Controller();
    const fs::path folder = UserDataPath() / "machines";
    fs::remove_all(folder);
    // A plain file under the folder's name keeps the folder from simply being created again, so
    // saving has to fail.
    WriteMachineFile(folder, "a file where the folder was");

    EXPECT_EQ(PresetUuids(), Uuids(controller.GetMachineStore().GetMachines()));
    EXPECT_FALSE(controller.GetMachineStore().SaveMachine(Machine("abc", "Nowhere to go")));
    // Listed again after the failed save, because a store that added the machine to its list
    // before writing the file would show it now.
    EXPECT_EQ(PresetUuids(), Uuids(controller.GetMachineStore().GetMachines()))
        << "an unsaved machine is not listed";
}

// The job setup commands without windows: what the tolerance and margin
// prompts store for typed answers in either unit, which material line opens
// preselected, and that each command is registered as the menus, the side
// panel and the welcome panel name it.
#include "commands/CCMDSelectMaterial.h"
#include "commands/JobLengthPrompt.h"

#include "app/MenuTable.h"
#include "controller/CAMCommand.h"
#include "controller/PromptText.h"
#include "controller/Tolvane.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the prompt keeps of `typed`, in millimetres, as the controller's
// length prompt reads it.
double StoredMM(const JobLengthPrompt& prompt, bool mm, const wchar_t* typed, double shownMM)
{
    // The range comes from the prompt's own limits for the unit, not from converting one pair. The
    // tolerance runs from 0.00025 to 0.15 in millimetres but from 0.0001 to 0.005 in inches, and
    // 0.005 in is 0.127 mm.
    const LengthPrompt length =
        LengthPrompt::For(mm, prompt.minMM, prompt.maxMM, prompt.minInch, prompt.maxInch);
    const double shown = mm ? shownMM : shownMM / 25.4;
    // The value shown is clamped before it serves as the fallback, so text that is no number still
    // yields a value inside the range. "abc" with 8 mm shown keeps 8, which the margin's 0.002 to
    // 50 mm admits.
    const double answer = length.Answer(typed, length.Clamp(shown));
    return mm ? answer : answer * 25.4;
}

// Each row types in the display unit and expects millimetres. A margin of 3 in is held to 2 in and
// stored as 50.8, above the 50 that the millimetre limit would give, so clamping after the
// conversion would fail here.
TEST(JobLengthPrompts, TypedValuesAreClampedToTheDisplayUnitsOwnRange)
{
    struct Case
    {
        const char* name;
        const JobLengthPrompt& prompt;
        bool mm;
        const wchar_t* typed;
        double storedMM;
    };
    const Case cases[] = {
        {"tolerance in range, mm", kTolerancePrompt, true, L"0.05", 0.05},
        {"tolerance above, mm", kTolerancePrompt, true, L"0.2", 0.15},
        {"tolerance below, mm", kTolerancePrompt, true, L"0.0001", 0.00025},
        {"tolerance above, inches: 0.005 in, not 0.15 mm", kTolerancePrompt, false, L"0.01", 0.127},
        {"tolerance below, inches", kTolerancePrompt, false, L"0.00001", 0.00254},
        {"tolerance at the inch maximum", kTolerancePrompt, false, L"0.005", 0.127},
        {"margin above, mm", kMarginPrompt, true, L"60", 50},
        {"margin below, mm", kMarginPrompt, true, L"0", 0.002},
        {"margin above, inches: 2 in, more than the mm maximum", kMarginPrompt, false, L"3", 50.8},
        {"margin in range, inches", kMarginPrompt, false, L"0.5", 12.7},
        {"margin with a decimal comma", kMarginPrompt, true, L"12,5", 12.5},
        {"not a number keeps the value shown", kMarginPrompt, true, L"abc", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row passes 8 mm as the value shown. Only the "abc" row depends on it, since a
        // typed number replaces the fallback.
        EXPECT_NEAR(StoredMM(c.prompt, c.mm, c.typed, 8), c.storedMM, 1e-9);
    }
    EXPECT_STREQ(kTolerancePrompt.message, "Enter Toolpath Tolerance");
    EXPECT_STREQ(kMarginPrompt.message, "Enter Distance Around Geometry");
}

TEST(MaterialList, OpensOnTheLastPresetWithTheDocumentsDescription)
{
    const std::vector<Material>& presets = MachineStore::GetMaterials();
    // Shares both texts with presets[5] but none of its numbers are taken from there, so a match
    // proves that only the texts are compared.
    const Material twin("Plastic", "Delrin", 1, 1, 1, 1, 1, 1);
    struct Case
    {
        const char* name;
        std::vector<Material> list;
        Material current;
        int index;
    };
    // Both texts must match exactly, and the last match wins: with twin at 1 and presets[5] at 2
    // the answer is 2. Index 0 stands for the first line and also for no match, even with an empty
    // list, so a caller can't use it to index without checking the size.
    const std::vector<Case> cases = {
        {"a preset", presets, presets[5], 5},
        {"the same description with other numbers", presets, twin, 5},
        {"two equal labels: the last one", {presets[0], twin, presets[5], presets[1]}, presets[5], 2},
        {"a material of no preset", presets, Material("Metal", "Titanium", 0, 0, 0, 0, 0, 0), 0},
        {"letter case counts", presets, Material("plastic", "delrin", 0, 0, 0, 0, 0, 0), 0},
        {"no presets", {}, presets[5], 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MaterialListIndex(c.list, c.current), c.index);
    }
}

TEST(JobSetupCommands, AreRegisteredUnderTheNamesTheirEntriesRun)
{
    struct Case
    {
        const char* name;
        int32_t availability;
        bool mayNest;
        const char* menuLabel; // null: reached from the side panel only
    };
    const Case cases[] = {
        {"RetractHeight", 31, false, "Set &Retract Height"},
        {"settolerance", 31, false, nullptr},
        {"setmachiningmargin", 31, false, nullptr},
        {"SetAreaToMachine", 31, false, nullptr},
        {"SetProgramZero3a", 29, false, "Set Program Zero"},
        {"selectmachine", 31, true, "Select Machine"},
        {"selectmaterial", 31, false, nullptr},
        {"ListTools", 31, true, "List Tools"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CCAMCommand* command = FindCommand(c.name);
        // Stops the whole test, because the checks below read through the pointer.
        ASSERT_NE(command, nullptr);
        // Compares the spelling exactly, letter case included, whatever way the lookup matched it.
        EXPECT_STREQ(command->GetName(), c.name);
        EXPECT_EQ(command->GetAvailability(), c.availability);
        EXPECT_EQ(command->MayNest(), c.mayNest);
        int items = 0;
        // An entry may carry no command, and a std::string must not be built from null, so the
        // pointer is tested first.
        for (const MenuEntry& entry : GetMenuTable())
            if (entry.command && std::string(entry.command) == c.name) {
                ++items;
                EXPECT_STREQ(entry.menu, "&Job Setup");
                EXPECT_STREQ(entry.label, c.menuLabel);
            }
        // A command with a label must appear in the menus exactly once, and one without a label
        // not at all. The count catches a missing or doubled entry, which the checks inside the
        // loop would let pass.
        EXPECT_EQ(items, c.menuLabel ? 1 : 0);
    }
}

} // namespace

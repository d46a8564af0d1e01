// The machine list's entry texts and preselection, without a window.
#include "dialogs/dlgSelectMachine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the text of a list entry and the choice of the first selected one on machine definitions
// built in memory. MachineListLabel makes the text, IsPresetLabel reads the preset mark back from
// that text alone, and MachineListIndex finds an entry by uuid.
MachineDefinition Machine(const char* uuid, const char* company, const char* name, bool preset)
{
    MachineDefinition m("seed");
    m.uuid = uuid;
    m.machineCompany = company;
    m.machineName = name;
    m.isPreset = preset;
    return m;
}

TEST(MachineListRules, LabelsMarkPresetsAndJoinCompanyAndName)
{
    // An empty company also drops the " - ". "*Mine" counts as a preset although its flag is
    // false, because only the text is examined. The bytes C3 A4 are UTF-8 and become the single
    // character U+00E4.
    const struct
    {
        const char* name;
        MachineDefinition machine;
        std::wstring label;
        bool preset;
    } cases[] = {
        {"user machine without company", Machine("a", "", "NEW MACHINE", false), L"NEW MACHINE", false},
        {"preset with company", Machine("b", "Acme", "Router 2", true), L"*Acme - Router 2", true},
        {"user machine with company", Machine("c", "Shop", "Mill", false), L"Shop - Mill", false},
        {"user name beginning with * reads as a preset", Machine("d", "", "*Mine", false), L"*Mine", true},
        {"UTF-8 name", Machine("e", "", "Fr\xc3\xa4se", false), L"Fr\u00e4se", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MachineListLabel(c.machine), c.label);
        EXPECT_EQ(IsPresetLabel(c.label), c.preset);
    }
}

TEST(MachineListRules, PreselectsTheLastMatchingMachineElseTheFirst)
{
    // "u1" occurs at 1 and 2, and the later one wins. An unknown uuid, an empty one and an empty
    // list all give 0, so a result of 0 does not prove that a machine was found.
    const std::vector<MachineDefinition> machines = {
        Machine("p1", "", "one", true), Machine("u1", "", "two", false), Machine("u1", "", "three", false),
        Machine("u2", "", "four", false)};
    EXPECT_EQ(MachineListIndex(machines, "u1"), 2);
    EXPECT_EQ(MachineListIndex(machines, "u2"), 3);
    EXPECT_EQ(MachineListIndex(machines, "gone"), 0);
    EXPECT_EQ(MachineListIndex(machines, ""), 0);
    EXPECT_EQ(MachineListIndex({}, "u1"), 0);
}

} // namespace

// The machine definition dialog's reading and checking of its entries,
// without a window.
#include "dialogs/dlgMachineConfig.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Texts of a machine that passes every check, in millimetres.
MachineConfigTexts GoodTexts()
{
    // The values are matched by position: name, power, minimum, maximum and rounding of the speed,
    // feed, then X, Y and Z travel. A new member in MachineConfigTexts would shift them unless it
    // is added at the end.
    return {L"Router", L"750", L"10000", L"30000", L"500", L"1524", L"406.4", L"406.4", L"76.2"};
}

TEST(MachineConfigRules, ShowsTheRecordInTheDisplayUnit)
{
    tl::test::ScopedCommaLocale locale; // numbers are shown with '.' whatever the locale
    // Fields not set below keep the defaults of a new machine, which the checks for the minimum
    // speed and the Z travel rely on.
    MachineDefinition machine("seed");
    machine.machineName = "Bench mill \xc3\xa9";
    machine.spindlePowerWatts = 1500.25;
    machine.maxFeedrate = 2540;
    machine.x = 254;
    const MachineConfigTexts mm = MachineConfigShow(machine, true);
    // The record holds the name as UTF-8, and the two bytes c3 a9 must become one character in the
    // entry.
    EXPECT_EQ(mm.name, L"Bench mill \u00e9");
    EXPECT_EQ(mm.power, L"1500.250");
    EXPECT_EQ(mm.minRPM, L"10000");
    EXPECT_EQ(mm.feed, L"2540.000");
    EXPECT_EQ(mm.x, L"254.000");
    const MachineConfigTexts inch = MachineConfigShow(machine, false);
    EXPECT_EQ(inch.power, L"1500.250") << "watts are not converted";
    // 2540 mm divided by 25.4 is 100, shown with four decimals in inches instead of three in
    // millimetres.
    EXPECT_EQ(inch.feed, L"100.0000");
    EXPECT_EQ(inch.x, L"10.0000");
    EXPECT_EQ(inch.z, L"3.0000");
}

TEST(MachineConfigRules, ReadsTheEntriesAndReportsTheFirstRefusal)
{
    tl::test::ScopedCommaLocale locale;
    struct Case
    {
        const char* name;
        bool displayMM;
        MachineConfigTexts texts;
        std::wstring message; // empty: every check passes
        // This and the fields below are what the record holds after reading, also when the check
        // then refuses: "0.9" is stored as 0.9.
        double powerWatts;
        // A speed that cannot be taken as a whole int is stored as 0. That holds for "12000.5" and
        // "fast", and for 99999999999, which is a whole number but too large, so it gets the range
        // message.
        int minRPM;
        // In millimetres whatever unit was typed: 1000,01 in/min is expected as 25400.254.
        double feedMM;
        double xMM;
    };
    // Builds a full set of texts with one or two entries changed, so the refusal in a case can
    // only come from those entries.
    auto with = [](auto change) {
        MachineConfigTexts t = GoodTexts();
        change(t);
        return t;
    };
    // The same machine typed in inches: 60 is a feed of 1524 mm, 16 a travel of 406.4 mm and 3 a
    // travel of 76.2 mm.
    auto inches = [](auto change) {
        MachineConfigTexts t{L"Router", L"750", L"10000", L"30000", L"500", L"60", L"16", L"16", L"3"};
        change(t);
        return t;
    };
    const std::vector<Case> cases = {
        {"defaults pass", true, GoodTexts(), L"", 750, 10000, 1524, 406.4},
        {"power just below 11251 W passes as typed", true, with([](auto& t) { t.power = L"11250.9"; }), L"",
         11250.9, 10000, 1524, 406.4},
        {"0.9 W fails", true, with([](auto& t) { t.power = L"0.9"; }),
         L"Spindle Power must be between '1' and '11250'", 0.9, 10000, 1524, 406.4},
        {"a decimal comma in the power", true, with([](auto& t) { t.power = L"12,5"; }), L"", 12.5, 10000,
         1524, 406.4},
        {"a power beyond the int range is refused", true, with([](auto& t) { t.power = L"1e20"; }),
         L"Spindle Power must be between '1' and '11250'", 1e20, 10000, 1524, 406.4},
        // Text without a number, and a speed that is no whole number, are
        // told so by name, not answered with a range or read as another
        // number.
        {"a power without a number reads as 0", true, with([](auto& t) { t.power = L"watts"; }),
         L"Spindle Power must be a number", 0, 10000, 1524, 406.4},
        {"a speed with a fraction is not read as 12000", true, with([](auto& t) { t.minRPM = L"12000.5"; }),
         L"Minimum RPM must be a whole number", 750, 0, 1524, 406.4},
        {"a speed with a decimal comma", true, with([](auto& t) { t.maxRPM = L"24000,5"; }),
         L"Maximum RPM must be a whole number", 750, 10000, 1524, 406.4},
        {"letters after a speed", true, with([](auto& t) { t.minRPM = L"12000abc"; }),
         L"Minimum RPM must be a whole number", 750, 0, 1524, 406.4},
        {"blanks pasted around a speed", true, with([](auto& t) { t.minRPM = L" 12000\t"; }), L"", 750, 12000,
         1524, 406.4},
        {"a speed without digits is refused", true, with([](auto& t) { t.minRPM = L"fast"; }),
         L"Minimum RPM must be a number", 750, 0, 1524, 406.4},
        {"an emptied rounding", true, with([](auto& t) { t.roundRPM = L""; }),
         L"RPM Rounding must be a number", 750, 10000, 1524, 406.4},
        {"a speed beyond 32 bits is refused", true, with([](auto& t) { t.minRPM = L"99999999999"; }),
         L"Minimum RPM must be between '100' and '50000'", 750, 0, 1524, 406.4},
        {"minimum above maximum passes", true, with([](auto& t) {
             // Each speed is checked against its own limits only; the two are not compared with
             // each other.
             t.minRPM = L"20000";
             t.maxRPM = L"10000";
         }),
         L"", 750, 20000, 1524, 406.4},
        {"maximum speed above its limit", true, with([](auto& t) { t.maxRPM = L"150001"; }),
         L"Maximum RPM must be between '100' and '150000'", 750, 10000, 1524, 406.4},
        {"rounding of 0", true, with([](auto& t) { t.roundRPM = L"0"; }),
         L"RPM Rounding must be between '1' and '5000'", 750, 10000, 1524, 406.4},
        {"an empty feed reads as 0 and fails", true, with([](auto& t) { t.feed = L""; }),
         L"Feedrate must be a number", 750, 10000, 0, 406.4},
        {"letters for a travel", true, with([](auto& t) { t.x = L"wide"; }), L"X Travel must be a number",
         750, 10000, 1524, 0},
        {"X travel of 10000 mm passes", true, with([](auto& t) { t.x = L"10000"; }), L"", 750, 10000, 1524,
         10000},
        {"X travel above 10000 mm fails", true, with([](auto& t) { t.x = L"10000.001"; }),
         L"X Travel must be between '10.000' and '10000.000'", 750, 10000, 1524, 10000.001},
        {"bad power and bad Z: only the power", true, with([](auto& t) {
             // Power is checked before Z, so the refusal of the Z travel must not appear.
             t.power = L"0";
             t.z = L"1";
         }),
         L"Spindle Power must be between '1' and '11250'", 0, 10000, 1524, 406.4},
        {"inches: a feed of 1000 in/min passes", false, inches([](auto& t) { t.feed = L"1000"; }), L"", 750,
         10000, 25400, 406.4},
        {"inches: a feed above 1000 fails with 4 decimals", false,
         inches([](auto& t) { t.feed = L"1000,01"; }), L"Feedrate must be between '1.0000' and '1000.0000'",
         750, 10000, 25400.254, 406.4},
        {"inches: 500 in of X travel passes", false, inches([](auto& t) { t.x = L"500"; }), L"", 750, 10000,
         1524, 12700},
        {"inches: above 500 in fails", false, inches([](auto& t) { t.x = L"500.1"; }),
         L"X Travel must be between '1.0000' and '500.0000'", 750, 10000, 1524, 12702.54},
        {"inches: Z below 1 in fails", false, inches([](auto& t) { t.z = L"0.5"; }),
         L"Z Travel must be between '1.0000' and '500.0000'", 750, 10000, 1524, 406.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no value read earlier can hide one that was not
        // written.
        MachineDefinition machine("seed");
        // The texts have no entry for the company or the tool diameter, so reading must leave both
        // as they were.
        machine.machineCompany = "Maker";
        machine.maxToolDiameter = 42;
        const std::string uuid = machine.uuid;
        // Reading refuses nothing and writes every entry into the record; judging is left to
        // MachineConfigCheck, which therefore has to come second.
        MachineConfigRead(c.texts, c.displayMM, machine);
        // The check gets the texts as well because the record alone cannot tell "watts" from a
        // typed 0: both are stored as 0, but the first must be answered with "must be a number".
        const std::optional<MachineConfigFailure> failure =
            MachineConfigCheck(machine, c.displayMM, &c.texts);
        EXPECT_EQ(failure ? failure->message : L"", c.message);
        // Watts are stored without conversion and can be compared closely. Feed and travel may
        // have been multiplied by 25.4 and get a tolerance.
        EXPECT_DOUBLE_EQ(machine.spindlePowerWatts, c.powerWatts);
        EXPECT_EQ(machine.minRPM, c.minRPM);
        EXPECT_NEAR(machine.maxFeedrate, c.feedMM, 1e-9);
        EXPECT_NEAR(machine.x, c.xMM, 1e-9);
        EXPECT_EQ(machine.machineName, "Router");
        EXPECT_EQ(machine.machineCompany, "Maker") << "fields not shown pass through";
        EXPECT_EQ(machine.maxToolDiameter, 42);
        EXPECT_EQ(machine.uuid, uuid);
    }
}

TEST(MachineConfigRules, AnEmptyNamePassesAndEachFailureNamesItsEntry)
{
    MachineConfigTexts texts = GoodTexts();
    texts.name = L"";
    MachineDefinition machine("seed");
    MachineConfigRead(texts, true, machine);
    // Called without the texts, the check goes by the numbers in the record alone. An empty name
    // is no reason to refuse.
    EXPECT_FALSE(MachineConfigCheck(machine, true));
    EXPECT_EQ(machine.machineName, "");

    const struct
    {
        // A pointer to member, so that one loop can spoil each entry in turn.
        std::wstring MachineConfigTexts::*entry;
        MachineConfigField field;
    } fields[] = {
        {&MachineConfigTexts::power, MachineConfigField::Power},
        {&MachineConfigTexts::minRPM, MachineConfigField::MinRPM},
        {&MachineConfigTexts::maxRPM, MachineConfigField::MaxRPM},
        {&MachineConfigTexts::roundRPM, MachineConfigField::RoundRPM},
        {&MachineConfigTexts::feed, MachineConfigField::Feed},
        {&MachineConfigTexts::x, MachineConfigField::X},
        {&MachineConfigTexts::y, MachineConfigField::Y},
        {&MachineConfigTexts::z, MachineConfigField::Z},
    };
    for (const auto& f : fields) {
        MachineConfigTexts bad = GoodTexts();
        // Zero is below the lower limit of all eight entries, so the same text is refused
        // everywhere and the field reported must be the one changed.
        bad.*f.entry = L"0";
        // The record is reused between rounds. That works because reading overwrites all the
        // entries, so the zero of the previous round is replaced by a good value.
        MachineConfigRead(bad, true, machine);
        const auto failure = MachineConfigCheck(machine, true);
        // Stops here when nothing was refused, since the next line reads through the optional.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->field, f.field);
    }
}

} // namespace

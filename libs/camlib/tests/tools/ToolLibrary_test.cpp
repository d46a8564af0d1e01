#include "camlib/tools/ToolLibrary.h"

#include "core/test_file_limit.h"
#include "core/test_locale.h"
#include "core/test_temp.h"
#include "tl/core/crc32.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::shared_ptr<CTool> MetricBull(int number, double shaft)
{
    auto tool = CTool::Create();
    tool->SetUnits(1);
    tool->SetToolNumber(number);
    tool->SetDiameter(6.0);
    tool->SetCornerRadius(1.0);
    tool->SetFluteLength(20.0);
    tool->SetShaftDiameter(shaft);
    tool->SetOverallLength(60.0);
    tool->SetNumFlutes(3);
    tool->SetRPM(18000);
    tool->SetFeedrate(Dimension(Dimension::MM, 1200.0));
    tool->SetPlungeRate(Dimension(Dimension::MM, 300.0));
    tool->SetStepover(Dimension(Dimension::MM, 2.5));
    tool->SetDepthPerPass(Dimension(Dimension::MM, 1.5));
    return tool;
}

std::string ToText(const json_value& value)
{
    std::string text;
    value.write_compact(text);
    return text;
}

std::string ReadAll(const fs::path& path)
{
    std::string text;
    readFile(path.string(), text);
    return text;
}

void WriteAll(const fs::path& path, const std::string& text)
{
    ASSERT_TRUE(writeFile(path.wstring(), text));
}

// One record of the older binary tool file, placed at its documented byte
// offsets (the file is little-endian, as this machine is).
struct V6Record
{
    int32_t isInch = 1;
    double diameter = 0.25;
    double cornerRadius = 0.0;
    double taperAngle = 0.0;
    double fluteLength = 1.0;
    double shaftDiameter = 0.25;
    double overallLength = 2.0;
    int32_t toolNumber = 3;
    double feedrate = 30.0;
    double plungerate = 10.0;
    double stepover = 0.1;
    double depthPerPass = 0.05;
    double rpm = 12000.0;
};

static_assert(std::endian::native == std::endian::little);

template <typename T>
void Put(std::string& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

std::string RecordBytes(const V6Record& r)
{
    std::string b(96, '\0');
    Put(b, 0, r.isInch);
    Put(b, 4, r.diameter);
    Put(b, 12, r.cornerRadius);
    Put(b, 20, r.taperAngle);
    Put(b, 28, r.fluteLength);
    Put(b, 36, r.shaftDiameter);
    Put(b, 44, r.overallLength);
    Put(b, 52, r.toolNumber);
    Put(b, 56, r.feedrate);
    Put(b, 64, r.plungerate);
    Put(b, 72, r.stepover);
    Put(b, 80, r.depthPerPass);
    Put(b, 88, r.rpm);
    return b;
}

enum class Crc
{
    Good,
    Bad,
    None
};

std::string V6File(int32_t count, const std::vector<V6Record>& records, Crc crcKind, size_t cutFromEnd = 0)
{
    std::string bytes(4, '\0');
    Put(bytes, 0, count);
    for (const auto& r : records) bytes += RecordBytes(r);
    bytes.resize(bytes.size() - cutFromEnd);
    if (crcKind != Crc::None) {
        uint32_t crc = 0;
        crc32Update(crc, bytes.data(), bytes.size());
        if (crcKind == Crc::Bad) crc ^= 0x00010000u;
        std::string tail(4, '\0');
        Put(tail, 0, crc);
        bytes += tail;
    }
    return bytes;
}

void ExpectFallbackBall(const ToolLibrary& library)
{
    ASSERT_EQ(library.GetCount(), 1);
    const auto tool = library.GetTool(0);
    EXPECT_EQ(tool->GetUnits(), 0);
    EXPECT_EQ(tool->GetDiameter(), 0.125);
    EXPECT_EQ(tool->GetCornerRadius(), 0.0625);
    EXPECT_TRUE(tool->IsBallMill());
    EXPECT_EQ(tool->GetFluteLength(), 1.0);
    EXPECT_EQ(tool->GetShaftDiameter(), 0.125);
    EXPECT_EQ(tool->GetOverallLength(), 1.5);
    EXPECT_EQ(tool->GetFeedrate().GetVal(), 5.0);
    EXPECT_EQ(tool->GetPlungeRate().GetVal(), 5.0);
    EXPECT_EQ(tool->GetStepover().GetVal(), 0.01);
    EXPECT_EQ(tool->GetRPM(), 5000);
    EXPECT_EQ(tool->GetToolNumber(), 1);
    EXPECT_EQ(tool->GetNumFlutes(), 2);
}

// Loads the tool file at `path`, which holds one tool, and saves it, twice:
// the second save writes the file the first wrote. `check` looks at the tool
// of each load; `firstSave`, when given, gets the first save's text.
void ExpectTheSecondSaveWritesTheSameFile(const fs::path& path,
                                          const std::function<void(const CTool&)>& check,
                                          std::string* firstSave = nullptr)
{
    std::vector<std::string> saves;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ToolLibrary library;
        ASSERT_TRUE(library.Load(path.wstring()));
        ASSERT_EQ(library.GetCount(), 1);
        check(*library.GetTool(0));
        ASSERT_TRUE(library.Save());
        saves.push_back(ReadAll(path));
    }
    EXPECT_EQ(saves[1], saves[0]);
    if (firstSave) *firstSave = saves[0];
}

} // namespace

TEST(ToolLibrary, ListOperations)
{
    ToolLibrary library;
    EXPECT_FALSE(library.AddTool(CTool::Create())); // diameter 0
    EXPECT_EQ(library.GetCount(), 0);

    auto a = CTool::MakeDefault();
    auto b = MetricBull(5, 8.0);
    EXPECT_TRUE(library.AddTool(a));
    EXPECT_TRUE(library.AddTool(b));
    EXPECT_TRUE(library.AddTool(a->Clone())); // no duplicate check here
    EXPECT_EQ(library.GetCount(), 3);

    EXPECT_EQ(library.GetTool(-1), nullptr);
    EXPECT_EQ(library.GetTool(3), nullptr);
    EXPECT_EQ(library.GetTool(1), b); // the stored object itself
    EXPECT_FALSE(library.IsValidIndex(3));

    // A copy is not the object, but it is an equal tool.
    auto copy = b->Clone();
    EXPECT_EQ(library.IndexOfObject(copy), -1);
    EXPECT_EQ(library.IndexOf(copy), 1);
    EXPECT_EQ(library.IndexOf(nullptr), -1);
    EXPECT_EQ(library.IndexOfObject(nullptr), -1);

    // FindOrAdd returns the library's equal tool and adds nothing.
    EXPECT_EQ(library.FindOrAdd(copy), b);
    EXPECT_EQ(library.GetCount(), 3);
    auto other = MetricBull(6, 8.0);
    EXPECT_EQ(library.FindOrAdd(other), other);
    EXPECT_EQ(library.GetCount(), 4);
    EXPECT_EQ(library.FindOrAdd(other->Clone()), other);
    EXPECT_EQ(library.GetCount(), 4);

    EXPECT_FALSE(library.RemoveTool(-1));
    EXPECT_FALSE(library.RemoveTool(4));
    EXPECT_TRUE(library.RemoveTool(0));
    EXPECT_EQ(library.GetTool(0), b);
    EXPECT_EQ(library.GetCount(), 3);
}

TEST(ToolLibrary, LoadJsonFile)
{
    auto first = MetricBull(5, 8.0);
    auto shaftOnly = MetricBull(5, 10.0); // equal to the first
    shaftOnly->SetFeedrate(Dimension(Dimension::MM, 500.0));
    json_value zeroDiameter = MetricBull(9, 8.0)->ToJson();
    zeroDiameter["diameter"].set_double(0.0);
    json_value noUuid = MetricBull(10, 8.0)->ToJson();
    noUuid.remove_member("uuid");

    auto array = [](std::vector<json_value> items) {
        json_value a(json_value::array_tag{});
        for (const auto& item : items) a.push_back(item);
        return ToText(a);
    };
    std::string indented;
    json_value(json_value::array_tag{}).write(indented);
    json_value crlfArray(json_value::array_tag{});
    crlfArray.push_back(first->ToJson());
    std::string crlf;
    crlfArray.write(crlf);
    for (size_t pos = 0; (pos = crlf.find('\n', pos)) != std::string::npos; pos += 2) crlf.insert(pos, "\r");

    struct Case
    {
        const char* name;
        std::optional<std::string> content; // none: no file
        bool ok;
        int count;
    };
    const std::vector<Case> cases = {
        {"empty array", std::string("[]"), true, 0},
        {"duplicates keep the first", array({first->ToJson(), shaftOnly->ToJson()}), true, 1},
        {"zero diameter dropped", array({zeroDiameter, first->ToJson()}), true, 1},
        {"item without uuid dropped", array({noUuid, first->ToJson()}), true, 1},
        {"item that is not an object skipped", array({json_value(5), first->ToJson()}), true, 1},
        {"CR LF layout", crlf, true, 1},
        {"object", std::string("{}"), false, 0},
        {"not JSON", std::string("tools: none"), false, 0},
        {"empty file", std::string(), false, 0},
        {"missing file", std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tl::test::TempPath("load_tools.json");
        fs::remove(path);
        if (c.content) WriteAll(path, *c.content);
        ToolLibrary library;
        library.AddTool(CTool::MakeDefault()); // replaced by the load
        EXPECT_EQ(library.Load(path.wstring()), c.ok);
        ASSERT_EQ(library.GetCount(), c.count);
        if (c.count == 1) {
            EXPECT_EQ(library.GetTool(0)->GetUuid(), first->GetUuid());
            EXPECT_EQ(library.GetTool(0)->GetShaftDiameter(), 8.0);
        }
        fs::remove(path);
    }
    ToolLibrary library;
    EXPECT_FALSE(library.Load(L""));
}

// The machine knows a tool by its number alone: the library never takes a
// second cutter under a number, nor a tool it could not keep.
TEST(ToolLibrary, TakesNoOtherCutterUnderATakenNumberAndNoInvalidTool)
{
    ToolLibrary library;
    const auto six = MetricBull(2, 8.0);
    ASSERT_TRUE(library.AddTool(six));
    auto eight = MetricBull(2, 8.0);
    eight->SetDiameter(8.0);

    std::optional<ToolRefusal> refusal = library.RefusalOf(*eight);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->reason, ToolRefusal::Reason::NumberTaken);
    EXPECT_EQ(refusal->holder, six);
    EXPECT_FALSE(library.AddTool(eight));
    EXPECT_EQ(library.FindOrAdd(eight), nullptr);
    EXPECT_EQ(library.GetCount(), 1);

    // The same cutter under its number, even in another unit, is no clash;
    // a different cutter under another number is none either.
    auto sixInInches = MetricBull(2, 8.0 / 25.4);
    sixInInches->SetUnits(Dimension::INCH);
    sixInInches->SetDiameter(6.0 / 25.4);
    sixInInches->SetCornerRadius(1.0 / 25.4);
    sixInInches->SetFluteLength(20.0 / 25.4);
    sixInInches->SetOverallLength(60.0 / 25.4);
    EXPECT_TRUE(library.AddTool(sixInInches));
    eight->SetToolNumber(3);
    EXPECT_TRUE(library.AddTool(eight));
    ASSERT_EQ(library.GetCount(), 3);

    // An edit is checked against every other tool: tool 0 may not become 8 mm
    // while the inch copy still carries number 2 ...
    CTool edited(*six);
    edited.SetDiameter(8.0);
    refusal = library.RefusalOf(edited, 0);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->holder, sixInInches);
    // ... and may once that copy is gone; taking number 3 clashes again.
    ASSERT_TRUE(library.RemoveTool(1));
    EXPECT_FALSE(library.RefusalOf(edited, 0).has_value());
    edited.SetToolNumber(3);
    edited.SetDiameter(10.0);
    EXPECT_TRUE(library.RefusalOf(edited, 0).has_value());

    // The taper angle ends where a tool stops being valid.
    for (const double angle : {CTool::kMaxTaperAngle, 85.0, 89.0}) {
        SCOPED_TRACE(angle);
        auto tapered = MetricBull(7, 8.0);
        tapered->SetTaperAngle(angle);
        refusal = library.RefusalOf(*tapered);
        const bool taken = angle <= CTool::kMaxTaperAngle;
        EXPECT_EQ(refusal.has_value(), !taken);
        if (refusal) {
            EXPECT_EQ(refusal->reason, ToolRefusal::Reason::Invalid);
        }
        EXPECT_EQ(library.AddTool(tapered), taken);
        if (taken) library.RemoveTool(library.IndexOfObject(tapered));
    }
}

namespace {

// A straight metric mill (or a tapered one) under `number`.
std::shared_ptr<CTool> NumberRuleMill(int number, double diameter, double cornerRadius = 0.0,
                                      double taper = 0.0)
{
    auto tool = CTool::Create();
    tool->SetUnits(Dimension::MM);
    tool->SetToolNumber(number);
    tool->SetDiameter(diameter);
    tool->SetCornerRadius(cornerRadius);
    tool->SetTaperAngle(taper);
    tool->SetFluteLength(20.0);
    tool->SetShaftDiameter(diameter);
    tool->SetOverallLength(60.0);
    return tool;
}

// A drill under `number` as the drilling operation carries it: a flat one
// is a flat cutter of its size, a pointed one a taper of half its point
// angle from a tiny tip, its size held by the shaft diameter.
std::shared_ptr<CTool> NumberRuleDrill(int number, double diameter, double pointAngle)
{
    auto drill = NumberRuleMill(number, diameter);
    drill->SetFluteLength(1.0);
    drill->SetOverallLength(0.0);
    if (pointAngle > 0) {
        drill->SetDiameter(0.0254);
        drill->SetTaperAngle(pointAngle / 2);
        drill->SetFluteLength((diameter - 0.0254) / 2 / std::tan(pointAngle / 2 * std::numbers::pi / 180));
    }
    drill->SetDrill(true);
    return drill;
}

// The same cutter in inches as a tool file gives it back: seven decimals
// of an inch.
std::shared_ptr<CTool> NumberRuleInchMill(int number, double diameterInches)
{
    auto tool = NumberRuleMill(number, 1.0);
    tool->SetUnits(Dimension::INCH);
    tool->SetDiameter(diameterInches);
    tool->SetShaftDiameter(diameterInches);
    tool->SetFluteLength(0.75);
    tool->SetOverallLength(2.5);
    json_value entry = tool->ToJson();
    auto read = CTool::Create();
    EXPECT_TRUE(read->FromJson(entry));
    return read;
}

} // namespace

// Whether the library gives a number to another cutter has one answer: the
// number is the asked tool's only while every tool under it is that tool,
// so a file with two cutters under one number never lets one of them pass
// for the other. Asked for a drill, a straight tool of the drill's size is
// the drill: the hole it makes is the hole asked for.
TEST(ToolLibrary, ANumberIsTheToolsOnlyWhileEveryToolUnderItIs)
{
    const auto pointed = NumberRuleDrill(12, 6.0, 118);
    const auto flat = NumberRuleDrill(12, 6.0, 0);
    struct Case
    {
        const char* name;
        std::vector<std::shared_ptr<CTool>> library;
        std::shared_ptr<CTool> asked;
        int forCutter; // IndexOfNumberClash with NumberMatch::SameCutter
        int forDrill;  // ... with NumberMatch::DrillSize
    };
    const Case cases[] = {
        {"no tool under the number", {NumberRuleMill(11, 6.0), NumberRuleMill(13, 8.0)}, pointed, -1, -1},
        {"a 6 mm end mill under it", {NumberRuleMill(11, 8.0), NumberRuleMill(12, 6.0)}, pointed, 1, -1},
        {"a 6 mm end mill under it, asked for a flat drill", {NumberRuleMill(12, 6.0)}, flat, 0, -1},
        {"a 6 mm ball mill under it", {NumberRuleMill(12, 6.0, 3.0)}, pointed, 0, -1},
        {"an 8 mm end mill under it", {NumberRuleMill(12, 8.0)}, pointed, 0, 0},
        {"a 5 mm end mill under it", {NumberRuleMill(12, 5.0)}, flat, 0, 0},
        {"an inch tool of 6 mm, as the file rounds it", {NumberRuleInchMill(12, 6.0 / 25.4)}, pointed, 0, -1},
        {"an inch tool 0.0005 mm and more away", {NumberRuleInchMill(12, 0.2362)}, pointed, 0, 0},
        {"a 1/4 inch tool", {NumberRuleInchMill(12, 0.25)}, pointed, 0, 0},
        {"a 6 mm tool with tapered flanks", {NumberRuleMill(12, 6.0, 0.0, 5.0)}, pointed, 0, 0},
        {"the drill itself", {NumberRuleDrill(12, 6.0, 118)}, pointed, -1, -1},
        {"the 6 mm and an 8 mm end mill under it",
         {NumberRuleMill(12, 6.0), NumberRuleMill(12, 8.0)},
         pointed,
         0,
         1},
        {"an 8 mm and the 6 mm end mill under it",
         {NumberRuleMill(12, 8.0), NumberRuleMill(12, 6.0)},
         pointed,
         0,
         0},
        {"the drill itself and an 8 mm end mill under it",
         {NumberRuleDrill(12, 6.0, 118), NumberRuleMill(12, 8.0)},
         pointed,
         1,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Through a tool file, which may hold two cutters under one number.
        json_value file(json_value::array_tag{});
        for (const auto& tool : c.library) file.push_back(tool->ToJson());
        ToolLibrary library;
        ASSERT_TRUE(library.FromJson(file));
        ASSERT_EQ(library.GetCount(), static_cast<int>(c.library.size()));
        EXPECT_EQ(library.IndexOfNumberClash(*c.asked), c.forCutter);
        EXPECT_EQ(library.IndexOfNumberClash(*c.asked, -1, NumberMatch::SameCutter), c.forCutter);
        EXPECT_EQ(library.IndexOfNumberClash(*c.asked, -1, NumberMatch::DrillSize), c.forDrill);
    }
}

// A tool file may already hold what the library would not take: an invalid
// tool is left out of the list but kept in the file, and a second cutter
// under a number is kept in the list; both are listed for the user instead
// of vanishing at the next save.
TEST(ToolLibrary, LoadListsWhatItLeftOutAndTheNumbersTwoCuttersShare)
{
    const auto six = MetricBull(2, 8.0);
    auto eight = MetricBull(2, 8.0);
    eight->SetDiameter(8.0);
    auto steep = MetricBull(3, 8.0);
    steep->SetTaperAngle(85.0);
    const auto other = MetricBull(4, 8.0);
    json_value array(json_value::array_tag{});
    for (const auto& tool : {six, eight, steep, other}) array.push_back(tool->ToJson());
    const fs::path path = tl::test::TempPath("clashing_tools.json");
    WriteAll(path, ToText(array));

    ToolLibrary library;
    ASSERT_TRUE(library.Load(path.wstring()));
    ASSERT_EQ(library.GetCount(), 3);
    EXPECT_EQ(library.GetTool(0)->GetUuid(), six->GetUuid());
    EXPECT_EQ(library.GetTool(1)->GetUuid(), eight->GetUuid());
    EXPECT_EQ(library.GetTool(2)->GetUuid(), other->GetUuid());
    const std::vector<ToolLoadProblem>& problems = library.GetLoadProblems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].tool->GetUuid(), eight->GetUuid());
    EXPECT_EQ(problems[0].refusal.reason, ToolRefusal::Reason::NumberTaken);
    EXPECT_EQ(problems[0].refusal.holder, library.GetTool(0));
    EXPECT_EQ(problems[1].tool->GetUuid(), steep->GetUuid());
    EXPECT_EQ(problems[1].refusal.reason, ToolRefusal::Reason::Invalid);
    EXPECT_EQ(problems[1].position, 2);

    // Nothing is lost at the next save: the clash is settled in the list,
    // the steep tool stays in the file.
    ASSERT_TRUE(library.Save());
    ToolLibrary again;
    ASSERT_TRUE(again.Load(path.wstring()));
    EXPECT_EQ(again.GetCount(), 3);
    EXPECT_EQ(again.GetLoadProblems().size(), 2u);
    ASSERT_TRUE(again.RemoveTool(1));
    ASSERT_TRUE(again.Save());
    ASSERT_TRUE(again.Load(path.wstring()));
    ASSERT_EQ(again.GetLoadProblems().size(), 1u);
    EXPECT_EQ(again.GetLoadProblems()[0].tool->GetUuid(), steep->GetUuid());
    EXPECT_EQ(again.GetLoadProblems()[0].tool->GetTaperAngle(), 85.0);
    fs::remove(path);
}

// Entries that are no tool the library can hold (unreadable, a diameter of
// 0 or one the decoder reads as 0, a taper beyond the limit) are reported
// where they stand in the file and written back as they were read, however
// the list changes; a duplicate is no entry of its own and is dropped.
TEST(ToolLibrary, EntriesTheListCannotHoldStayInTheFile)
{
    const auto first = MetricBull(5, 8.0);
    json_value zeroDiameter = MetricBull(9, 8.0)->ToJson();
    zeroDiameter["diameter"].set_double(0.0);
    json_value noUuid = MetricBull(10, 8.0)->ToJson();
    noUuid.remove_member("uuid");
    json_value steep = MetricBull(11, 8.0)->ToJson();
    steep["taperAngle"].set_double(85.0);
    const auto duplicate = MetricBull(5, 10.0); // equal to the first
    std::string items = ToText(first->ToJson());
    for (const json_value& item : {zeroDiameter, noUuid, json_value(5), steep, duplicate->ToJson()})
        items += "," + ToText(item);
    // Written as text: the decoder reads this diameter as 0.
    std::string underflow = ToText(MetricBull(12, 8.0)->ToJson());
    const std::string key = "\"diameter\":6.000000";
    ASSERT_NE(underflow.find(key), std::string::npos);
    underflow.replace(underflow.find(key), key.size(), "\"diameter\":1e-400");
    const fs::path path = tl::test::TempPath("kept_tools.json");
    WriteAll(path, "[" + items + "," + underflow + "]");

    ToolLibrary library;
    ASSERT_TRUE(library.Load(path.wstring()));
    ASSERT_EQ(library.GetCount(), 1);
    struct Expected
    {
        int position;
        bool readable;
    };
    const std::vector<Expected> expected = {{1, false}, {2, false}, {3, false}, {4, true}, {6, false}};
    const std::vector<ToolLoadProblem>& problems = library.GetLoadProblems();
    ASSERT_EQ(problems.size(), expected.size());
    std::vector<std::string> kept;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(problems[i].position, expected[i].position);
        EXPECT_EQ(problems[i].tool != nullptr, expected[i].readable);
        EXPECT_EQ(problems[i].refusal.reason, ToolRefusal::Reason::Invalid);
        kept.push_back(ToText(problems[i].entry));
    }
    EXPECT_EQ(kept[0], ToText(zeroDiameter));
    EXPECT_EQ(kept[3], ToText(steep));

    // The user's own tool removed and a new one added: the entries are
    // still there, after the list's tools.
    ASSERT_TRUE(library.RemoveTool(0));
    const auto added = MetricBull(6, 8.0);
    ASSERT_TRUE(library.AddTool(added));
    ASSERT_TRUE(library.Save());
    const std::string firstSave = ReadAll(path);
    json_value saved;
    std::wstring error;
    ASSERT_TRUE(saved.parse(firstSave, error) && error.empty());
    ASSERT_EQ(saved.size(), 1 + static_cast<int>(kept.size()));
    EXPECT_EQ(ToText(saved.item(0)), ToText(added->ToJson()));
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(ToText(saved.item(static_cast<int>(i) + 1)), kept[i]);

    // Loading what was saved reports the same entries again.
    ToolLibrary again;
    ASSERT_TRUE(again.Load(path.wstring()));
    EXPECT_EQ(again.GetCount(), 1);
    EXPECT_EQ(again.GetLoadProblems().size(), kept.size());

    // A value that is no array changes nothing; an import replaces the file's
    // entries with the imported list.
    EXPECT_FALSE(again.FromJson(json_value(5)));
    EXPECT_EQ(again.GetLoadProblems().size(), kept.size());
    ASSERT_TRUE(again.Save());
    EXPECT_EQ(ReadAll(path), firstSave);
    again.ImportV6((path.parent_path() / "no_older_tools.txt").wstring());
    ASSERT_TRUE(again.Save());
    ASSERT_TRUE(again.Load(path.wstring()));
    EXPECT_EQ(again.GetCount(), 1);
    EXPECT_TRUE(again.GetLoadProblems().empty());
    fs::remove(path);
}

// An entry kept aside goes back to the file as the text it was read from,
// whatever its numbers: written again from the decoded node it lost digits,
// range and bits at every save, and a refused entry could come back as a
// tool (a taper of 1e19 written as a 20-digit number the decoder wrapped
// negative; a flute count past 64 bits read as its low bits).
TEST(ToolLibrary, EntriesKeptAsideAreWrittenBackByteForByte)
{
    const auto tool = MetricBull(1, 8.0);
    const std::string toolText = ToText(tool->ToJson());
    const auto withMember = [](const std::string& text, const std::string& key, const std::string& value) {
        const size_t at = text.find("\"" + key + "\":");
        const size_t end = text.find_first_of(",}", at);
        return text.substr(0, at) + "\"" + key + "\" : " + value + text.substr(end);
    };
    const std::vector<std::string> kept = {
        "{\"name\":\"my future tool\",\"rpm\":1e300,\"serial\":12345678901234567890123}",
        withMember(ToText(MetricBull(2, 8.0)->ToJson()), "taperAngle", "1e19"),
        withMember(ToText(MetricBull(3, 8.0)->ToJson()), "numFlutes", "4294967295"),
        withMember(ToText(MetricBull(4, 8.0)->ToJson()), "numFlutes", "18446744073709551617"),
        withMember(ToText(MetricBull(5, 8.0)->ToJson()), "diameter", "0.00000000001"),
        withMember(ToText(MetricBull(6, 8.0)->ToJson()), "toolNumber", "3000000000"),
        withMember(ToText(MetricBull(7, 8.0)->ToJson()), "toolNumber", "99999999999999999999"),
        "[1 ,\t2.50000000001]",
    };
    std::string file = "[\n  " + toolText;
    for (const std::string& entry : kept) file += " ,\n  " + entry;
    const fs::path path = tl::test::TempPath("future_tools.json");
    WriteAll(path, file + "\n]\n");

    std::string expected = "[" + toolText;
    for (const std::string& entry : kept) expected += "," + entry;
    expected += "]";
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("load and save " + std::to_string(round));
        ToolLibrary library;
        ASSERT_TRUE(library.Load(path.wstring()));
        ASSERT_EQ(library.GetCount(), 1);
        EXPECT_EQ(library.GetTool(0)->GetUuid(), tool->GetUuid());
        ASSERT_EQ(library.GetLoadProblems().size(), kept.size());
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(library.GetLoadProblems()[i].position, static_cast<int>(i) + 1);
        ASSERT_TRUE(library.Save());
        EXPECT_EQ(ReadAll(path), expected);
    }
    fs::remove(path);
}

TEST(ToolLibrary, SaveThenLoadGivesAnEqualLibrary)
{
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    ToolLibrary library;
    auto ball = CTool::MakeInchBall(1, 0.25, 1.0, 0.25, 2.0, 2);
    ball->SetFeedrate(Dimension(Dimension::INCH, 35.5));
    auto bull = MetricBull(5, 8.0);
    bull->SetUserDescription(L"roughing, Ø6\nline two\r\nline three");
    bull->SetAutomaticParameters(false);
    auto tapered = CTool::MakeInch(12, 0.0625, 0.5, 0.125, 1.5, 2);
    tapered->SetTaperAngle(10.0);
    tapered->SetRPM(24000);
    const fs::path path = tl::test::TempPath("roundtrip_tools.json");
    fs::remove(path);
    ASSERT_FALSE(library.Load(path.wstring())); // missing: remembers the path
    for (const auto& tool : {ball, bull, tapered}) ASSERT_TRUE(library.AddTool(tool));
    ASSERT_TRUE(library.Save());
    EXPECT_FALSE(fs::exists(path.string() + ".tmp"));
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.rfind("[{\"automaticParameters\":", 0), 0u) << text;
    EXPECT_NE(text.find("\"diameter\":6.350000,"), std::string::npos) << text;

    ToolLibrary loaded;
    ASSERT_TRUE(loaded.Load(path.wstring()));
    ASSERT_EQ(loaded.GetCount(), library.GetCount());
    for (int i = 0; i < library.GetCount(); ++i) {
        SCOPED_TRACE(i);
        const auto a = library.GetTool(i);
        const auto b = loaded.GetTool(i);
        EXPECT_TRUE(a->Equals(*b));
        EXPECT_EQ(a->GetUuid(), b->GetUuid());
        EXPECT_EQ(a->GetUserDescription(), b->GetUserDescription());
        EXPECT_EQ(a->GetAutomaticParameters(), b->GetAutomaticParameters());
        EXPECT_EQ(a->GetRPM(), b->GetRPM());
        EXPECT_NEAR(a->GetShaftDiameter(), b->GetShaftDiameter(), 1e-6);
        EXPECT_NEAR(a->GetFeedrate().GetVal(), b->GetFeedrate().GetVal(), 1e-6);
        EXPECT_NEAR(a->GetPlungeRate().GetVal(), b->GetPlungeRate().GetVal(), 1e-6);
        EXPECT_NEAR(a->GetStepover().GetVal(), b->GetStepover().GetVal(), 1e-6);
        EXPECT_NEAR(a->GetDepthPerPass().GetVal(), b->GetDepthPerPass().GetVal(), 1e-6);
    }
    // Saving what was loaded writes the same text again.
    ASSERT_TRUE(loaded.Save());
    EXPECT_EQ(ReadAll(path), text);
    fs::remove(path);
}

// An inch tool whose numbers the reader limits or derives is written with
// them rounded as the rest, so the next save writes the same file and the
// cutter keeps its shape.
TEST(ToolLibrary, InchToolsTheReaderLimitsSaveTheSameFileTwice)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, double>> stored; // millimetres
        bool ball;
    };
    // 3.135800 mm is 0.1234567 in, whose half has an eighth decimal.
    const std::vector<Case> cases = {
        {"flute and overall length of 300 mm", {{"fluteLength", 300.0}, {"overallLength", 300.0}}, false},
        {"corner radius above half a diameter limited to 100 mm",
         {{"diameter", 150.0}, {"cornerRadius", 100.0}},
         true},
        {"ball of an odd seventh decimal", {{"diameter", 3.1358}, {"cornerRadius", 1.5679}}, true},
        {"stepover from its percentage", {{"diameter", 3.1358}, {"stepover", 0.0}}, false},
        {"diameter below 0.01 mm", {{"diameter", 0.001}, {"stepover", 0.0}}, false},
    };
    const fs::path path = tl::test::TempPath("inch_limited_tools.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json_value entry = CTool::MakeInch(7, 0.25, 1.0, 0.25, 2.0, 2)->ToJson();
        for (const auto& [key, mm] : c.stored) entry[key].set_double(mm);
        json_value file(json_value::array_tag{});
        file.push_back(entry);
        WriteAll(path, ToText(file));
        ExpectTheSecondSaveWritesTheSameFile(
            path, [&c](const CTool& tool) { EXPECT_EQ(tool.IsBallMill(), c.ball); });
    }
    fs::remove(path);
}

// A number is read as the double nearest to its text, so the first save
// writes the number the file holds and the second the same file again: read
// digit by digit, a shank of 1e23 mm came back one double off at each save.
TEST(ToolLibrary, AShankOf1e23SavesTheSameFileTwice)
{
    std::string text = "[" + ToText(MetricBull(1, 8.0)->ToJson()) + "]";
    const std::string shank = "\"shaftDiameter\":8.000000";
    ASSERT_NE(text.find(shank), std::string::npos);
    text.replace(text.find(shank), shank.size(), "\"shaftDiameter\":1e23");
    const fs::path path = tl::test::TempPath("huge_shank_tools.json");
    WriteAll(path, text);
    std::string firstSave;
    ExpectTheSecondSaveWritesTheSameFile(
        path, [](const CTool& tool) { EXPECT_EQ(tool.GetShaftDiameter(), 1e23); }, &firstSave);
    EXPECT_NE(firstSave.find("\"shaftDiameter\":99999999999999991611392.000000"), std::string::npos)
        << firstSave;
    fs::remove(path);
}

TEST(ToolLibrary, SaveFailuresLeaveTheOldFile)
{
    ToolLibrary neverLoaded;
    neverLoaded.AddTool(CTool::MakeDefault());
    EXPECT_TRUE(neverLoaded.Save());

    const fs::path dir = tl::test::TempPath("save_dir");
    fs::remove_all(dir);
    fs::create_directories(dir);

    // No folder to write into.
    ToolLibrary noFolder;
    noFolder.Load((dir / "missing" / "tools.json").wstring());
    noFolder.AddTool(CTool::MakeDefault());
    EXPECT_FALSE(noFolder.Save());

    // The new text cannot be written whole: the old file stays as it was.
    const fs::path path = dir / "tools.json";
    const std::string old = ToText([] {
        json_value a(json_value::array_tag{});
        a.push_back(MetricBull(5, 8.0)->ToJson());
        return a;
    }());
    WriteAll(path, old);
    ToolLibrary library;
    ASSERT_TRUE(library.Load(path.wstring()));
    library.AddTool(CTool::MakeDefault());
    bool saved = true;
    {
        tl::test::FileSizeLimit limit(old.size() + 10);
        saved = library.Save();
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1)
        << "a temporary file was left";

    // The target is a folder: the rename fails and no temporary file is left.
    const fs::path folderTarget = dir / "folder.json";
    fs::create_directory(folderTarget);
    ToolLibrary onFolder;
    onFolder.Load(folderTarget.wstring());
    onFolder.AddTool(CTool::MakeDefault());
    EXPECT_FALSE(onFolder.Save());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2)
        << "a temporary file was left";
    EXPECT_TRUE(fs::is_directory(folderTarget));

    fs::remove_all(dir);
}

TEST(ToolLibrary, ImportOlderToolFile)
{
    V6Record inchFlat; // tool 3, 1/4 inch flat
    inchFlat.rpm = 11999.2;
    V6Record metricBall;
    metricBall.isInch = 2; // anything but 1 is millimetres
    metricBall.diameter = 6.0;
    metricBall.cornerRadius = 3.0;
    metricBall.fluteLength = 20.0;
    metricBall.shaftDiameter = 6.0;
    metricBall.overallLength = 50.0;
    metricBall.toolNumber = 7;
    metricBall.feedrate = 800.0;
    metricBall.plungerate = 200.0;
    metricBall.stepover = 1.2;
    metricBall.depthPerPass = 1.0;
    V6Record zeroUnit = metricBall;
    zeroUnit.isInch = 0;
    zeroUnit.toolNumber = 8;
    V6Record noDiameter;
    noDiameter.diameter = 0.0;
    V6Record steep;
    steep.taperAngle = 85.0;
    V6Record nanDiameter;
    nanDiameter.diameter = std::numeric_limits<double>::quiet_NaN();
    V6Record zeros; // zero rates and speed are clamped, not kept
    zeros.feedrate = 0.0;
    zeros.plungerate = 0.0;
    zeros.depthPerPass = 0.0;
    zeros.stepover = 0.0;
    zeros.rpm = 0.0;
    zeros.toolNumber = -4;

    // Good file: the duplicate record is kept.
    const std::string good = V6File(4, {inchFlat, metricBall, zeroUnit, inchFlat}, Crc::Good);

    struct Case
    {
        const char* name;
        std::optional<std::string> bytes; // none: no file
        int count;                        // 0: the single fallback ball mill
    };
    const std::vector<Case> cases = {
        {"good file", good, 4},
        {"bad CRC", V6File(4, {inchFlat, metricBall, zeroUnit, inchFlat}, Crc::Bad), 0},
        {"last record cut short", V6File(2, {inchFlat, metricBall}, Crc::None, 10), 0},
        {"CRC missing", V6File(2, {inchFlat, metricBall}, Crc::None), 0},
        {"count 0", V6File(0, {}, Crc::Good), 0},
        {"negative count", V6File(-3, {}, Crc::Good), 0},
        {"count far beyond the data", V6File(std::numeric_limits<int32_t>::max(), {inchFlat}, Crc::Good), 0},
        {"only invalid tools", V6File(3, {noDiameter, steep, nanDiameter}, Crc::Good), 0},
        {"invalid tools skipped", V6File(3, {noDiameter, inchFlat, nanDiameter}, Crc::Good), 1},
        {"empty file", std::string(), 0},
        {"missing file", std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = tl::test::TempPath("tools_v6.txt");
        fs::remove(path);
        if (c.bytes) WriteAll(path, *c.bytes);
        ToolLibrary library;
        library.AddTool(CTool::MakeDefault());
        EXPECT_TRUE(library.ImportV6(path.wstring()));
        if (c.count == 0)
            ExpectFallbackBall(library);
        else
            EXPECT_EQ(library.GetCount(), c.count);
        fs::remove(path);
    }

    const fs::path path = tl::test::TempPath("tools_v6_good.txt");
    WriteAll(path, good);
    ToolLibrary library;
    ASSERT_TRUE(library.ImportV6(path.wstring()));
    ASSERT_EQ(library.GetCount(), 4);
    const auto flat = library.GetTool(0);
    EXPECT_EQ(flat->GetUnits(), 0);
    EXPECT_TRUE(flat->IsFlat());
    EXPECT_EQ(flat->GetDiameter(), 0.25);
    EXPECT_EQ(flat->GetToolNumber(), 3);
    EXPECT_EQ(flat->GetRPM(), 12000); // rounded up
    EXPECT_EQ(flat->GetFeedrate().GetVal(), 30.0);
    EXPECT_EQ(flat->GetNumFlutes(), 2);
    EXPECT_TRUE(flat->GetAutomaticParameters());
    const auto ball = library.GetTool(1);
    EXPECT_EQ(ball->GetUnits(), 1);
    EXPECT_TRUE(ball->IsBallMill());
    EXPECT_EQ(ball->GetToolNumber(), 7);
    EXPECT_EQ(ball->GetStepover().GetVal(), 1.2);
    EXPECT_EQ(library.GetTool(2)->GetUnits(), 1);
    EXPECT_NE(library.GetTool(3)->GetUuid(), flat->GetUuid());

    // Zero rates, speed and a negative tool number from the file are clamped.
    WriteAll(path, V6File(1, {zeros}, Crc::Good));
    ASSERT_TRUE(library.ImportV6(path.wstring()));
    ASSERT_EQ(library.GetCount(), 1);
    const auto clamped = library.GetTool(0);
    EXPECT_EQ(clamped->GetToolNumber(), 1);
    EXPECT_EQ(clamped->GetRPM(), 100);
    EXPECT_NEAR(clamped->GetFeedrate().GetMM(), 1.0, 1e-12);
    EXPECT_NEAR(clamped->GetPlungeRate().GetMM(), 1.0, 1e-12);
    EXPECT_NEAR(clamped->GetDepthPerPass().GetMM(), 0.01, 1e-12);
    EXPECT_NEAR(clamped->GetStepoverPercent(), 0.1, 1e-12);
    fs::remove(path);
}

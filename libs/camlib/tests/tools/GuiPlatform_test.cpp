#include "camlib/tools/GuiPlatform.h"

#include "camlib/tools/CTool.h"
#include "tl/core/dimension.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Collects what is written to std::cout while it lives.
class CoutCapture
{
public:
    // rdbuf swaps in the new buffer and returns the old one, so a single call both starts the
    // capture and saves what the destructor needs. Nested captures must end in reverse order, or a
    // dead buffer would be put back.
    CoutCapture() : m_old(std::cout.rdbuf(m_buffer.rdbuf())) {}
    // The stream is restored before the members are destroyed, so std::cout is not left pointing
    // into a buffer that is gone.
    ~CoutCapture() { std::cout.rdbuf(m_old); }
    // A copy would restore the stream a second time, possibly after a newer capture had taken it
    // over.
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;

    std::string Text() const { return m_buffer.str(); }

private:
    // Must stay declared before m_old: members are initialised in this order, and the initialiser
    // of m_old already uses this buffer.
    std::ostringstream m_buffer;
    std::streambuf* m_old;
};

// Records the caption ShowMessage receives, to show that Error and Warning
// go through the virtual call.
class CaptionRecorder : public NullPlatform
{
public:
    void ShowMessage(std::wstring message, std::wstring caption) override
    {
        // The base version is not called, so a recorded message leaves std::cout empty.
        captions.push_back(caption + L"|" + message);
    }
    std::vector<std::wstring> captions;
};

TEST(GuiPlatformTest, ConsoleWritesTheExactTextsAndFixedAnswers)
{
    NullPlatform console;
    double number = 2.5;
    Dimension length(Dimension::MM, 12.0);
    int32_t integer = 7;
    std::wstring text = L"keep";

    struct Case
    {
        const char* name;
        // Operations without a result are followed by a comma and true, so for those rows only the
        // written text is really tested.
        std::function<bool()> call; // the operation's answer
        bool answer;
        std::string output;
    };
    // The lambdas capture by reference, so the prompts work on the very variables checked after
    // the loop. In the UTF-8 row the literal is split before the last e because a \x escape takes
    // every hex digit that follows and would swallow it.
    const std::vector<Case> cases = {
        {"error", [&] { return console.Error(L"Tool too long"), true; }, true, "Error:Tool too long\n"},
        {"warning", [&] { return console.Warning(L"Check Z"), true; }, true, "Warning:Check Z\n"},
        {"message", [&] { return console.ShowMessage(L"Done", L"Info"), true; }, true, "Info:Done\n"},
        {"yes/no", [&] { return console.AskYesNo(L"Replace?", L"Save"); }, true,
         "YES/NO Dialog: Save:Replace?\n"},
        {"double", [&] { return console.AskDouble(L"Depth", number, 0, 10, L"mm"); }, false,
         "Get Double Dialog: Depth\n"},
        {"dimension", [&] { return console.AskDimension(L"Height", length, 0, 100, 0, 4); }, false,
         "Get Dimension Dialog: Height\n"},
        {"long", [&] { return console.AskLong(L"Count", integer, 1, 9); }, false, "Get Long Dialog: Count\n"},
        {"text", [&] { return console.AskText(L"Name", text); }, false, "Get Text Dialog: Name\n"},
        {"non-ASCII as UTF-8",
         [&] { return console.Error(L"\u00d8 25 \u00b5m \u2013 Gr\u00f6\u00dfe"), true; }, true,
         "Error:\xC3\x98 25 \xC2\xB5m \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F"
         "e\n"},
        {"empty texts", [&] { return console.AskYesNo(L"", L""), true; }, true, "YES/NO Dialog: :\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew for each row and before the call, so the text holds the output of that one
        // operation.
        CoutCapture capture;
        EXPECT_EQ(c.call(), c.answer);
        EXPECT_EQ(capture.Text(), c.output);
    }

    // Prompts leave their value as it was.
    EXPECT_EQ(number, 2.5);
    EXPECT_EQ(length.GetVal(), 12.0);
    // The unit is checked besides the number, since 12 would look unchanged even if the length had
    // been switched to inches.
    EXPECT_TRUE(length.IsMM());
    EXPECT_EQ(integer, 7);
    EXPECT_EQ(text, L"keep");
}

TEST(GuiPlatformTest, PickToolHandsBackTheSamePointerAndWritesNothing)
{
    NullPlatform console;
    const auto tool = std::make_shared<CTool>();
    CoutCapture capture;
    const std::shared_ptr<CTool> picked = console.PickTool(tool);
    EXPECT_EQ(picked.get(), tool.get());
    EXPECT_EQ(picked.use_count(), tool.use_count());
    EXPECT_EQ(console.PickTool(nullptr), nullptr);
    EXPECT_EQ(capture.Text(), "");
}

TEST(GuiPlatformTest, ErrorAndWarningGoThroughShowMessage)
{
    CaptionRecorder recorder;
    CoutCapture capture;
    recorder.Error(L"a");
    recorder.Warning(L"b");
    // Error and Warning are inherited here and supply the captions themselves; only the final
    // ShowMessage step is replaced.
    EXPECT_EQ(recorder.captions, (std::vector<std::wstring>{L"Error|a", L"Warning|b"}));
    EXPECT_EQ(capture.Text(), "");
}

TEST(GuiPlatformTest, WithoutInstallationGetIsTheConsole)
{
    // Nothing in this test program installs a platform in the main process.
    GuiPlatform& platform = GuiPlatform::Get();
    // The cast would also accept a class derived from NullPlatform, so the text written at the end
    // is what confirms the plain console.
    EXPECT_NE(dynamic_cast<NullPlatform*>(&platform), nullptr);
    EXPECT_EQ(&GuiPlatform::Get(), &platform);
    CoutCapture capture;
    platform.Error(L"No tool selected");
    EXPECT_EQ(capture.Text(), "Error:No tool selected\n");
}

// The steps are chained with &&, so the first one that fails skips the later installations and the
// child exits with 1. A null pointer is refused and changes nothing, the first recorder is
// accepted, and then both another one and the same one again are refused. The recorders are static
// because the installed pointer must stay valid until the process ends.
TEST(GuiPlatformDeathTest, FirstInstallationWinsForTheWholeRun)
{
    // This style starts the test program afresh for the child instead of only forking, so the
    // child begins with no platform installed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Installing cannot be undone, so it runs in a child process.
    EXPECT_EXIT(
        {
            static CaptionRecorder first;
            static CaptionRecorder second;
            GuiPlatform& console = GuiPlatform::Get();
            bool ok = !NullPlatform::Install(nullptr) && &GuiPlatform::Get() == &console;
            ok = ok && NullPlatform::Install(&first) && &GuiPlatform::Get() == &first;
            ok = ok && !NullPlatform::Install(&second) && !NullPlatform::Install(&first);
            ok = ok && &GuiPlatform::Get() == &first;
            GuiPlatform::Get().Error(L"routed");
            ok =
                ok && first.captions == std::vector<std::wstring>{L"Error|routed"} && second.captions.empty();
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

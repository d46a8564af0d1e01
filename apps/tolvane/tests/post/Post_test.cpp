/*
 * Checks the post processor from its definition text to the G-code lines it returns. A PostVar
 * parses one bracketed definition and formats numbers with it; a Post reads KEY=VALUE lines into
 * variables and templates and then expands a template for each move. Modal variables remember
 * their last value, and a Post remembers its rates and the kind of move before, so in the renderer
 * tests each expected line depends on the calls above it. The reader tests go through strings as
 * well as temporary files, because the two treat carriage returns differently.
 */
#include "post/Post.h"

#include "camlib/tools/CTool.h"
#include "core/test_locale.h"
#include "core/test_temp.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Writes the text byte for byte, so that "\r\n" in a test reaches the reader unchanged, and
// returns the path once the stream has closed. The caller removes the file.
std::wstring WriteTemp(const std::string& name, const std::string& text)
{
    const fs::path path = tl::test::TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path.wstring();
}

TEST(PostVar, DefinitionsAndNumberFormats)
{
    struct Case
    {
        const char* name;
        // The fields are name, mode, prefix, number format and an optional scale. Mode # is modal
        // and leaves out a repeated value; mode @ writes it every time.
        const char* definition;
        std::vector<double> values;
        std::vector<std::string> texts;
    };
    // With scale -10 the value 2 becomes -20.00 and -2 becomes +20.00, the plus coming from the
    // format. The width counts the sign: +05.0 turns 7 into +0007, five characters in all. A modal
    // variable starts out remembering 0, so a first value of 0 gives no text.
    const std::vector<Case> cases = {
        {"built-in X rounds and keeps the sign of a small negative",
         "[X|@|X|1.3|1.0]",
         {1.23456, -0.0004},
         {"X1.235", "X-0.000"}},
        {"integer format", "[S|@|S|1.0|1.0]", {12000}, {"S12000"}},
        {"every-time repeats", "[X|@|Y|1.3|1]", {1, 2, 2}, {"Y1.000", "Y2.000", "Y2.000"}},
        {"modal suppresses a repeat", "[X|#|X|1.3]", {5, 5, 6}, {"X5.000", "", "X6.000"}},
        {"modal starts at 0", "[X|#|X|1.3]", {0, 1}, {"", "X1.000"}},
        {"sign and blank prefix", "[X|#| X|+1.2|1]", {1, 1, 2}, {" X+1.00", "", " X+2.00"}},
        {"lone bar scale is 1", "[X|#| X|+1.2|]", {1, 2}, {" X+1.00", " X+2.00"}},
        {"negative scale", "[X|#| X|+1.2|-10]", {1, 1, 2, -2}, {" X-10.00", "", " X-20.00", " X+20.00"}},
        {"no prefix", "[XMIN|@||1.3|1.0]", {-2.5}, {"-2.500"}},
        {"zero padding to the width", "[N|@|N|05.0]", {7}, {"N00007"}},
        {"zero padding with a sign", "[N|@|N|+05.0]", {7}, {"N+0007"}},
        {"width without precision prints six decimals", "[F|@|F|1]", {2.5}, {"F2.500000"}},
        {"letters as scale read as 0", "[X|@|X|1.3|abc]", {12.0}, {"X0.000"}},
        {"empty mode renders every time", "[X||X|1.3]", {1, 1}, {"X1.000", "X1.000"}},
        {"tab in the prefix, scale led by a point", "[X|#|\tX|1.3|-.5]", {2}, {"\tX-1.000"}},
        {"huge value grows the text",
         "[X|@|X|1.1]",
         {1e40},
         {"X10000000000000000303786028427003666890752.0"}},
    };
    // Held over the whole loop so that both reading the definitions and printing the numbers run
    // under it: the expected texts keep their decimal point either way.
    const tl::test::ScopedCommaLocale comma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostVar var;
        ASSERT_TRUE(var.ReadFormat(c.definition));
        // One variable takes the whole row of values, because what a modal one writes depends on
        // the value before.
        for (size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(var.Output(c.values[i]), c.texts[i]) << i;
    }
}

TEST(PostVar, InvalidDefinitionsLeaveTheVariableUnchanged)
{
    struct Case
    {
        const char* name;
        const char* definition;
    };
    // Width and precision are one digit each, so 10.3 and 1.03 are refused, while a leading zero
    // as in 05.0 is a padding flag and passes. The scale may start with a minus but not with a
    // plus.
    const std::vector<Case> cases = {
        {"two-digit width", "[X|#|X|10.3]"},
        {"empty number format", "[X|#|X||1.0]"},
        {"plus in the scale", "[X|#|X|1.3|+1]"},
        {"two-digit precision", "[X|#|X|1.03]"},
        {"unknown mode", "[X|!|X|1.3]"},
        {"percent in the prefix", "[X|#|%n|1.3]"},
        {"missing brackets", "X|#|X|1.3"},
        {"three fields", "[X|#|X]"},
        {"empty name", "[|#|X|1.3]"},
        {"two modes", "[X|@#|X|1.3]"},
        {"text after the bracket", "[X|#|X|1.3]x"},
        {"a sixth field", "[X|#|X|1.3|1|2]"},
        {"minus inside the scale", "[X|#|X|1.3|1-2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostVar var;
        // A valid definition comes first so that there is something to lose: the refused one must
        // leave name, prefix, mode and format as they were.
        ASSERT_TRUE(var.ReadFormat("[Y|@|Y|1.1]"));
        EXPECT_FALSE(var.ReadFormat(c.definition));
        EXPECT_EQ(var.GetName(), "Y");
        EXPECT_EQ(var.Output(2), "Y2.0");
    }
    // The constructor has no return value to report a bad definition with, so it throws a plain C
    // string; a handler for std::exception would not catch it.
    EXPECT_THROW(PostVar("[X|#|X|10.3]"), const char*);
}

TEST(PostVar, ScaleThatIsNotANumberIsLoggedAsAWarning)
{
    PostVar var;
    // The warning goes to standard output, so the capture has to be running before the call that
    // logs it.
    CaptureStdout();
    EXPECT_TRUE(var.ReadFormat("[X|@|X|1.3|abc]"));
    const std::string log = GetCapturedStdout();
    // The definition is still accepted, but with a factor of 0, so every number written through it
    // comes out as zero.
    EXPECT_EQ(var.GetScale(), 0.0);
    EXPECT_EQ(log.rfind("Warn: ", 0), 0u) << log;
    EXPECT_NE(log.find("abc"), std::string::npos) << log;

    CaptureStdout();
    EXPECT_TRUE(var.ReadFormat("[X|@|X|1.3|inf]"));
    EXPECT_NE(GetCapturedStdout().find("Warn: "), std::string::npos);
    EXPECT_EQ(var.GetScale(), 0.0) << "an infinite factor would write inf into G-code";

    // The file's text is quoted with its first 80 characters only.
    CaptureStdout();
    EXPECT_TRUE(var.ReadFormat("[" + std::string(60000, 'N') + "|@|X|1.3|" + std::string(60000, 'a') + "]"));
    const std::string longLog = GetCapturedStdout();
    // Two quotes of 80 characters, each with a three-byte ellipsis, take 166 bytes, which leaves
    // room for the wording under 400.
    EXPECT_LT(longLog.size(), 400u);
    // The space before and the ellipsis after pin the quoted name to exactly 80 characters; a
    // longer or shorter cut would not match.
    EXPECT_NE(longLog.find(" " + std::string(80, 'N') + "\u2026: "), std::string::npos) << longLog;
    EXPECT_NE(longLog.find("\"" + std::string(80, 'a') + "\u2026\""), std::string::npos) << longLog;
}

TEST(Post, SelfTestPasses)
{
    EXPECT_TRUE(Post::SelfTest());
}

TEST(Post, ReaderErrors)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::wstring error;
    };
    const std::string feed = "FEED_RATE_MOVE=G1[X]\n";
    const std::vector<Case> cases = {
        {"line without equals, counted after comments and blanks", "; post\n\n   \nG0 X1\n" + feed,
         L"Post Processor Error: Line 4 is invalid."},
        {"empty value", feed + "START=\n", L"Post Processor Error in Line 2: Right-Hand Side is Blank"},
        {"two quotes", "START=\"\"\n" + feed, L"Post Processor Error in Line 1: Right-Hand Side is Blank"},
        {"one quote", "START=\"\n", L"Post Processor Error in Line 1: Right-Hand Side is Blank"},
        {"unknown unit", "UNITS=cm\n" + feed, L"Post Processor Error in Line 1: Invalid Unit Type"},
        {"bad format width", feed + "FORMAT=[X|#|X|10.3]\n",
         L"Post Processor Error in line 2: Bad Variable Format\n"},
        {"bad empty format", "FORMAT=[X|#|X||1]\n" + feed,
         L"Post Processor Error in line 1: Bad Variable Format\n"},
        {"plus in scale", "FORMAT=[X|#|X|1.3|+1]\n",
         L"Post Processor Error in line 1: Bad Variable Format\n"},
        {"unknown variable", "FORMAT=[Q|#|Q|1.3]\n" + feed,
         L"Post Processor Error in line 1: No Variable Named \"Q\".\n"},
        {"text variables cannot be redefined", "FORMAT=[TOOLDESC|#|T|1.3]\n" + feed,
         L"Post Processor Error in line 1: No Variable Named \"TOOLDESC\".\n"},
        {"no feed template", "START=G21\nEND=M30\n", L"Post Processor Error: FEED_RATE_MOVE not defined."},
        {"an earlier error wins over the missing feed", "START=G21\nbroken\n",
         L"Post Processor Error: Line 2 is invalid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Post for each case, so that an error left by one cannot satisfy the next.
        Post post;
        EXPECT_FALSE(post.ReadString(c.text.c_str()));
        EXPECT_EQ(post.GetError(), c.error);
    }

    Post post;
    const std::wstring missing = tl::test::TempPath("no_such_post.con").wstring();
    EXPECT_FALSE(post.ReadFile(missing));
    EXPECT_EQ(post.GetError(),
              L"Post Processor Error: Couldn't open configuration file \"" + missing + L"\" for read.");
}

TEST(Post, DefinitionRules)
{
    {
        SCOPED_TRACE("quoted and unquoted values, appended in order");
        Post post;
        // Quotes around a value are optional. Repeated START lines add up in file order, each
        // ending in its own newline.
        ASSERT_TRUE(post.ReadString("START=\"G21 G90\"\nSTART=G17\nFEED_RATE_MOVE=G1[X]\n"));
        EXPECT_EQ(post.StartText(), "G21 G90\nG17\n");
    }
    {
        SCOPED_TRACE("a quote opens, the rest stays, a value may hold '='");
        Post post;
        ASSERT_TRUE(post.ReadString(
            "DESCRIPTION=\"Mill\" ; note\nFILE_EXTENSION=nc\nSTART=#1=2\nFEED_RATE_MOVE=G1\n"));
        // The opening quote is dropped, but the other one is not the last character, so it stays
        // together with what follows it.
        EXPECT_EQ(post.GetDescription(), "Mill\" ; note");
        EXPECT_EQ(post.GetFileExtension(), "nc");
        // The line is split at its first '=', so later ones belong to the value.
        EXPECT_EQ(post.StartText(), "#1=2\n");
    }
    {
        SCOPED_TRACE("units");
        for (const char* mm : {"MM", "Metric", "m"}) {
            Post post;
            // Millimetres are the default as well, so UNITS=INCH comes first; without it the check
            // would pass even if the second line were ignored.
            ASSERT_TRUE(
                post.ReadString((std::string("UNITS=INCH\nUNITS=") + mm + "\nFEED_RATE_MOVE=G1\n").c_str()));
            EXPECT_EQ(post.GetUnits(), 1) << mm;
        }
        for (const char* inch : {"INCH", "Inch", "i"}) {
            Post post;
            ASSERT_TRUE(post.ReadString((std::string("UNITS=") + inch + "\nFEED_RATE_MOVE=G1\n").c_str()));
            EXPECT_EQ(post.GetUnits(), 0) << inch;
            post.SetDefaults();
            EXPECT_EQ(post.GetUnits(), 1) << "a reset post writes millimetres";
        }
    }
    {
        SCOPED_TRACE("a FORMAT for R turns rotary output on; keys are case-sensitive");
        Post post;
        // An unknown key is skipped without an error, and the lower-case line is just that.
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\nfeed_rate_move=ignored\n"));
        EXPECT_FALSE(post.SupportsRotary());
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\nFORMAT=[R|#|A|1.2]\n"));
        EXPECT_TRUE(post.SupportsRotary());
        // The key itself turns rotary output on, even with the value "no". It is not left over
        // from the read before, since each read starts from the defaults.
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\nROTARY_AXIS_SIGNED=no\n"));
        EXPECT_TRUE(post.SupportsRotary());
    }
    {
        SCOPED_TRACE("CHANGERPM adds to the built-in line; arcs need both templates");
        Post post;
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\nCHANGERPM=M3\nCW_ARC_MOVE=G2[X][Y]\n"));
        // The S line is built in, and CHANGERPM is appended to it. A post that also wrote its own
        // S word there would state the speed twice.
        EXPECT_EQ(post.ChangeRPM(12000), "S12000\nM3\n");
        EXPECT_FALSE(post.SupportsArcs());
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\nCW_ARC_MOVE=G2\nCCW_ARC_MOVE=G3\n"));
        EXPECT_TRUE(post.SupportsArcs());
        ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1\n"));
        EXPECT_FALSE(post.SupportsArcs()) << "a second read keeps nothing of the first";
    }
    {
        SCOPED_TRACE("CR LF lines in memory: a comment with CR is an ordinary line");
        Post post;
        // With the CR at its end the line is not taken as a comment, and having no '=' it is
        // invalid. "; a=b" has one, so it passes as an unknown key.
        EXPECT_FALSE(post.ReadString("; header\r\nFEED_RATE_MOVE=G1\r\n"));
        EXPECT_EQ(post.GetError(), L"Post Processor Error: Line 1 is invalid.");
        EXPECT_TRUE(post.ReadString("; a=b\r\nFEED_RATE_MOVE=G1\r\n"));
        // The file holds the very text that was refused from memory, so the difference lies in how
        // ReadFile splits lines.
        const std::wstring path = WriteTemp("crlf.con", "; header\r\nFEED_RATE_MOVE=G1\r\n");
        EXPECT_TRUE(post.ReadFile(path)) << "the same text in a file reads cleanly";
        fs::remove(path);
    }
}

TEST(Post, HeaderReadersTakeOnlyTheQuotedValue)
{
    const std::wstring path = WriteTemp(
        "header.con", "; DESCRIPTION=\"commented\"\nDESCRIPTION=\"Mill | inch\" ; note\n"
                      "FILE_EXTENSION = \"ngc\"\nWARNING=\"Check the tool table\"\nWARNING=\"Second\"\n"
                      "FEED_RATE_MOVE=G1\n");
    std::string description;
    std::string extension;
    EXPECT_TRUE(Post::ReadDescription(path, description));
    // The header reader skips the commented line and stops at the closing quote, so the note after
    // it is left out.
    EXPECT_EQ(description, "Mill | inch");
    EXPECT_TRUE(Post::ReadFileExtension(path, extension));
    EXPECT_EQ(extension, "ngc");
    // Every WARNING line counts, each followed by a newline, whereas the description is a single
    // value.
    EXPECT_EQ(Post::ReadWarning(path), "Check the tool table\nSecond\n");

    Post post;
    ASSERT_TRUE(post.ReadFile(path));
    // The full reader keeps the rest of the line after the quote, so the two give different
    // descriptions for the same file.
    EXPECT_EQ(post.GetDescription(), "Mill | inch\" ; note");
    fs::remove(path);

    // With the file gone the call fails and also clears the argument, so a caller never sees the
    // old text again.
    description = "old";
    EXPECT_FALSE(Post::ReadDescription(path, description));
    EXPECT_EQ(description, "");
    EXPECT_EQ(Post::ReadWarning(path), "");
}

TEST(Post, LongLinesAreReadWithoutOverflowingTheStack)
{
    // Each of these lines once crashed the reader, whose pattern matcher
    // recursed once per character.
    const std::string feed = "FEED_RATE_MOVE=G1[X]\n";
    // The length is far beyond what one stack frame per character can hold, so a return to a
    // recursive matcher would crash here instead of passing unnoticed.
    const std::string longText(60000, 'a');
    const std::string longName(60000, 'X');
    struct Case
    {
        const char* name;
        std::string text;
        std::wstring error; // empty when the read succeeds
        std::string description;
        std::string extension;
        std::string warning;
    };
    // Length alone is no error. Leading zeros in a format may repeat without limit, and a scale
    // made of letters reads as 0. Only the unknown variable name fails, and the message quotes its
    // first 80 characters.
    const std::vector<Case> cases = {
        {"comment of 30,000 characters", ";" + std::string(30000, '-') + "\n" + feed, L"", "", "", ""},
        {"60,000 spaces before a statement", std::string(60000, ' ') + feed, L"", "", "", ""},
        {"description of 60,000 characters", "DESCRIPTION=\"" + longText + "\"\n" + feed, L"", longText, "",
         ""},
        {"extension of 60,000 characters", "FILE_EXTENSION=\"" + longText + "\"\n" + feed, L"", "", longText,
         ""},
        {"warning of 60,000 characters", "WARNING=\"" + longText + "\"\n" + feed, L"", "", "",
         longText + "\n"},
        {"variable name of 60,000 characters", "FORMAT=[" + longName + "|#|X|1.3]\n" + feed,
         L"Post Processor Error in line 1: No Variable Named \"" + std::wstring(80, L'X') + L"\u2026\".\n",
         "", "", ""},
        {"prefix of 60,000 blanks", "FORMAT=[X|#|" + std::string(60000, ' ') + "|1.3]\n" + feed, L"", "", "",
         ""},
        {"format padded with 60,000 zeros", "FORMAT=[X|#|X|" + std::string(60000, '0') + "1.3]\n" + feed, L"",
         "", "", ""},
        {"scale of 60,000 letters", "FORMAT=[X|#|X|1.3|" + longText + "]\n" + feed, L"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text is read once from memory and once from a file, since the two take different
        // ways into the parser and both have to cope with long lines.
        Post fromText;
        EXPECT_EQ(fromText.ReadString(c.text.c_str()), c.error.empty());
        EXPECT_EQ(fromText.GetError(), c.error);
        const std::wstring path = WriteTemp("long.con", c.text);
        Post fromFile;
        EXPECT_EQ(fromFile.ReadFile(path), c.error.empty());
        EXPECT_EQ(fromFile.GetError(), c.error);
        EXPECT_EQ(fromFile.GetDescription(), c.description);
        EXPECT_EQ(fromFile.GetFileExtension(), c.extension);

        std::string description;
        std::string extension;
        // The header readers are expected to find something exactly where the table gives a value;
        // no case here has a key with an empty one.
        EXPECT_EQ(Post::ReadDescription(path, description), !c.description.empty());
        EXPECT_EQ(description, c.description);
        EXPECT_EQ(Post::ReadFileExtension(path, extension), !c.extension.empty());
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(Post::ReadWarning(path), c.warning);
        fs::remove(path);
    }
}

TEST(Post, HeaderReadersKeepTheirLineForms)
{
    struct Case
    {
        const char* name;
        std::string line;
        bool found;
        std::string value;
    };
    // Blanks inside the quotes are trimmed as well. An empty pair of quotes is still a match and
    // ends the search with an empty value, which is not the same as a line that does not fit.
    const std::vector<Case> cases = {
        {"spaces around key and equals", "  DESCRIPTION \t=  \"  Mill  \"  trailing", true, "Mill"},
        {"empty between the quotes", "DESCRIPTION=\"\"", true, ""},
        {"quote inside ends the value", "DESCRIPTION=\"A\"B\"", true, "A"},
        {"no opening quote", "DESCRIPTION=Mill", false, ""},
        {"no closing quote", "DESCRIPTION=\"Mill", false, ""},
        {"text before the quote", "DESCRIPTION= x\"Mill\"", false, ""},
        {"carriage return after the value", "DESCRIPTION=\"Mill\" \r note", false, ""},
        {"a comment", ";DESCRIPTION=\"Mill\"", false, ""},
        {"lower-case key", "description=\"Mill\"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second, valid line follows each form. If the first does not fit, the reader goes on
        // and returns "second", so the value shows which line was taken.
        const std::wstring path = WriteTemp("header_forms.con", c.line + "\nDESCRIPTION=\"second\"\n");
        std::string value;
        EXPECT_TRUE(Post::ReadDescription(path, value));
        EXPECT_EQ(value, c.found ? c.value : "second");
        fs::remove(path);
    }

    // The extension holds only letters, digits and underscores.
    for (const auto& [line, value] :
         std::vector<std::pair<std::string, std::string>>{{"FILE_EXTENSION=\"n_c1\"", "n_c1"},
                                                          {"FILE_EXTENSION=\"n.c\"", ""},
                                                          {"FILE_EXTENSION=\"\"", ""}}) {
        SCOPED_TRACE(line);
        const std::wstring path = WriteTemp("extension_forms.con", line + "\n");
        std::string extension = "old";
        // Empty quotes count as found although the value is empty, so the result cannot be told
        // from the text alone. The dot in n.c makes the line unfit, and "old" is cleared.
        EXPECT_EQ(Post::ReadFileExtension(path, extension), line != "FILE_EXTENSION=\"n.c\"");
        EXPECT_EQ(extension, value);
        fs::remove(path);
    }
}

// The worked example: modal axes, a first-feed template and a rapid template.
const char* const kModalPost = "UNITS=MM\n"
                               "FORMAT=[X|#|X|1.3]\n"
                               "FORMAT=[Y|#|Y|1.3]\n"
                               "FORMAT=[Z|#|Z|1.3]\n"
                               "FORMAT=[F|#|F|1.0]\n"
                               "RAPID_RATE_MOVE=G0[X][Y][Z]\n"
                               "FIRST_FEED_RATE_MOVE=G1[X][Y][Z][F]\n"
                               "FEED_RATE_MOVE=[X][Y][Z]\n";

TEST(PostRenderer, ModalSuppressionAndForcedRate)
{
    Post post;
    ASSERT_TRUE(post.ReadString(kModalPost));
    // The rate gives no line of its own; it waits until a template with [F] is used.
    EXPECT_EQ(post.SetFeedRate(800), "");
    post.SetPlungeRate(300);
    // Position and modal memory both start at 0, so X0 and Y0 are left out and Z alone is written.
    EXPECT_EQ(post.RapidMove(0, 0, 5), "G0Z5.000\n");
    EXPECT_EQ(post.RapidMove(0, 0, 5), "G0\n") << "a rapid line is written even when nothing changed";
    // The first feed after a rapid takes FIRST_FEED_RATE_MOVE, which has G1 and F. The following
    // feeds take the short template and rely on G1 still being in force.
    EXPECT_EQ(post.FeedMove(0, 0, -1), "G1Z-1.000F800\n");
    EXPECT_EQ(post.FeedMove(10, 0, -1), "X10.000\n");
    // Nothing is left of this template once all three axes repeat. The rapid above keeps its
    // literal G0 and so stays a line.
    EXPECT_EQ(post.FeedMove(10, 0, -1), "") << "no line for a feed that goes nowhere";
    post.SetRapidRate(5000);
    EXPECT_EQ(post.FeedMove(10, 5, -1), "Y5.000\n") << "a rapid-rate change repeats nothing";
    post.SetFeedRate(900);
    // The new rate sends the move through the first-feed template again, because the short one has
    // no [F] to write it with.
    EXPECT_EQ(post.FeedMove(10, 6, -1), "G1Y6.000F900\n") << "a feed-rate change repeats F";
    // A plunge uses the first-feed template with its own rate, and the feed after it goes back to
    // 900. Without F on both changes the cut would run at the plunge rate.
    EXPECT_EQ(post.PlungeMove(-2), "G1Z-2.000F300\n");
    EXPECT_EQ(post.PlungeMove(-3), "G1Z-3.000\n") << "a second plunge keeps F";
    EXPECT_EQ(post.FeedMove(11, 6, -3), "G1X11.000F900\n");
    post.SetRetractZ(5);
    EXPECT_EQ(post.RetractMove(), "G0Z5.000\n");
    // The height has not changed, yet it is stated: a retract that left out Z would be a bare G0
    // and lift nothing.
    EXPECT_EQ(post.RetractMove(), "G0Z5.000\n") << "retracts force Z";
}

TEST(PostRenderer, TemplateChoiceForRapidsAndRetracts)
{
    struct Case
    {
        const char* name;
        const char* templates;
        // One text for each call in the loop below, in this order: the index decides which call it
        // is compared with.
        std::vector<std::string> outputs; // retract as first move, rapid, retract, feed, retract
    };
    // A retract does not use up the first-rapid template: the rapid after it still gives FR, and
    // only the retract after that rapid gives R. The feed in between starts the count anew.
    // Without any rapid template the feed ones stand in, following the same first-and-next rule.
    const std::vector<Case> cases = {
        {"all rapid templates",
         "FIRST_RAPID_RATE_MOVE=FR\nRAPID_RATE_MOVE=R\nFEED_RATE_MOVE=F\n",
         {"FR\n", "FR\n", "R\n", "F\n", "FR\n"}},
        {"retract template wins",
         "RETRACT_MOVE=RT[Z]\nRAPID_RATE_MOVE=R\nFEED_RATE_MOVE=F\n",
         {"RTZ5.000\n", "R\n", "RTZ5.000\n", "F\n", "RTZ5.000\n"}},
        {"feed templates only",
         "FIRST_FEED_RATE_MOVE=FF\nFEED_RATE_MOVE=F\n",
         {"FF\n", "FF\n", "F\n", "FF\n", "FF\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Post post;
        ASSERT_TRUE(post.ReadString(c.templates));
        post.SetRetractZ(5);
        EXPECT_EQ(post.RetractMove(), c.outputs[0]);
        EXPECT_EQ(post.RapidMove(1, 1, 5), c.outputs[1]);
        EXPECT_EQ(post.RetractMove(), c.outputs[2]);
        EXPECT_EQ(post.FeedMove(2, 1, 5), c.outputs[3]);
        EXPECT_EQ(post.RetractMove(), c.outputs[4]);
    }
}

TEST(PostRenderer, LineNumbers)
{
    Post post;
    ASSERT_TRUE(post.ReadString("START=[N]G21\nSTART=[N]G90\nFEED_RATE_MOVE=[N]G1[X]\n"
                                "TOOLCHANGE=[N|@][T] [N]M6\nEND=[N]M30\n"));
    // Without LINE_NUM_START and LINE_NUM_INCREMENT the numbers begin at 10 and go up by 2. The
    // count runs on through the moves until something restarts it.
    EXPECT_EQ(post.StartText(), "N10G21\nN12G90\n");
    EXPECT_EQ(post.FeedMove(1, 0, 0), "N14G1X1.000\n");
    CTool tool;
    // The plain [N] later in the line takes 16 and the forced one at its start takes 18, so the
    // numbers do not follow the reading order.
    EXPECT_EQ(post.ToolChange(tool, 0, 0), "N18T" + std::to_string(tool.GetToolNumber()) + " N16M6\n")
        << "forced references are numbered after the plain ones";
    // Called for its effect on the numbering; the text it returns is not needed.
    post.ChangeRPM(0);
    EXPECT_EQ(post.EndText(), "N10M30\n") << "a spindle change restarts the numbering";

    // An increment of 0 keeps the number at 100, and the # format makes N modal, so the second
    // line has nothing new to write.
    ASSERT_TRUE(post.ReadString("FORMAT=[N|#|N|1.0]\nLINE_NUM_INCREMENT=0\nLINE_NUM_START=100\n"
                                "START=[N]A\nSTART=[N]B\nFEED_RATE_MOVE=[N]G1[X]\n"));
    EXPECT_EQ(post.StartText(), "N100A\nB\n") << "a modal N that does not advance is written once";
}

TEST(PostRenderer, ArcsCommentsAndTexts)
{
    Post post;
    ASSERT_TRUE(
        post.ReadString("FORMAT=[X|#|X|1.3]\nFORMAT=[Y|#|Y|1.3]\nFORMAT=[Z|#|Z|1.3]\nFORMAT=[F|#|F|1.0]\n"
                        "FEED_RATE_MOVE=G1[X][Y][Z][F]\nCW_ARC_MOVE=G2[X][Y][I][J][Z][F]\n"
                        "CCW_ARC_MOVE=G3[X][Y][I][J][F]\nCOMMENT_START=(\nCOMMENT_END=)\n"
                        "TOOLCHANGE=([T] was [TP] [TOOLDESC])\nSTART=([PATHNAME][FILENAME])\n"));
    post.SetFeedRate(600);
    EXPECT_EQ(post.FeedMove(10, 0, -1), "G1X10.000Z-1.000F600\n");
    EXPECT_EQ(post.CCWArcMove(0, 10, -10, 0), "G3X0.000Y10.000I-10.000J0.000F600\n");
    // A second arc the same way leaves F out. It starts at (0, 10), so the same centre is now I0
    // J-10.
    EXPECT_EQ(post.CCWArcMove(-10, 0, 0, -10), "G3X-10.000Y0.000I0.000J-10.000\n");
    EXPECT_EQ(post.CWArcMove(0, 10, 10, 0), "G2X0.000Y10.000I10.000J0.000F600\n")
        << "Z was not rendered by the arc and reads empty";
    // Variables in a comment are expanded too. X is modal and already stands at 0, so it takes the
    // | @ form to show it.
    EXPECT_EQ(post.Comment("at [X|@]"), "(at X0.000)\n");

    // A post without UNITS writes millimetres: an inch tool is described in
    // them too, as every other number of the program is.
    const auto first = CTool::MakeInchBall(3, 0.125, 0.5, 0.125, 2.0, 2);
    CTool second;
    second.SetToolNumber(7);
    second.SetMetric(true);
    second.SetDiameter(6.0);
    second.SetOverallLength(50.0);
    // 0.125 inch is 3.175 mm and 2 inches are 50.8 mm. [TP] is the tool before this one, 0 at the
    // start, and moves on with each change.
    EXPECT_EQ(post.ToolChange(*first, 0, 0), "(T3 was T0 Ball End Diameter=3.175, Length=50.800, Index=3)\n");
    EXPECT_EQ(post.ToolChange(second, 0, 0), "(T7 was T3 End Mill Diameter=6.000, Length=50.000, Index=7)\n");
    Post inch;
    ASSERT_TRUE(inch.ReadString("UNITS=INCH\nFEED_RATE_MOVE=G1\nTOOLCHANGE=([T] [TOOLDESC])\n"));
    // The other way round, 6 / 25.4 = 0.236 and 50 / 25.4 = 1.969, rounded to three decimals.
    EXPECT_EQ(inch.ToolChange(second, 0, 0), "(T7 End Mill Diameter=0.236, Length=1.969, Index=7)\n");

    post.SetPathName(L"/home/m\u00fcller/jobs)\nG0 Z-50 (/");
    post.SetFileName(L"part)\r\nM3(.ngc");
    const std::string start = post.StartText();
    // Brackets, line ends and the non-ASCII letter each become one underscore, so ")\r\n" turns
    // into three.
    EXPECT_EQ(start, "(/home/m_ller/jobs__G0 Z-50 _/part___M3_.ngc)\n")
        << "a name can neither end the comment nor start a line";
    EXPECT_EQ(std::count(start.begin(), start.end(), '\n'), 1);
}

// The tool-change template can go to the next cut's start at the
// tool-change height. A template that does not go there (X and Y in its
// comments go nowhere) leaves the tool wherever the change put it: the next
// move then states both X and Y, even where they equal the last ones.
TEST(PostRenderer, TheToolChangeTemplateHasTheNextCutsStart)
{
    const char* const modal = "FORMAT=[X|#|X|1.3]\nFORMAT=[Y|#|Y|1.3]\nFORMAT=[Z|#|Z|1.3]\n"
                              "RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z]\n";
    CTool tool;
    tool.SetToolNumber(2);
    {
        // The template forces X30 Y40, but the modal memory keeps the X5 Y6 from before the
        // change. The rapid that follows therefore states both axes again.
        SCOPED_TRACE("a template that goes there");
        Post post;
        ASSERT_TRUE(
            post.ReadString((std::string(modal) + "TOOLCHANGE=[T] M6\nTOOLCHANGE=G0[X|@][Y|@]\n").c_str()));
        EXPECT_EQ(post.RapidMove(5, 6, 10), "G0X5.000Y6.000Z10.000\n");
        EXPECT_EQ(post.ToolChange(tool, 30, 40), "T2 M6\nG0X30.000Y40.000\n");
        EXPECT_EQ(post.RapidMove(30, 40, 2), "G0X30.000Y40.000Z2.000\n");
        EXPECT_EQ(post.ToolChange(tool, 30, 7), "T2 M6\nG0X30.000Y7.000\n") << "both forced";
        // The last X before this change was 30, so it is left out, while Y goes from 40 to 7. Z2
        // equals the last height and is written all the same.
        EXPECT_EQ(post.RapidMove(30, 7, 2), "G0Y7.000Z2.000\n")
            << "X is where it was before the change; the height is unknown";
        EXPECT_EQ(post.ToolChange(tool, 30, 7), "T2 M6\nG0X30.000Y7.000\n");
        EXPECT_EQ(post.FeedMove(30, 7, 2), "G1Z2.000\n") << "a cut from there states its height too";
        EXPECT_TRUE(post.ToolChangeGoesOverNextCut());
    }
    {
        SCOPED_TRACE("a template that does not");
        Post post;
        ASSERT_TRUE(post.ReadString((std::string(modal) + "TOOLCHANGE=[T] M6\n").c_str()));
        EXPECT_EQ(post.RapidMove(5, 6, 10), "G0X5.000Y6.000Z10.000\n");
        EXPECT_EQ(post.ToolChange(tool, 30, 40), "T2 M6\n");
        EXPECT_EQ(post.RapidMove(30, 40, 2), "G0X30.000Y40.000Z2.000\n");
        EXPECT_FALSE(post.ToolChangeGoesOverNextCut());
        // The changer may have moved the machine: X and Y are unknown until
        // a move states them, whatever was written before the change.
        EXPECT_EQ(post.ToolChange(tool, 30, 40), "T2 M6\n");
        // Z2 is also the last height written before the change; the height move states it again
        // and leaves X and Y unknown for the next one.
        EXPECT_EQ(post.HeightMove(2), "G0Z2.000\n");
        // X and Y are forced although they repeat 30 and 40. Z is not, since the height move has
        // just stated it.
        EXPECT_EQ(post.RapidMove(30, 40, 2), "G0X30.000Y40.000\n") << "over the cut where the tool stood";
        // Once X and Y have been stated, the usual modal rule is back and only the new height
        // appears.
        EXPECT_EQ(post.RapidMove(30, 40, 1), "G0Z1.000\n");
        EXPECT_EQ(post.ToolChange(tool, 30, 40), "T2 M6\n");
        // The rule holds for a feed as well as for a rapid: a cut straight after the change states
        // all three axes.
        EXPECT_EQ(post.FeedMove(30, 40, 1), "G1X30.000Y40.000Z1.000\n");
    }
    // X and Y may stand on different lines and in either order, but both are needed, and [XH] and
    // [YH] do not count as them. A comment in parentheses that is never closed runs to the end of
    // its line, as does one after a semicolon. A semicolon inside parentheses starts nothing, so
    // the move after them still counts.
    const struct
    {
        const char* toolChange;
        bool goesOver;
    } templates[] = {
        {"TOOLCHANGE=G0[X][Y]\n", true},
        {"TOOLCHANGE=G0 X[XH] Y[YH]\n", false},
        {"TOOLCHANGE=G0[X|@]\n", false},
        {"TOOLCHANGE=G0[Y]\nTOOLCHANGE=G0[X|@]\n", true},
        {"", false},
        // X and Y in a comment move nothing.
        {"TOOLCHANGE=(next cut at[X|@][Y|@])\n", false},
        {"TOOLCHANGE=G0[X] ; [Y]\n", false},
        {"TOOLCHANGE=(open G0[X][Y]\n", false},
        {"TOOLCHANGE=(tool [T]; next) G0[X][Y] (over)\n", true},
        {"TOOLCHANGE=G0[X] ;\nTOOLCHANGE=G0[Y]\n", true},
    };
    for (const auto& t : templates) {
        SCOPED_TRACE(t.toolChange);
        Post post;
        ASSERT_TRUE(post.ReadString((std::string(modal) + t.toolChange).c_str()));
        EXPECT_EQ(post.ToolChangeGoesOverNextCut(), t.goesOver);
    }
}

// After a tool change the tool may stand at any height: a move in height
// alone states Z even when it is the last one written, and never an X or Y
// the program has not moved to.
TEST(PostRenderer, AMoveInHeightAloneStatesZAndNothingElse)
{
    Post post;
    ASSERT_TRUE(post.ReadString("FORMAT=[X|#|X|1.3]\nFORMAT=[Y|#|Y|1.3]\nFORMAT=[Z|#|Z|1.3]\n"
                                "RAPID_RATE_MOVE=G0[X][Y][Z]\nFEED_RATE_MOVE=G1[X][Y][Z]\n"));
    // A new post remembers X0 Y0 without having moved there, so writing them would send the tool
    // to a place the program never asked for.
    EXPECT_EQ(post.HeightMove(5), "G0Z5.000\n") << "no move to X0 Y0 on the way";
    EXPECT_EQ(post.HeightMove(5), "G0Z5.000\n");
    // The height is known from the move before, so the rapid leaves Z out.
    EXPECT_EQ(post.RapidMove(1, 2, 5), "G0X1.000Y2.000\n");
}

TEST(PostRenderer, ForcedTextVariableStopsTheExpansion)
{
    Post post;
    ASSERT_TRUE(post.ReadString("FEED_RATE_MOVE=G1[X|@][TOOLDESC|@][Y|@]\n"));
    // The forced form is not available for a text variable such as TOOLDESC, so the expansion
    // fails and the whole line is dropped, not written in part.
    EXPECT_EQ(post.FeedMove(1, 2, 3), "") << "a feed whose expansion failed writes no line";
    std::string text = "[X|@][TOOLDESC|@][Y|@]";
    EXPECT_FALSE(post.Substitute(text));
    // Substitute works in place from left to right and stops at the failure, leaving the rest
    // untouched. X1.000 also shows that the feed above set the position although it wrote no line.
    EXPECT_EQ(text, "X1.000[TOOLDESC|@][Y|@]");
}

} // namespace

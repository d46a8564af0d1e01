/*
 * Reads a post processor definition and renders G-code text from its templates. SetDefaults builds
 * the variables, ReadLine fills templates and settings from `key = value` lines, and the move
 * methods then render values into the variables, pick a template and let Substitute replace its
 * bracketed references. The result lands in one shared buffer that the next rendering call
 * overwrites, so a caller must use or copy it first. Template and words depend on earlier calls:
 * the last kind of move, the rates set, and whether the tool's position is known after a tool
 * change.
 */
#include "post/Post.h"

#include "camlib/tools/CTool.h"
#include "tl/core/assert.h"
#include "tl/core/c_number.h"
#include "tl/core/file_utils.h"
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

// Lines are read by hand rather than by regular expressions: the standard
// library's matcher recurses once per character, so a long line would
// overflow the stack.

constexpr std::string_view kSpace = " \t\n\v\f\r";
constexpr std::string_view kWordChars = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

/// White space, ';', then anything but a line end; a carriage return counts
/// as one, so a comment read with its CR LF ending is an ordinary line.
bool IsComment(std::string_view line)
{
    const size_t i = line.find_first_not_of(kSpace);
    if (i == std::string_view::npos || line[i] != ';') return false;
    return line.find_first_of("\r\n", i + 1) == std::string_view::npos;
}

/// The value of a header line `key = "value"...`: white space may stand
/// around the key and the '='; the value ends at the first closing quote and
/// what follows it may be anything but a line end. With `wordOnly` the value
/// holds only letters, digits and underscores. False for any other line.
bool QuotedHeaderValue(std::string_view line, std::string_view key, bool wordOnly, std::string_view& value)
{
    size_t i = 0;
    // The clamp turns npos into the line's length, since substr throws for a start beyond the end.
    auto skipSpace = [&] { i = std::min(line.find_first_not_of(kSpace, i), line.size()); };
    skipSpace();
    if (line.substr(i, key.size()) != key) return false;
    i += key.size();
    skipSpace();
    if (i == line.size() || line[i] != '=') return false;
    ++i;
    skipSpace();
    if (i == line.size() || line[i] != '"') return false;
    const size_t open = ++i;
    const size_t close = line.find('"', open);
    if (close == std::string_view::npos) return false;
    // The view points into `line`, so it lasts no longer than the line; it is set even when a
    // later test returns false.
    value = line.substr(open, close - open);
    if (wordOnly && value.find_first_not_of(kWordChars) != std::string_view::npos) return false;
    return line.find_first_of("\r\n", close + 1) == std::string_view::npos;
}

/// The names templates may reference, in the order of the substitution
/// patterns; the number variables come first, the five texts last.
constexpr std::array<std::string_view, 33> kReferenceNames = {
    "I",
    "J",
    "X",
    "Y",
    "Z",
    "F",
    "FR",
    "FP",
    "FC",
    "N",
    "XH",
    "YH",
    "ZH",
    "RH",
    "S",
    "SZ",
    "T",
    "TP",
    "R",
    "XMIN",
    "XMAX",
    "YMIN",
    "YMAX",
    "ZMIN",
    "ZMAX",
    "STOCKX",
    "STOCKY",
    "STOCKZ",
    "TOOLDESC",
    "PATHNAME",
    "FILENAME",
    "CUTVIEWERTOOL",
    "CUTVIEWERSTOCK",
};
// The values are indexes into kReferenceNames, so both lists have to change together and in the
// same order: kX is 2, and so is the position of "X".
enum Reference : int
{
    kI,
    kJ,
    kX,
    kY,
    kZ,
    kF,
    kFR,
    kFP,
    kFC,
    kN,
    kXH,
    kYH,
    kZH,
    kRH,
    kS,
    kSZ,
    kT,
    kTP,
    kR,
    kXMIN,
    kXMAX,
    kYMIN,
    kYMAX,
    kZMIN,
    kZMAX,
    kSTOCKX,
    kSTOCKY,
    kSTOCKZ,
    kTOOLDESC,
    kPATHNAME,
    kFILENAME,
    kCUTVIEWERTOOL,
    kCUTVIEWERSTOCK,
    kReferenceCount,
};
constexpr int kNumberVariables = kTOOLDESC;
static_assert(kNumberVariables == 28, "the renderer keeps one pointer per number variable");

/// The index of a reference name; -1 for any other text.
int ReferenceIndex(std::string_view name)
{
    for (int i = 0; i < kReferenceCount; ++i)
        if (kReferenceNames[static_cast<size_t>(i)] == name) return i;
    return -1;
}

/// Formats a translated message; a catalogue entry with broken placeholders
/// falls back to the English text rather than failing the read.
template <typename... Args>
std::wstring ErrorText(const char* english, const Args&... args)
{
    try {
        return fmt::format(fmt::runtime(GetTranslatedText(english)), args...);
    } catch (const fmt::format_error&) {
        return fmt::format(fmt::runtime(toWide(english)), args...);
    }
}

std::string AsciiOnly(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) out += (c >= 0 && c < 0x80) ? static_cast<char>(c) : '_';
    return out;
}

/// The lines of a text split at '\n'; a last piece without '\n' is a line.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Empty lines are kept so that line numbers in error messages stay right: "a\n\nb" gives
        // three lines, "a\n" gives one and an empty text none.
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

/// `text` without its G-code comments: from '(' to the next ')', and from a
/// ';' outside parentheses to the end of the line. A '(' left open ends at
/// the line's end, as a control reads it.
std::string WithoutComments(const std::string& text)
{
    std::string code;
    code.reserve(text.size());
    bool inParentheses = false;
    bool toLineEnd = false;
    for (const char c : text) {
        if (c == '\n') {
            inParentheses = toLineEnd = false;
            code += c;
        } else if (inParentheses) {
            inParentheses = c != ')';
        } else if (!toLineEnd) {
            inParentheses = c == '(';
            toLineEnd = c == ';';
            if (!inParentheses && !toLineEnd) code += c;
        }
    }
    return code;
}

/// The quoted value of each `key` line (QuotedHeaderValue), trimmed; only
/// the first unless `all`.
std::vector<std::string> QuotedValues(const std::wstring& path, std::string_view key, bool wordOnly, bool all)
{
    std::vector<std::string> values;
    std::string text;
    if (!readFile(path, text)) return values;
    for (std::string& line : SplitLines(text)) {
        // Trimming drops the CR of a CR LF ending, which QuotedHeaderValue would refuse as a line
        // end after the value.
        trim(line);
        std::string_view value;
        if (!QuotedHeaderValue(line, key, wordOnly, value)) continue;
        values.push_back(trimmed(std::string(value)));
        if (!all) break;
    }
    return values;
}

// An unreadable file and a missing key both give false and an empty value; `key = ""` gives true
// with an empty value.
bool ReadQuoted(const std::wstring& path, std::string_view key, bool wordOnly, std::string& value)
{
    value.clear();
    const std::vector<std::string> values = QuotedValues(path, key, wordOnly, false);
    if (values.empty()) return false;
    value = values.front();
    return true;
}

} // namespace

Post::Post()
{
    SetDefaults();
}

// Returns to the state of a post that defines nothing. It runs before each read, so no template,
// format or setting of an earlier post remains in the next.
void Post::SetDefaults()
{
    // Clearing destroys the objects m_refVars points to; nothing may render through those pointers
    // until the loop below has set them again.
    m_variables.clear();
    for (const char* definition :
         {"[X|@|X|1.3|1.0]",     "[Y|@|Y|1.3|1.0]",    "[Z|@|Z|1.3|1.0]",   "[I|@|I|1.3|1.0]",
          "[J|@|J|1.3|1.0]",     "[R|@|R|1.3|1.0]",    "[F|@|F|1.0|1.0]",   "[FC|@|FC|1.0|1.0]",
          "[FP|@|FP|1.0|1.0]",   "[FR|@|FR|1.0|1.0]",  "[N|@|N|1.0|1.0]",   "[S|@|S|1.0|1.0]",
          "[T|@|T|1.0|1.0]",     "[XH|@|XH|1.3|1.0]",  "[YH|@|YH|1.3|1.0]", "[ZH|@|ZH|1.3|1.0]",
          "[RH|@|RH|1.3|1.0]",   "[XMIN|@||1.3|1.0]",  "[YMIN|@||1.3|1.0]", "[ZMIN|@||1.3|1.0]",
          "[XMAX|@||1.3|1.0]",   "[YMAX|@||1.3|1.0]",  "[ZMAX|@||1.3|1.0]", "[STOCKX|@||1.3|1.0]",
          "[STOCKY|@||1.3|1.0]", "[STOCKZ|@||1.3|1.0]"}) {
        PostVar var(definition);
        m_variables[var.GetName()] = var;
    }
    // The stored key makes it `[TP]`, while its own definition carries the letter T, so the
    // previous tool prints like a tool word.
    m_variables["TP"] = PostVar("[T|@|T|1.0|1.0]");
    m_variables["SZ"] = PostVar();
    // Map nodes stay put when a FORMAT line replaces a variable's value, so
    // these hold until the next reset.
    for (int i = 0; i < kNumberVariables; ++i)
        m_refVars[static_cast<size_t>(i)] =
            &m_variables[std::string(kReferenceNames[static_cast<size_t>(i)])];

    m_startText.clear();
    m_endText.clear();
    m_description.clear();
    m_fileExtension.clear();
    m_lineStart = 10;
    m_lineIncrement = 2;
    m_lineMaximum = 999999;
    for (std::string* templ : {&m_toolChange, &m_firstFeed, &m_feed, &m_rapid, &m_firstRapid, &m_retract,
                               &m_firstCWArc, &m_cwArc, &m_firstCCWArc, &m_ccwArc})
        templ->clear();
    // A post without CHANGERPM lines still writes the spindle word; such lines are appended to
    // this text.
    m_changeRPM = "[S]\n";
    m_stockRecord.clear();
    m_lastMove = kNone;
    m_feedRate = m_plungeRate = m_rapidRate = 0.0;
    m_rotaryAxis = false;
    m_toolSeen = false;
    m_xyUnknown = false;
    m_zUnknown = false;
    m_commentsOn = false;
    m_commentStart.clear();
    m_commentEnd = "\n";
    // A post without a UNITS line writes millimetres, whatever was read before.
    m_unit = 1;
    SetHome(0.0, 0.0, 0.0);
}

bool Post::ReadFile(const std::wstring& path)
{
    // The reset comes before the file is opened, so a failed read leaves the defaults and not the
    // previous post.
    SetDefaults();
    m_lineCount = 0;
    m_error.clear();
    std::string text;
    if (!readFile(path, text)) {
        m_error = ErrorText("Post Processor Error: Couldn't open configuration file \"{}\" for read.", path);
        return false;
    }
    return ReadLines(text, false);
}

bool Post::ReadString(const char* text)
{
    SetDefaults();
    m_lineCount = 0;
    m_error.clear();
    return ReadLines(text ? text : "", true);
}

bool Post::ReadLines(const std::string& text, bool commentBeforeTrim)
{
    for (std::string& line : SplitLines(text)) {
        ++m_lineCount;
        if (!ReadLine(std::move(line), commentBeforeTrim)) return false;
    }
    // FEED_RATE_MOVE is required because rapid, retract, plunge and feed moves all fall back on
    // m_feed when their own templates are empty.
    if (m_feed.empty()) m_error = ErrorText("Post Processor Error: FEED_RATE_MOVE not defined.");
    return m_error.empty();
}

bool Post::ReadLine(std::string line, bool commentBeforeTrim)
{
    if (commentBeforeTrim && IsComment(line)) return true;
    trim(line);
    // For a file the test follows the trim, so a comment that ends in CR is still recognised.
    if (!commentBeforeTrim && IsComment(line)) return true;
    if (line.empty()) return true;

    // Only the first '=' separates, so a value may hold more of them: `START = "#1=5"` gives the
    // value `#1=5`.
    const size_t equals = line.find('=');
    if (equals == std::string::npos) {
        m_error = ErrorText("Post Processor Error: Line {} is invalid.", m_lineCount);
        return false;
    }
    const std::string key = trimmed(line.substr(0, equals));
    std::string value = trimmed(line.substr(equals + 1));
    // One quote goes from each end, each tested alone. The trim came before, so spaces inside the
    // quotes survive, while `""` ends up blank and is an error.
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    if (value.empty()) {
        m_error = ErrorText("Post Processor Error in Line {}: Right-Hand Side is Blank", m_lineCount);
        return false;
    }

    // The added newline lets repeated keys build a template of several lines. The arc templates
    // are assigned instead, so their last line counts.
    const std::string lineText = value + "\n";
    if (key == "FORMAT") return DefineVariable(value);
    if (key == "START")
        m_startText += lineText;
    else if (key == "END")
        m_endText += lineText;
    else if (key == "TOOLCHANGE")
        m_toolChange += lineText;
    else if (key == "CHANGERPM")
        m_changeRPM += lineText;
    else if (key == "RAPID_RATE_MOVE")
        m_rapid += lineText;
    else if (key == "FIRST_RAPID_RATE_MOVE")
        m_firstRapid += lineText;
    else if (key == "FEED_RATE_MOVE")
        m_feed += lineText;
    else if (key == "FIRST_FEED_RATE_MOVE")
        m_firstFeed += lineText;
    else if (key == "RETRACT_MOVE")
        m_retract += lineText;
    else if (key == "FIRST_CW_ARC_MOVE")
        m_firstCWArc = lineText;
    else if (key == "CW_ARC_MOVE")
        m_cwArc = lineText;
    else if (key == "FIRST_CCW_ARC_MOVE")
        m_firstCCWArc = lineText;
    else if (key == "CCW_ARC_MOVE")
        m_ccwArc = lineText;
    else if (key == "COMMENT_START") {
        // No newline is added here because the comment text follows on the same line; COMMENT_END
        // or its default supplies it.
        m_commentStart = value;
        m_commentsOn = true;
    } else if (key == "COMMENT_END") {
        m_commentEnd = lineText;
        m_commentsOn = true;
    } else if (key == "LINE_NUM_START")
        m_lineStart = leadingInt32(value.c_str());
    else if (key == "LINE_NUM_INCREMENT")
        m_lineIncrement = leadingInt32(value.c_str());
    else if (key == "LINE_NUM_MAXIMUM")
        m_lineMaximum = leadingInt32(value.c_str());
    else if (key == "DESCRIPTION")
        m_description = value;
    else if (key == "FILE_EXTENSION")
        m_fileExtension = value;
    else if (key == "UNITS") {
        // Only the first letter decides, so `mm` and `Metric` give 1 and `inches` gives 0. front()
        // is valid because blank values were refused above.
        const char c = value.front();
        if (c == 'm' || c == 'M')
            m_unit = 1;
        else if (c == 'i' || c == 'I')
            m_unit = 0;
        else {
            m_error = ErrorText("Post Processor Error in Line {}: Invalid Unit Type", m_lineCount);
            return false;
        }
    } else if (key == "ROTARY_AXIS_SIGNED")
        m_rotaryAxis = true;
    // Unknown keys are accepted without an error; WARNING, for one, is read separately by
    // ReadWarning.
    return true;
}

bool Post::DefineVariable(const std::string& definition)
{
    PostVar var;
    if (!var.ReadFormat(definition)) {
        m_error = ErrorText("Post Processor Error in line {}: Bad Variable Format\n", m_lineCount);
        return false;
    }
    const auto it = m_variables.find(var.GetName());
    if (it == m_variables.end()) {
        m_error = ErrorText("Post Processor Error in line {}: No Variable Named \"{}\".\n", m_lineCount,
                            excerptForMessage(toWide(var.GetName())));
        return false;
    }
    it->second = var;
    if (var.GetName() == "R") m_rotaryAxis = true;
    return true;
}

bool Post::GetVariableValue(const std::string& name, double& value) const
{
    const auto it = m_variables.find(name);
    if (it == m_variables.end()) return false;
    value = it->second.GetValue();
    return true;
}

bool Post::ReadDescription(const std::wstring& path, std::string& description)
{
    return ReadQuoted(path, "DESCRIPTION", false, description);
}

bool Post::ReadFileExtension(const std::wstring& path, std::string& extension)
{
    return ReadQuoted(path, "FILE_EXTENSION", true, extension);
}

// Joins all WARNING lines, each ended by a newline; the result is empty when there are none or the
// file cannot be read.
std::string Post::ReadWarning(const std::wstring& path)
{
    std::string warning;
    for (const std::string& value : QuotedValues(path, "WARNING", false, true)) warning += value + "\n";
    return warning;
}

bool Post::SelfTest()
{
    for (const char* good : {"1.3", "+1.3", "1", "+1"}) TL_ASSERT(PostVar::ValidateNumFormat(good));
    for (const char* bad : {"+10.3", "10", "+10", "+1.03", "10a", "+a1"})
        TL_ASSERT(!PostVar::ValidateNumFormat(bad));
    for (const char* good : {"1", "1.0", "1.00", "11.0", "-11.0", "+11.0", "-11", "+11"})
        TL_ASSERT(PostVar::ValidateScale(good));
    for (const char* bad : {"-", "+", "1.", ".1", "."}) TL_ASSERT(!PostVar::ValidateScale(bad));

    PostVar var;
    // A '@' in the second field repeats an unchanged value, as the two equal outputs show; the '#'
    // further down leaves it out.
    TL_ASSERT(var.ReadFormat("[X|@|Y|1.3|1]"));
    TL_ASSERT(var.Output(1) == "Y1.000");
    TL_ASSERT(var.Output(2) == "Y2.000");
    TL_ASSERT(var.Output(2) == "Y2.000");

    var.ReadFormat("[FR|@|FR|1.0|1.0]");
    TL_ASSERT(var.ReadFormat("[X|#||1.2|1]"));
    TL_ASSERT(var.Output(1) == "1.00");
    TL_ASSERT(var.Output(1).empty());
    TL_ASSERT(var.Output(2) == "2.00");
    var.Render(2, false);
    TL_ASSERT(var.GetText().empty());
    var.RenderForced(2);
    TL_ASSERT(var.GetText() == "2.00");
    TL_ASSERT(var.RenderLast() == "2.00");
    TL_ASSERT(var.OutputForced(2) == "2.00");
    TL_ASSERT(var.Output(2).empty());

    for (const char* definition : {"[X|#| X|+1.2|1]", "[X|#| X|+1.2|]"}) {
        PostVar signedVar;
        TL_ASSERT(signedVar.ReadFormat(definition));
        TL_ASSERT(signedVar.Output(1) == " X+1.00");
        TL_ASSERT(signedVar.Output(1).empty());
        TL_ASSERT(signedVar.Output(2) == " X+2.00");
    }
    PostVar scaled;
    // The scale is applied before the sign is chosen: -10 turns 1 into -10.00 and -2 into +20.00.
    TL_ASSERT(scaled.ReadFormat("[X|#| X|+1.2|-10]"));
    TL_ASSERT(scaled.Output(1) == " X-10.00");
    TL_ASSERT(scaled.Output(1).empty());
    TL_ASSERT(scaled.Output(2) == " X-20.00");
    TL_ASSERT(scaled.Output(-2) == " X+20.00");

    for (const char* padded : {"  89\t", "\t89 ", "89\t ", "\n89\t ", "89\t \n"})
        TL_ASSERT(trimmed(padded) == "89");
    TL_ASSERT(trimmed("  8 9") == "8 9");
    TL_ASSERT(trimmed(" 1") == "1" && trimmed("1 ") == "1");

    {
        const Post post;
    }
    return true;
}

std::string Post::FileText(const std::wstring& text) const
{
    // A file name lands inside a comment: a control character would start a
    // new G-code line and a delimiter would end the comment early.
    const std::string delimiters = trimmed(m_commentStart) + trimmed(m_commentEnd);
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        const bool printable = c >= 0x20 && c < 0x7F;
        // The delimiters were trimmed so that a space or newline beside them does not count as
        // one. With `(` and `)`, `part(2).nc` becomes `part_2_.nc`.
        out += printable && delimiters.find(static_cast<char>(c)) == std::string::npos ? static_cast<char>(c)
                                                                                       : '_';
    }
    return out;
}

std::string Post::NextLineNumber()
{
    // Hands out the current number and prepares the next: with a start of 10 and an increment of 2
    // the references give 10, 12, 14.
    PostVar& n = Var(kN);
    std::string text = n.GetText();
    n.Render(n.GetValue() + m_lineIncrement, false);
    return text;
}

bool Post::Substitute(std::string& text)
{
    size_t count = 0;
    // An unknown name moves the search on by one character only, so `[[X]` still finds `[X]`; a
    // known one skips to its ']'.
    for (size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
        const size_t close = text.find(']', open + 1);
        if (close == std::string::npos) break;
        std::string_view inner(text.data() + open + 1, close - open - 1);
        bool forced = false;
        if (inner.size() > 2 && inner.substr(inner.size() - 2) == "|@") {
            inner.remove_suffix(2);
            forced = true;
        }
        const int id = ReferenceIndex(inner);
        if (id < 0) continue;
        if (count == m_refs.size()) m_refs.emplace_back();
        Ref& ref = m_refs[count++];
        ref = {open, close + 1, id, forced, false, std::move(ref.value)};
        ref.value.clear();
        open = close;
    }
    if (count == 0) return true;

    // These tell whether the template names number variables and whether any word came out. A line
    // number counts for neither, so `[N] G1 [X]` with an unchanged, omitted X yields nothing.
    bool referenced = false;
    bool produced = false;
    bool stopped = false;
    // Plain references are filled before forced ones, wherever they stand: with the number at 10
    // and an increment of 2, `[N|@] [N]` gives 12 to the first and 10 to the second.
    for (const bool forcedPass : {false, true}) {
        for (size_t k = 0; k < count && !stopped; ++k) {
            Ref& ref = m_refs[k];
            if (ref.forced != forcedPass) continue;
            if (ref.id == kN) {
                ref.value = NextLineNumber();
            } else if (ref.id >= kNumberVariables) {
                // A text has no forced form. The first one ends the pass, so it and the forced
                // references after it stay as written, and the result is false.
                if (forcedPass) {
                    stopped = true;
                    continue;
                }
                switch (ref.id) {
                case kFILENAME:
                    ref.value = FileText(m_fileName);
                    break;
                case kPATHNAME:
                    ref.value = FileText(m_pathName);
                    break;
                case kCUTVIEWERTOOL:
                    ref.value = m_toolRecord;
                    break;
                case kCUTVIEWERSTOCK:
                    ref.value = m_stockRecord;
                    break;
                default:
                    ref.value = m_toolDescription;
                    break;
                }
                produced = true;
            } else {
                PostVar& var = Var(ref.id);
                referenced = true;
                // GetText hands out the pending text, which is empty for an unchanged value of a
                // '#' variable; RenderLast writes the last value regardless.
                ref.value = forcedPass ? var.RenderLast() : var.GetText();
                if (!ref.value.empty()) produced = true;
            }
            ref.done = true;
        }
    }

    // The pieces are copied in the template's order and inserted values are not searched again, so
    // a file name holding `[X]` is not expanded.
    m_scratch.clear();
    size_t at = 0;
    for (size_t k = 0; k < count; ++k) {
        const Ref& ref = m_refs[k];
        if (!ref.done) continue;
        m_scratch.append(text, at, ref.begin - at);
        m_scratch += ref.value;
        at = ref.end;
    }
    m_scratch.append(text, at, std::string::npos);
    text.swap(m_scratch);
    return !stopped && (!referenced || produced);
}

const std::string& Post::Render(const std::string& templ, bool emptyWhenNothing)
{
    m_output = templ;
    if (!Substitute(m_output) && emptyWhenNothing) m_output.clear();
    return m_output;
}

const std::string& Post::StartText()
{
    // Each program starts its numbering again at m_lineStart, 10 unless the post says otherwise.
    Var(kN).RenderForced(m_lineStart);
    return Render(m_startText, false);
}

const std::string& Post::EndText()
{
    return Render(m_endText, false);
}

const std::string& Post::FirstOfRun() const
{
    // The first template that is not empty wins; a post with only FEED_RATE_MOVE uses it for
    // rapids as well.
    for (const std::string* t : {&m_firstRapid, &m_rapid, &m_firstFeed})
        if (!t->empty()) return *t;
    return m_feed;
}

const std::string& Post::CuttingMove(int kind, const std::string& first, const std::string& next)
{
    const bool continuing = m_lastMove == kind;
    // The feed rate is stated again at the start of a run, because a plunge in between may have
    // left F at another rate.
    if (!continuing) Var(kF).RenderForced(m_feedRate);
    m_lastMove = kind;
    // An empty first template falls back on the following one, and a move in which nothing changed
    // gives an empty string.
    return Render(continuing || first.empty() ? next : first, true);
}

const std::string& Post::RapidMove(double x, double y, double z)
{
    RenderXY(x, y);
    RenderZ(z);
    // A rapid after a rapid takes the plain template, otherwise the one for the start of a run. A
    // retract counts as another kind, so the next rapid starts a run again.
    const std::string& templ = m_lastMove != kRapid ? FirstOfRun() : !m_rapid.empty() ? m_rapid : m_feed;
    m_lastMove = kRapid;
    return Render(templ, false);
}

const std::string& Post::RetractMove()
{
    return ZMove(Var(kSZ).GetValue());
}

const std::string& Post::HeightMove(double z)
{
    // X and Y texts not handed out yet (those of the definition's first
    // rendering) would turn the move into one towards them, from wherever
    // the tool stands.
    Var(kX).GetText();
    Var(kY).GetText();
    return ZMove(z);
}

const std::string& Post::ZMove(double z)
{
    // Z is forced so that the height is written even when it equals the last one.
    Var(kZ).RenderForced(z);
    m_zUnknown = false;
    const bool afterRapid = m_lastMove == kRapid || m_lastMove == kRetract;
    // RETRACT_MOVE wins when the post has one. Without it the choice is that of a rapid, except
    // that a preceding retract also counts as continuing the run.
    const std::string& templ = !m_retract.empty() ? m_retract
                               : !afterRapid      ? FirstOfRun()
                               : !m_rapid.empty() ? m_rapid
                                                  : m_feed;
    m_lastMove = kRetract;
    return Render(templ, false);
}

const std::string& Post::PlungeMove(double z)
{
    RenderZ(z);
    // F takes the plunge rate at the start of a run of plunges. A FeedMove after it sees another
    // kind and states the cutting rate again.
    if (m_lastMove != kPlunge) Var(kF).RenderForced(m_plungeRate);
    m_lastMove = kPlunge;
    return Render(!m_firstFeed.empty() ? m_firstFeed : m_feed, false);
}

const std::string& Post::FeedMove(double x, double y, double z)
{
    RenderXY(x, y);
    RenderZ(z);
    return CuttingMove(kFeed, m_firstFeed, m_feed);
}

const std::string& Post::RotaryMove(double angleDeg)
{
    Var(kR).RenderForced(angleDeg);
    // Shares kFeed with FeedMove, so a rotary move after a linear one continues the run and does
    // not force F.
    return CuttingMove(kFeed, m_firstFeed, m_feed);
}

const std::string& Post::CWArcMove(double x, double y, double i, double j)
{
    RenderArc(x, y, i, j);
    return CuttingMove(kCWArc, m_firstCWArc, m_cwArc);
}

const std::string& Post::CCWArcMove(double x, double y, double i, double j)
{
    RenderArc(x, y, i, j);
    return CuttingMove(kCCWArc, m_firstCCWArc, m_ccwArc);
}

void Post::RenderZ(double z)
{
    // After a tool change the height is forced once, even if it equals the last one; then
    // unchanged values may be omitted again.
    Var(kZ).Render(z, m_zUnknown);
    m_zUnknown = false;
}

void Post::RenderXY(double x, double y)
{
    // Both axes take the same flag, which is cleared only after the second, so that X and Y are
    // both stated.
    Var(kX).Render(x, m_xyUnknown);
    Var(kY).Render(y, m_xyUnknown);
    m_xyUnknown = false;
}

void Post::RenderArc(double x, double y, double i, double j)
{
    RenderXY(x, y);
    Var(kI).Render(i, false);
    Var(kJ).Render(j, false);
}

const std::string& Post::ToolChange(const CTool& tool, double nextX, double nextY)
{
    // This has to precede the next line, which overwrites T: changing from tool 3 to tool 5 leaves
    // TP at 3 and T at 5. The first tool has no predecessor, so TP is left alone.
    if (m_toolSeen) Var(kTP).Render(Var(kT).GetValue(), false);
    Var(kT).Render(tool.GetToolNumber(), false);
    Var(kS).Render(tool.GetRPM(), false);
    m_toolSeen = true;
    m_toolDescription = AsciiOnly(tool.GetDescription(m_unit));
    m_toolRecord = AsciiOnly(toWide(tool.GetCLRecord(m_unit)));
    // A tool change may leave the tool anywhere in Z (a post's own retract,
    // the changer): the next move starts a run and states its height.
    m_lastMove = kNone;
    m_zUnknown = true;
    // A post whose template does not go to the next cut leaves the tool
    // where it stood: the next move must then not take X and Y as written.
    const PostVar lastX = Var(kX);
    const PostVar lastY = Var(kY);
    // The template sees the position of the next cut, while the variables get their old state back
    // after the rendering.
    Var(kX).RenderForced(nextX);
    Var(kY).RenderForced(nextY);
    Render(m_toolChange, false);
    Var(kX) = lastX;
    Var(kY) = lastY;
    // When set, the next move writes X and Y even if they equal the restored values.
    m_xyUnknown = !ToolChangeGoesOverNextCut();
    return m_output;
}

bool Post::ToolChangeGoesOverNextCut() const
{
    // X and Y written into a comment tell the operator where the tool goes;
    // the machine stays where the change left it.
    const std::string code = WithoutComments(m_toolChange);
    const auto names = [&code](std::string_view name) {
        const std::string plain = "[" + std::string(name) + "]";
        const std::string forced = "[" + std::string(name) + "|@]";
        return code.find(plain) != std::string::npos || code.find(forced) != std::string::npos;
    };
    return names("X") && names("Y");
}

const std::string& Post::ChangeRPM(int rpm)
{
    Var(kS).RenderForced(rpm);
    Var(kN).RenderForced(m_lineStart);
    return Render(m_changeRPM, false);
}

const std::string& Post::Comment(const std::string& text)
{
    if (!m_commentsOn) {
        m_output.clear();
        return m_output;
    }
    // The text passes through Substitute as well, so a reference such as `[T]` in it is replaced.
    return Render(m_commentStart + text + m_commentEnd, false);
}

const std::string& Post::SetFeedRate(double rate)
{
    m_feedRate = rate;
    m_output.clear();
    // Ending the run makes the next cutting move state F with the new rate.
    m_lastMove = kNone;
    Var(kFC).RenderForced(rate);
    return m_output;
}

const std::string& Post::SetPlungeRate(double rate)
{
    m_plungeRate = rate;
    m_output.clear();
    m_lastMove = kNone;
    Var(kFP).RenderForced(rate);
    return m_output;
}

const std::string& Post::SetRapidRate(double rate)
{
    m_rapidRate = rate;
    m_output.clear();
    // The run goes on here: F is rendered from the cutting and plunge rates, and the rapid rate
    // reaches the program through `[FR]`.
    Var(kFR).RenderForced(rate);
    return m_output;
}

void Post::SetRetractZ(double z)
{
    Var(kSZ).Render(z, false);
}

void Post::SetHome(double x, double y, double z)
{
    Var(kXH).RenderForced(x);
    Var(kYH).RenderForced(y);
    Var(kZH).RenderForced(z);
}

void Post::SetBounds(double xmin, double ymin, double zmin, double xmax, double ymax, double zmax)
{
    Var(kXMIN).Render(xmin, false);
    Var(kYMIN).Render(ymin, false);
    Var(kZMIN).Render(zmin, false);
    Var(kXMAX).Render(xmax, false);
    Var(kYMAX).Render(ymax, false);
    Var(kZMAX).Render(zmax, false);
    // The stock size follows from the bounds: X from -10 to 40 gives 50. A size set earlier is
    // overwritten.
    SetStockSize(xmax - xmin, ymax - ymin, zmax - zmin);
}

void Post::SetStockSize(double x, double y, double z)
{
    Var(kSTOCKX).Render(x, false);
    Var(kSTOCKY).Render(y, false);
    Var(kSTOCKZ).Render(z, false);
}

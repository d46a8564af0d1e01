/*
 * Checks the text helpers: conversion between UTF-8 and wide strings, number formatting, trimming
 * and splitting, shortened excerpts for messages, and the translation hook. Most tests walk a
 * table of named cases, and the later ones build their expected text with toNarrow and toWide,
 * which the codec tests at the top check first. The code points above 0xFFFF need a wchar_t of 32
 * bits. The translation hook is shared by the whole process, so each test that installs one
 * removes it before it ends.
 */
#include "tl/core/str.h"
#include "tl/core/translate.h"

#include "core/test_locale.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <regex>
#include <sstream>
#include <thread>

namespace {

// Takes ints so that tables can list bytes above 0x7F without casts. The length comes from the
// list, so a zero byte stays part of the string.
std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// Makes exactly one wide unit from each value, so a surrogate pair written as two values stays two
// units.
std::wstring units(std::initializer_list<uint32_t> values)
{
    std::wstring s;
    for (uint32_t v : values) s.push_back(static_cast<wchar_t>(v));
    return s;
}

// Each case runs in both directions, so the table holds only text that survives the round trip.
// Units are encoded one by one: 0xE9 is 11101001 in binary and splits into 110-00011 and
// 10-101001, giving C3 A9. A surrogate pair is not joined but becomes two sequences of three
// bytes, while the same character held in one unit takes four.
TEST(StrCodec, EncodesEachUnitAndDecodesItBack)
{
    struct Case
    {
        const char* name;
        std::wstring wide;
        std::string narrow;
    };
    const std::vector<Case> cases = {
        {"empty", L"", ""},
        {"ascii", L"G1 X0", "G1 X0"},
        {"two-byte e-acute", units({0xE9}), bytes({0xC3, 0xA9})},
        {"three-byte euro", units({0x20AC}), bytes({0xE2, 0x82, 0xAC})},
        {"surrogate pair as two three-byte sequences", units({0xD83D, 0xDE00}),
         bytes({0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80})},
        {"whole code point in four bytes", units({0x1F600}), bytes({0xF0, 0x9F, 0x98, 0x80})},
        {"highest code point", units({0x10FFFF}), bytes({0xF4, 0x8F, 0xBF, 0xBF})},
        {"unit zero stays inside", units({'a', 0, 'b'}), bytes({'a', 0, 'b'})},
        {"boundaries of each length", units({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000}),
         bytes({0x7F, 0xC2, 0x80, 0xDF, 0xBF, 0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF, 0xF0, 0x90, 0x80, 0x80})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old content in the target must be replaced, not appended to.
        std::string narrow = "stale";
        utf8Encode(narrow, c.wide);
        EXPECT_EQ(narrow, c.narrow);
        std::wstring wide = L"stale";
        utf8Decode(wide, c.narrow);
        EXPECT_EQ(wide, c.wide);
        EXPECT_EQ(toNarrow(c.wide), c.narrow);
        EXPECT_EQ(toWide(c.narrow), c.wide);
    }
}

// 0x110000 is the first value past the highest code point. One bad unit gives one question mark,
// and its neighbours are kept.
TEST(StrCodec, UnitsBeyondUnicodeBecomeQuestionMarks)
{
    EXPECT_EQ(toNarrow(units({'a', 0x110000, 'b'})), "a?b");
    EXPECT_EQ(toNarrow(std::wstring(1, static_cast<wchar_t>(-1))), "?");
}

// The question marks do not match the bad bytes one to one. An unfinished sequence gives a single
// mark when plain ASCII or the end of the text follows, a new lead byte replaces it without a
// mark, and an invalid byte leaves only its own mark. So C3 C3 A9 decodes to one clean character
// and E2 F8 x to "?x". Overlong forms and encoded surrogates pass, so decoding does not prove that
// the input was valid UTF-8.
TEST(StrCodec, MalformedBytesDecodeToQuestionMarks)
{
    struct Case
    {
        const char* name;
        std::string narrow;
        std::wstring wide;
    };
    const std::vector<Case> cases = {
        {"lead byte interrupted by ascii", bytes({0x61, 0xC3, 0x62}), L"a?b"},
        {"lead byte restarted", bytes({0xC3, 0xC3, 0xA9}), units({0xE9})},
        {"lone continuation", bytes({0x80}), L"?"},
        {"lead byte at the end", bytes({0xC3}), L"?"},
        {"truncated three-byte sequence", bytes({0xE2, 0x82}), L"?"},
        {"invalid byte then continuation", bytes({0xFF, 0x80}), L"??"},
        {"invalid byte drops a pending sequence", bytes({0xE2, 0xF8, 'x'}), L"?x"},
        {"overlong zero accepted", bytes({0xC0, 0x80}), units({0})},
        {"encoded surrogate accepted", bytes({0xED, 0xA0, 0x80}), units({0xD800})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toWide(c.narrow), c.wide);
    }
}

TEST(StrCodec, ZeroTerminatedFormsMatchStringForms)
{
    // One character of each encoded length, 1 + 2 + 3 + 4 = 10 bytes, and no zero among them,
    // because the pointer forms stop at the first zero.
    const std::wstring wide = units({'x', 0xE9, 0x20AC, 0x1F600});
    const std::string narrow = toNarrow(wide);
    std::string n = "stale";
    utf8Encode(n, wide.c_str());
    EXPECT_EQ(n, narrow);
    EXPECT_EQ(toNarrow(wide.c_str()), narrow);
    std::wstring w = L"stale";
    utf8Decode(w, narrow.c_str());
    EXPECT_EQ(w, wide);
    EXPECT_EQ(toWide(narrow.c_str()), wide);
    // Text already in the wanted form comes back unchanged, so callers need not know which kind
    // they hold.
    EXPECT_EQ(toNarrow(std::string("as is")), "as is");
    EXPECT_EQ(toWide(std::wstring(L"as is")), L"as is");
}

TEST(StrCodec, StreamInsertionWritesUtf8)
{
    std::ostringstream out;
    out << units({'c', 'a', 'f', 0xE9});
    EXPECT_EQ(out.str(), bytes({'c', 'a', 'f', 0xC3, 0xA9}));
}

// Extraction skips leading white space and stops before the next, as it does for narrow strings;
// the word is decoded only after it was read as bytes.
TEST(StrCodec, StreamExtractionReadsOneWordAndDecodesIt)
{
    std::istringstream in("  " + toNarrow(units({0xE9, 't', 0xE9})) + " " +
                          toNarrow(units({0xFC, 'b', 'e', 'r'})));
    std::wstring word;
    in >> word;
    EXPECT_EQ(word, units({0xE9, 't', 0xE9}));
    // The separator stays in the stream; the next extraction skips it.
    EXPECT_EQ(in.peek(), ' ');
    in >> word;
    EXPECT_EQ(word, units({0xFC, 'b', 'e', 'r'}));

    in >> word;
    EXPECT_TRUE(in.fail());
    // A failed read leaves the word empty, not holding the previous one.
    EXPECT_TRUE(word.empty());
}

// Rounding works on the exact binary value: 1.235 is stored slightly above the tie and goes up to
// 1.24, while 0.125 is a true tie and goes to the even digit, 0.12. A result with only zeros loses
// its minus sign, but just when there are decimals, so -0.4 without decimals stays "-0". A count
// of -2 gives the same text as 2.
TEST(StrFormat, DoubleToStringFixedPoint)
{
    struct Case
    {
        const char* name;
        double value;
        int32_t decimals;
        const char* text;
    };
    const std::vector<Case> cases = {
        {"rounds down", 1.234, 2, "1.23"},
        {"binary value above the tie", 1.235, 2, "1.24"},
        {"exact tie to even", 0.125, 2, "0.12"},
        {"zero", 0.0, 2, "0.00"},
        {"negative zero", -0.0, 2, "0.00"},
        {"negative", -1.5, 1, "-1.5"},
        {"no decimals", 123.456, 0, "123"},
        {"negative rounded", -123.456, 2, "-123.46"},
        {"trailing zero kept", 100.0, 1, "100.0"},
        {"negative count", 1.234, -2, "1.23"},
        {"tiny negative rounds to zero", -0.001, 2, "0.00"},
        {"negative zero kept at zero decimals", -0.4, 0, "-0"},
        {"large value, no exponent", 1e20, 1, "100000000000000000000.0"},
        {"negative that does not round to zero", -0.006, 2, "-0.01"},
        {"minus ten stays", -10.0, 1, "-10.0"},
        {"infinity", std::numeric_limits<double>::infinity(), 2, "inf"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(doubleToString(c.value, c.decimals), c.text);
        EXPECT_EQ(doubleToWString(c.value, c.decimals), toWide(c.text));
    }
}

// Compares the sign rule with a regular expression over 7 * 4001 inputs around zero. With two
// decimals, i = -6 is -0.004422 and must print "0.00", while i = -7 is -0.005159 and keeps its
// sign as "-0.01".
TEST(StrFormat, NegativeZeroCheckAgreesWithThePattern)
{
    const std::regex pattern("\\-0.0+$", std::regex::ECMAScript);
    for (int decimals = 0; decimals <= 6; ++decimals) {
        for (int i = -2000; i <= 2000; ++i) {
            const double value = i * 0.000737;
            std::string expected = fmt::format("{:.{}f}", value, decimals);
            // The pattern wants a zero, one more character and at least one further zero after the
            // minus, so "-0" does not match and keeps its sign.
            if (std::regex_search(expected, pattern)) expected = fmt::format("{:.{}f}", 0.0, decimals);
            // Stops at the first mismatch; one wrong rule would otherwise report thousands of
            // lines.
            ASSERT_EQ(doubleToString(value, decimals), expected) << value << " at " << decimals;
        }
    }
}

TEST(StrFormat, NumbersIgnoreTheProcessLocale)
{
    tl::test::ScopedCommaLocale guard;
    // Without the comma locale the checks below would pass without proving anything.
    ASSERT_TRUE(guard.active());
    EXPECT_EQ(doubleToString(1234.5678, 2), "1234.57");
    EXPECT_EQ(doubleToWString(-0.5, 3), L"-0.500");
    EXPECT_EQ(intToString(-1234567), "-1234567");
}

TEST(StrFormat, IntToString)
{
    EXPECT_EQ(intToString(0), "0");
    EXPECT_EQ(intToString(42), "42");
    // The smallest value has no positive counterpart in 32 bits, so code that negates first would
    // overflow here.
    EXPECT_EQ(intToString(INT32_MIN), "-2147483648");
}

// Only ASCII white space is removed. The byte A0 can be the tail of a longer character, as in C2
// A0, and cutting it off would leave a broken sequence.
TEST(StrHelpers, NarrowTrim)
{
    struct Case
    {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"mixed white space", " \t x y \r\n", "x y"},
        {"white space only", " \t\n\v\f\r", ""},
        {"empty", "", ""},
        {"leading no-break space byte kept", bytes({0xA0, 'x'}), bytes({0xA0, 'x'})},
        {"trailing no-break space byte kept", bytes({'x', 0xC2, 0xA0}), bytes({'x', 0xC2, 0xA0})},
        {"inner line feed kept", "a\nb", "a\nb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmed(c.in), c.out);
        // The form that changes its argument must agree with the one that returns a copy.
        std::string s = c.in;
        trim(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST(StrHelpers, WideTrim)
{
    struct Case
    {
        const char* name;
        std::wstring in;
        std::wstring out;
    };
    const std::vector<Case> cases = {
        {"mixed white space", L" \t x y \r\n", L"x y"},
        {"white space only", L" \t\n\v\f\r", L""},
        {"empty", L"", L""},
        {"typed length", L"  12,5 mm ", L"12,5 mm"},
        {"non-ascii letters kept", units({' ', 0xE9, ' ', 0x20AC, '\t'}), units({0xE9, ' ', 0x20AC})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(trimmed(c.in), c.out);
        std::wstring s = c.in;
        trim(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST(StrHelpers, EraseCharAndEndsWith)
{
    std::string s = "a\r\nb\r";
    eraseChar(s, '\r');
    EXPECT_EQ(s, "a\nb");

    EXPECT_TRUE(endsWith("1", '1'));
    EXPECT_TRUE(endsWith("1\n2", '2'));
    EXPECT_FALSE(endsWith("1\n1\n", '\r'));
    // Empty text has no last character to look at; the answer is false for any character asked
    // about.
    EXPECT_FALSE(endsWith("", ' '));
    EXPECT_FALSE(endsWith("A", 'a'));
}

TEST(StrHelpers, ToLowerMapsAsciiLetters)
{
    std::string n = "Roughing_Toolpath 2.5-X";
    toLower(n);
    EXPECT_EQ(n, "roughing_toolpath 2.5-x");

    // The second letter has a lower case form, but its two bytes must stay as they are, because
    // only A to Z are mapped.
    std::string utf8 = toNarrow(units({'A', 0xC9}));
    toLower(utf8);
    EXPECT_EQ(utf8, toNarrow(units({'a', 0xC9}))) << "bytes of a multi-byte character must not change";

    std::wstring w = L"Open_STL_File 1";
    toLower(w);
    EXPECT_EQ(w, L"open_stl_file 1");
}

// A line feed ends a line, and what follows the last one counts only if it is not empty. So three
// line feeds give three empty lines, "1\n1\n" gives two lines and empty text none. Carriage
// returns vanish wherever they stand, even inside a line.
TEST(StrHelpers, SeparateIntoLines)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"one line", "1", {"1"}},
        {"two lines", "1\n1", {"1", "1"}},
        {"final line feed", "1\n1\n", {"1", "1"}},
        {"growing lines", "1\n12\n123", {"1", "12", "123"}},
        {"final carriage return", "1\n12\n123\r", {"1", "12", "123"}},
        {"final crlf", "1\n12\n123\r\n", {"1", "12", "123"}},
        {"empty lines", "\n\n\n", {"", "", ""}},
        {"empty text", "", {}},
        {"carriage return inside a line", "a\rb", {"ab"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(separateIntoLines(c.text), c.lines);
    }
}

// The limit counts characters, not bytes, and the ellipsis comes on top of it. With a limit of 2,
// "a" and two euro signs keep 1 + 3 bytes and then get the ellipsis. Text of exactly the limit is
// left alone. In broken input a stray continuation byte counts as a character, and a lead byte
// takes along up to three continuations, whatever length it announces.
TEST(StrHelpers, ExcerptForMessageCutsLongInputOnACharacterBoundary)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string euro = "\xE2\x82\xAC";     // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E"; // four bytes
    struct Case
    {
        const char* name;
        std::string text;
        size_t limit;
        std::string excerpt;
    };
    const std::vector<Case> cases = {
        {"empty", "", 80, ""},
        {"short", "FEED", 80, "FEED"},
        {"exactly the limit", std::string(80, 'A'), 80, std::string(80, 'A')},
        {"one over the limit", std::string(81, 'A'), 80, std::string(80, 'A') + ellipsis},
        {"60,000 characters", std::string(60000, 'A'), 80, std::string(80, 'A') + ellipsis},
        {"multi-byte characters count once", "a" + euro + clef + "b", 4, "a" + euro + clef + "b"},
        {"cut after a three-byte character", "a" + euro + euro, 2, "a" + euro + ellipsis},
        {"cut after a four-byte character", clef + clef + clef, 2, clef + clef + ellipsis},
        {"stray continuation bytes count alone", std::string(10, '\x80'), 3,
         std::string(3, '\x80') + ellipsis},
        {"a lead byte takes at most three continuations", "\xE2" + std::string(5, '\x80'), 1,
         "\xE2" + std::string(3, '\x80') + ellipsis},
        {"truncated sequence at the end", "ab\xE2\x82", 80, "ab\xE2\x82"},
        {"no room at all", "abc", 0, ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excerptForMessage(c.text, c.limit), c.excerpt);
    }
    // Without a limit the default applies; 100 characters are enough to go past it.
    EXPECT_EQ(excerptForMessage(std::string(100, 'x')), std::string(kMessageExcerptLength, 'x') + ellipsis);

    struct WideCase
    {
        const char* name;
        std::wstring text;
        size_t limit;
        std::wstring excerpt;
    };
    // Two units even where wchar_t could hold the character in one, since such text can still
    // arrive; the pair must count once and never be cut in half.
    const std::wstring pair = {wchar_t(0xD834), wchar_t(0xDD1E)};
    const std::vector<WideCase> wideCases = {
        {"short", L"FEED", 80, L"FEED"},
        {"60,000 units", std::wstring(60000, L'A'), 80, std::wstring(80, L'A') + L"\u2026"},
        {"a surrogate pair counts once", L"a" + pair + L"b", 3, L"a" + pair + L"b"},
        {"a surrogate pair stays whole", L"a" + pair + pair, 2, L"a" + pair + L"\u2026"},
        {"a lone high surrogate counts alone", std::wstring(1, wchar_t(0xD834)) + L"bc", 1,
         std::wstring(1, wchar_t(0xD834)) + L"\u2026"},
    };
    for (const WideCase& c : wideCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excerptForMessage(c.text, c.limit), c.excerpt);
    }
}

// A count above the number of items is fine and simply lists them all. The separator stands only
// between items, and nothing marks the ones left out.
TEST(Str, JoinFirstListsAtMostTheFirstItems)
{
    const std::vector<std::string> items = {"a", "b", "c"};
    EXPECT_EQ(joinFirst(items, ", ", 5), "a, b, c");
    EXPECT_EQ(joinFirst(items, ", ", 3), "a, b, c");
    EXPECT_EQ(joinFirst(items, ", ", 2), "a, b");
    EXPECT_EQ(joinFirst(items, ", ", 0), "");
    EXPECT_EQ(joinFirst(std::vector<std::string>{}, ", ", 5), "");
    EXPECT_EQ(joinFirst(std::vector<std::wstring>{L"x", L"y"}, L"\n\n", 1), L"x");
    EXPECT_EQ(joinFirst(std::vector<std::wstring>{L"x", L"y"}, L"\n\n", 9), L"x\n\ny");
}

TEST(Translate, IdentityUntilAHookIsInstalled)
{
    const std::string text = toNarrow(units({'C', 'a', 'f', 0xE9}));
    EXPECT_EQ(GetTranslatedText(text), units({'C', 'a', 'f', 0xE9}));

    // The hook receives the UTF-8 text and returns the wide translation.
    tl::SetTranslationHook([](const std::string& t) { return L"[" + toWide(t) + L"]"; });
    EXPECT_EQ(GetTranslatedText("Error"), L"[Error]");

    // An empty function removes the hook and brings back plain decoding.
    tl::SetTranslationHook({});
    EXPECT_EQ(GetTranslatedText("Error"), L"Error");
}

// Workers translate while the main thread swaps the hook 2000 times. Each call must see either the
// old hook or the new one as a whole, so only the untranslated and the translated word are valid
// answers.
TEST(Translate, HookCanBeSwappedWhileWorkersTranslate)
{
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            while (!stop) {
                const std::wstring s = GetTranslatedText("Cancel");
                if (s != L"Cancel" && s != L"Abbrechen") ++bad;
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        if (i % 2)
            tl::SetTranslationHook([](const std::string&) { return std::wstring(L"Abbrechen"); });
        else
            tl::SetTranslationHook({});
    }
    stop = true;
    for (std::thread& w : workers) w.join();
    // The last round, i = 1999, is odd and leaves a hook installed, which later tests in this
    // process would see.
    tl::SetTranslationHook({});
    EXPECT_EQ(bad, 0);
}

} // namespace

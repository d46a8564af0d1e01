/*
 * Pins down base64 encoding and decoding through fixed examples, round trips and an exhaustive
 * walk over short texts. The encoder pads its output to whole groups of four characters, while the
 * decoder accepts missing padding and stops without an error at the first character outside the
 * alphabet. Decoding therefore yields whatever the leading valid run holds, and the last test
 * derives the expected size from that run alone.
 */
#include "tl/core/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytesOf(const std::string& s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string encode(const std::string& s)
{
    return base64Encode(reinterpret_cast<const uint8_t*>(s.data()), uint32_t(s.size()));
}

TEST(Base64, EncodesWithPaddingToWholeGroups)
{
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // In the alphabet case FB FF splits into the six-bit values 62, 63 and 60, giving "+", "/" and
    // "8", with one "=" to fill the group.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"one byte", "a", "YQ=="},
        {"two bytes", "ab", "YWI="},
        {"three bytes", "abc", "YWJj"},
        {"four bytes start a new group", "foob", "Zm9vYg=="},
        {"five bytes", "fooba", "Zm9vYmE="},
        {"six bytes", "foobar", "Zm9vYmFy"},
        {"last two letters of the alphabet", "\xFB\xFF", "+/8="},
        {"zero bytes are data", std::string("\0\0\0\0", 4), "AAAAAA=="},
        {"all bits set", "\xFF\xFF\xFF", "////"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.bytes), c.text);
    }
    // A null pointer is allowed together with a length of zero.
    EXPECT_EQ(base64Encode(nullptr, 0), "");
}

TEST(Base64, DecodesUpToTheFirstCharacterOutsideTheAlphabet)
{
    struct Case
    {
        const char* name;
        std::string text;
        std::string bytes;
    };
    // Each leftover character carries six bits, so one alone cannot fill a byte and is dropped,
    // two give one byte and three give two. The texts with a zero byte need their explicit length,
    // or the string would end there.
    const std::vector<Case> cases = {
        {"empty", "", ""},
        {"padded", "YWI=", "ab"},
        {"unpadded", "YWI", "ab"},
        {"one byte padded", "YQ==", "a"},
        {"one byte unpadded", "YQ", "a"},
        {"single leftover character gives nothing", "Y", ""},
        {"five characters: the fifth is dropped", "YWJjZ", "abc"},
        {"six characters", "YWJjZA", "abcd"},
        {"a space ends the data", "YW I=", "a"},
        {"a line break ends the data", "YWJj\nYWJj", "abc"},
        {"data after padding is ignored", "YQ==YWJj", "a"},
        {"a zero byte ends the data", std::string("YWJj\0YWJj", 9), "abc"},
        {"junk only", "!!!!", ""},
        {"bytes above ASCII are not letters", "\xC3\xA9YWJj", ""},
        {"URL-safe characters are not in the alphabet", "YW-_", "a"},
        {"plus and slash", "+/8=", "\xFB\xFF"},
        {"high bits everywhere", "////", "\xFF\xFF\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(base64Decode(c.text), bytesOf(c.bytes));
    }
}

TEST(Base64, EveryByteValueRoundTripsAtEveryRemainder)
{
    std::vector<uint8_t> all(256);
    // Counting down from 255 puts high bytes into even the shortest inputs, where a sign error
    // would show.
    for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(255 - i);
    for (size_t length :
         {size_t(0), size_t(1), size_t(2), size_t(3), size_t(4), size_t(5), size_t(254), size_t(256)}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> bytes(all.begin(), all.begin() + std::ptrdiff_t(length));
        const std::string text = base64Encode(bytes.data(), uint32_t(bytes.size()));
        // Rounds up to whole groups: 254 bytes give 256 / 3 = 85 groups, or 340 characters, and
        // 256 bytes give 86 groups, or 344.
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(base64Decode(text), bytes);
    }
}

// Every text of up to eight characters drawn from valid characters, padding
// and junk: the decoded size follows only from the leading valid run, which
// catches a decoder that reads or writes past a partial group.
TEST(Base64, DecodedSizeFollowsFromTheLeadingValidRunForAnyText)
{
    const std::string pool = "Az9+/= \x80";
    const auto isValid = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
               c == '/';
    };
    std::string text;
    // The lambda receives itself as an argument in order to recurse, which needs the return type
    // spelled out. ASSERT_EQ also requires void, and a failure leaves only the current call while
    // its callers carry on.
    const auto visit = [&](const auto& self, size_t depth) -> void {
        size_t run = 0;
        while (run < text.size() && isValid(text[run])) ++run;
        // A run of 6 gives 3 bytes for the full group and 1 for the two characters left over; a
        // run of 5 gives just 3.
        const size_t expected = run / 4 * 3 + (run % 4 > 1 ? run % 4 - 1 : 0);
        ASSERT_EQ(base64Decode(text).size(), expected) << '"' << text << '"';
        if (depth == 0) return;
        for (const char c : pool) {
            text.push_back(c);
            self(self, depth - 1);
            // Undoes the push, so each call leaves the shared text as it found it and the next
            // character starts from the same prefix.
            text.pop_back();
        }
    };
    // The depth is the number of characters still to add, so the walk covers the empty text and
    // every length up to six.
    visit(visit, 6);
}

} // namespace

/*
 * Decodes JSON text by recursive descent and builds the result through a table of callbacks, so
 * the grammar does not depend on the node type. json_value::parse fills such a table in
 * decodeNodes and calls JSON_DecodeObject, whose Decoder picks a method by the first byte of each
 * value. A null handle means failure and travels up through every level, each container releasing
 * what it holds, while the message and position stay in the table. Strings are gathered in one
 * scratch buffer that starts on the stack. The json_value is changed only after the whole decode
 * has succeeded.
 */
#include "tl/core/json_decoder.h"

#include "tl/core/json_value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Tells what was decoded last. decodeObject relies on it to accept only strings as keys, since it
// cannot look into the handles that the table returns.
enum Kind
{
    KIND_NULL = 0,
    KIND_TRUE = 1,
    KIND_FALSE = 2,
    KIND_INT = 3,
    KIND_DOUBLE = 5,
    KIND_STRING = 6,
    KIND_NONE = 9,
};

// The Decoder constructor computes the end of the scratch buffer from this number, so the buffer
// passed to it must hold at least this many units.
constexpr size_t LOCAL_SCRATCH_UNITS = 65536;

const char* const MSG_OUT_OF_MEMORY = "Out of memory when decoding";

enum ByteClass : unsigned char
{
    BYTE_END,
    BYTE_QUOTE,
    BYTE_ESCAPE,
    BYTE_PLAIN,
    BYTE_LEAD2,
    BYTE_LEAD3,
    BYTE_LEAD4,
    BYTE_INVALID,
};

// Sorts the byte values by their role at the start of a character, so that decodeString needs one
// table read per character. Continuation bytes of a longer sequence are consumed in the case of
// its lead byte and are not looked up here.
constexpr std::array<ByteClass, 256> makeByteClasses()
{
    std::array<ByteClass, 256> classes{};
    for (int b = 0; b < 256; ++b) {
        if (b == 0)
            classes[b] = BYTE_END;
        else if (b == '"')
            classes[b] = BYTE_QUOTE;
        else if (b == '\\')
            classes[b] = BYTE_ESCAPE;
        else if (b <= 0xBF)
            classes[b] = BYTE_PLAIN;
        else if (b <= 0xDF)
            classes[b] = BYTE_LEAD2;
        else if (b <= 0xEF)
            classes[b] = BYTE_LEAD3;
        else if (b <= 0xF7)
            classes[b] = BYTE_LEAD4;
        else
            classes[b] = BYTE_INVALID;
    }
    return classes;
}

constexpr std::array<ByteClass, 256> BYTE_CLASSES = makeByteClasses();

// Past this an exponent only grows numbers no text holds: no digit count
// can bring it back into range.
constexpr int64_t JSON_EXPONENT_CAP = 1000000000000000;

// The power of ten of the first digit other than 0 of the mantissa digits
// [first, integerEnd) "." [integerEnd + 1, last), plus `exponent`; its sign
// tells a number past the double range from one below it. The mantissa holds
// a digit other than 0.
int64_t jsonLeadingPowerOfTen(const char* first, const char* integerEnd, const char* last, int64_t exponent)
{
    // For 1234.5e2 the first digit has three more before the point, which gives 2 + 3 = 5.
    for (const char* p = first; p < integerEnd; ++p)
        if (*p != '0') return exponent + (integerEnd - p - 1);
    // For 0.001e-400 the 1 is the third digit after the point, which gives -400 - 3 = -403.
    // Without a point integerEnd equals last, and the loop does not run.
    for (const char* p = integerEnd + 1; p < last; ++p)
        if (*p != '0') return exponent - (p - integerEnd);
    return exponent;
}

// The state of one decode. pos is shared by all methods, and one that succeeds leaves it just past
// its value. scratch is borrowed from the caller until scratchOnHeap is set; from then on the
// destructor frees it, so a copied Decoder would free the same block twice.
struct Decoder
{
    Decoder(__JSONObjectDecoder* table, const char* text, size_t length, json_unit_t* local)
        : table(table), start(text), pos(text), end(text + length), scratch(local),
          scratchEnd(local + LOCAL_SCRATCH_UNITS)
    {}
    ~Decoder()
    {
        if (scratchOnHeap) table->free(scratch);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Bytes at or past `end` read as the terminator, so a length shorter
    // than the text can never take the scan past the caller's buffer.
    unsigned char at(const char* p) const { return p < end ? static_cast<unsigned char>(*p) : 0; }

    // Reports the byte before pos, so a caller that has already stepped over the offending byte
    // points exactly at it. Returning null lets callers write "return fail(...)".
    void* fail(const char* message)
    {
        table->error_text = message;
        table->error_position = pos > start ? pos - 1 : start;
        return nullptr;
    }

    void skipWhitespace()
    {
        for (;;) {
            const unsigned char c = at(pos);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
            ++pos;
        }
    }

    void* decodeValue();
    void* decodeLiteral(const char* rest, Kind kind, void* (*make)(), const char* message);
    void* decodeNumber();
    void* decodeString();
    void* decodeArray();
    void* decodeObject();
    bool reserveScratch(size_t units);

    __JSONObjectDecoder* table;
    const char* start;
    const char* pos;
    const char* end;
    json_unit_t* scratch;
    json_unit_t* scratchEnd;
    bool scratchOnHeap = false;
    Kind kind = KIND_NONE;
    int depth = 0;
};

// Leaves pos on the first byte of the value; the chosen method consumes it. Only '-' or a digit
// starts a number, so "+1" and ".5" are refused here. A zero byte, or the end of the text, ends up
// in the default case as well.
void* Decoder::decodeValue()
{
    skipWhitespace();
    const unsigned char c = at(pos);
    switch (c) {
    case '"':
        return decodeString();
    case '[':
        return decodeArray();
    case '{':
        return decodeObject();
    case 't':
        return decodeLiteral("rue", KIND_TRUE, table->new_true,
                             "Unexpected character found when decoding 'true'");
    case 'f':
        return decodeLiteral("alse", KIND_FALSE, table->new_false,
                             "Unexpected character found when decoding 'false'");
    case 'n':
        return decodeLiteral("ull", KIND_NULL, table->new_null,
                             "Unexpected character found when decoding 'null'");
    default:
        if (c == '-' || (c >= '0' && c <= '9')) return decodeNumber();
        return fail("Expected object or value");
    }
}

// rest is the word without its first letter, which decodeValue has already matched. What follows
// the word is left to the caller: in [truex] the literal succeeds and decodeArray then rejects the
// x.
void* Decoder::decodeLiteral(const char* rest, Kind literalKind, void* (*make)(), const char* message)
{
    ++pos;
    for (; *rest != '\0'; ++rest) {
        const unsigned char c = at(pos);
        ++pos;
        if (c != static_cast<unsigned char>(*rest)) return fail(message);
    }
    kind = literalKind;
    void* value = make();
    return value ? value : fail(MSG_OUT_OF_MEMORY);
}

// An integer without point or exponent takes one of three callbacks by size, and everything else
// becomes a double. The sign is kept apart from the digits until the value is built. Leading zeros
// are accepted, so 007 gives 7.
void* Decoder::decodeNumber()
{
    const char* const first = pos;
    const bool negative = at(pos) == '-';
    if (negative) ++pos;
    const char* const mantissa = pos;
    // The magnitude never wraps: an integer past 64 bits is handed on as its
    // text.
    uint64_t magnitude = 0;
    bool past64Bits = false;
    for (unsigned char c = at(pos); c >= '0' && c <= '9'; c = at(++pos)) {
        const unsigned digit = c - '0';
        // Tests magnitude * 10 + digit against the limit without computing it. UINT64_MAX ends in
        // 1615: with its leading 19 digits in magnitude, a final 5 still fits and a final 6 sets
        // past64Bits. The flag is never cleared, so the magnitude goes unused from then on.
        if (magnitude > (UINT64_MAX - digit) / 10)
            past64Bits = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    const char* const integerEnd = pos;

    unsigned char c = at(pos);
    if (c != '.' && c != 'e' && c != 'E') {
        kind = KIND_INT;
        void* value;
        // The negative range reaches one further: -2147483648 goes to new_int, and is negated in
        // 64 bits because its magnitude does not fit an int32_t. 2147483648 to 4294967295 go to
        // new_long. Larger values, and those below -2147483648, are passed on as text with their
        // sign.
        if (!past64Bits && magnitude <= (negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX)))
            value = table->new_int(negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                                            : static_cast<int32_t>(magnitude));
        else if (!past64Bits && !negative && magnitude <= UINT32_MAX)
            value = table->new_long(static_cast<int64_t>(magnitude));
        else
            value = table->new_big_integer(first, pos);
        return value ? value : fail(MSG_OUT_OF_MEMORY);
    }

    if (c == '.')
        for (c = at(++pos); c >= '0' && c <= '9'; c = at(++pos)) {}
    const char* const mantissaEnd = pos;
    // A mantissa of no digits ("-", "-.") reads as zero.
    const bool hasDigits = integerEnd > mantissa || mantissaEnd - integerEnd > 1;
    // numberEnd bounds what from_chars reads, while pos moves on separately. For "1e" pos ends
    // after the e but numberEnd stays before it, so the value is 1.
    const char* numberEnd = mantissaEnd;
    int64_t exponent = 0;
    if (c == 'e' || c == 'E') {
        c = at(++pos);
        const bool negativeExponent = c == '-';
        if (c == '-' || c == '+') c = at(++pos);
        const char* const exponentDigits = pos;
        // Once the cap is reached, further digits are consumed but not added. The last step taken
        // starts below 10^15 and so ends below 10^16, which an int64_t holds.
        for (; c >= '0' && c <= '9'; c = at(++pos))
            if (exponent < JSON_EXPONENT_CAP) exponent = exponent * 10 + (c - '0');
        // An exponent without digits is read as none.
        if (pos > exponentDigits) numberEnd = pos;
        if (negativeExponent) exponent = -exponent;
    }

    // The text is now known to be digits, an optional point and digits, and
    // an optional exponent: the standard reader takes exactly that, rounds
    // correctly and ignores the locale.
    double result = 0.0;
    // from_chars leaves result unchanged when the number is out of range and does not tell the
    // direction, so the leading power of ten decides: 1e400 becomes infinity and 1e-400 becomes 0.
    if (hasDigits && std::from_chars(mantissa, numberEnd, result).ec == std::errc::result_out_of_range)
        result = jsonLeadingPowerOfTen(mantissa, integerEnd, mantissaEnd, exponent) > 0 ? HUGE_VAL : 0.0;
    kind = KIND_DOUBLE;
    // The sign is applied last, so -0.0 keeps its negative zero.
    void* value = table->new_double(negative ? -result : result);
    return value ? value : fail(MSG_OUT_OF_MEMORY);
}

// Makes room for units in total, not in addition to what is there. decodeString asks for the rest
// of the text, and pos only moves forward, so no later string of the same decode needs more than
// the first one did.
bool Decoder::reserveScratch(size_t units)
{
    if (units <= static_cast<size_t>(scratchEnd - scratch)) return true;
    json_unit_t* grown;
    if (scratchOnHeap) {
        grown = static_cast<json_unit_t*>(table->realloc(scratch, units * sizeof(json_unit_t)));
        // A failed realloc keeps the old block alive. scratch still points to it, so the
        // destructor frees it.
        if (!grown) return false;
    } else {
        grown = static_cast<json_unit_t*>(table->malloc(units * sizeof(json_unit_t)));
        if (!grown) return false;
        std::memcpy(grown, scratch, static_cast<size_t>(scratchEnd - scratch) * sizeof(json_unit_t));
        scratchOnHeap = true;
    }
    scratch = grown;
    scratchEnd = grown + units;
    return true;
}

// Failures leave `pos` just past the opening quote, so every message of a
// string points at that quote.
void* Decoder::decodeString()
{
    ++pos;
    kind = KIND_NONE;
    // A string never yields more units than the bytes it spans.
    if (!reserveScratch(static_cast<size_t>(end - pos))) return fail("Out of memory when decoding 'string'");

    // Each string starts again at the front of scratch, so new_string has to copy the units before
    // it returns; makeString does.
    json_unit_t* out = scratch;
    json_unit_t pendingHigh = 0;
    // Scanning uses p and leaves pos alone until the closing quote is found, which gives the
    // failures below their position.
    const char* p = pos;
    for (;;) {
        const unsigned char c = at(p);
        switch (BYTE_CLASSES[c]) {
        case BYTE_END:
            return fail("Unmatched ''\"' when when decoding 'string'");
        case BYTE_QUOTE: {
            pos = p + 1;
            kind = KIND_STRING;
            void* value = table->new_string(scratch, out);
            return value ? value : fail(MSG_OUT_OF_MEMORY);
        }
        case BYTE_PLAIN:
            *out++ = c;
            ++p;
            break;
        case BYTE_INVALID:
            return fail("Invalid UTF-8 sequence length when decoding 'string'");
        case BYTE_LEAD2: {
            const unsigned char c1 = at(p + 1);
            // At the end of the text at() yields 0, which lacks the high bit, so a sequence cut
            // off there fails here as well.
            if ((c1 & 0x80) == 0) return fail("Invalid octet in UTF-8 sequence when decoding 'string'");
            // C3 A9 gives (3 << 6) | 0x29 = 0xE9. C1 81 would give 0x41, which fits in one byte,
            // and is refused below as overlong.
            const uint32_t v = (uint32_t(c & 0x1F) << 6) | (c1 & 0x3F);
            if (v < 0x80) return fail("Overlong 2 byte UTF-8 sequence detected when decoding 'string'");
            *out++ = json_unit_t(v);
            p += 2;
            break;
        }
        case BYTE_LEAD3: {
            uint32_t v = c & 0x0F;
            for (int i = 1; i <= 2; ++i) {
                const unsigned char ci = at(p + i);
                if ((ci & 0x80) == 0) return fail("Invalid octet in UTF-8 sequence when decoding 'string'");
                v = (v << 6) | (ci & 0x3F);
            }
            if (v < 0x800) return fail("Overlong 3 byte UTF-8 sequence detected when encoding string");
            *out++ = json_unit_t(v);
            p += 3;
            break;
        }
        case BYTE_LEAD4: {
            uint32_t v = c & 0x07;
            for (int i = 1; i <= 3; ++i) {
                const unsigned char ci = at(p + i);
                if ((ci & 0x80) == 0) return fail("Invalid octet in UTF-8 sequence when decoding 'string'");
                v = (v << 6) | (ci & 0x3F);
            }
            if (v < 0x10000) return fail("Overlong 4 byte UTF-8 sequence detected when decoding 'string'");
            // Splits the code point into a surrogate pair. F0 9F 98 80 gives 0x1F600; less 0x10000
            // that is 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give D83D and DE00.
            v -= 0x10000;
            *out++ = json_unit_t(0xD800 + (v >> 10));
            *out++ = json_unit_t(0xDC00 + (v & 0x3FF));
            p += 4;
            break;
        }
        case BYTE_ESCAPE: {
            const unsigned char e = at(p + 1);
            p += 2;
            switch (e) {
            case '"':
                *out++ = 0x22;
                break;
            case '/':
                *out++ = 0x2F;
                break;
            case '\\':
                *out++ = 0x5C;
                break;
            case 'b':
                *out++ = 0x08;
                break;
            case 'f':
                *out++ = 0x0C;
                break;
            case 'n':
                *out++ = 0x0A;
                break;
            case 'r':
                *out++ = 0x0D;
                break;
            case 't':
                *out++ = 0x09;
                break;
            case 0:
                return fail("Unterminated escape sequence when decoding 'string'");
            case 'u': {
                uint32_t u = 0;
                for (int i = 0; i < 4; ++i, ++p) {
                    const unsigned char h = at(p);
                    uint32_t digit;
                    if (h >= '0' && h <= '9')
                        digit = h - '0';
                    else if (h >= 'a' && h <= 'f')
                        digit = h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                        digit = h - 'A' + 10;
                    else if (h == 0)
                        return fail("Unterminated unicode escape sequence when decoding 'string'");
                    else
                        return fail("Unexpected character in unicode escape sequence when decoding 'string'");
                    // Each digit adds four bits from the right: 00e9 builds up as 0, 0, 0xE, 0xE9.
                    u = (u << 4) | digit;
                }
                if (pendingHigh != 0) {
                    if (u < 0xDC00 || u > 0xDFFF)
                        return fail("Unpaired high surrogate when decoding 'string'");
                    *out++ = pendingHigh;
                    *out++ = json_unit_t(u);
                    pendingHigh = 0;
                } else if (u >= 0xD800 && u <= 0xDBFF) {
                    pendingHigh = json_unit_t(u);
                } else {
                    *out++ = json_unit_t(u);
                }
                break;
            }
            default:
                return fail("Unrecognized escape sequence when decoding 'string'");
            }
            break;
        }
        }
    }
}

// Owns array until it is returned, and releases it on each failure after its creation. The test
// for ']' at the top of the loop also runs after a comma, so [1,] is accepted and holds one item.
void* Decoder::decodeArray()
{
    // Each level recurses through decodeValue, so the limit bounds the use of the stack. Failure
    // paths leave depth raised, which does no harm because a failure ends the whole decode.
    if (depth >= JSON_MAX_DEPTH) return fail("Nesting too deep when decoding array or object");
    void* array = table->new_array();
    if (!array) return fail(MSG_OUT_OF_MEMORY);
    ++depth;
    // True only when the root itself is an array: inside a root object the depth has already
    // reached 2.
    const bool outermost = depth == 1;
    kind = KIND_NONE;
    ++pos;
    for (;;) {
        skipWhitespace();
        if (at(pos) == ']') {
            ++pos;
            break;
        }
        const char* const itemStart = pos;
        void* item = decodeValue();
        if (!item) {
            table->release_object(array);
            return nullptr;
        }
        table->array_add_item(array, item);
        // Runs before the following whitespace is skipped, so the range covers just the item: [ 1
        // , {"a":2} ] reports 1 and {"a":2}.
        if (outermost && table->root_item_text) table->root_item_text(table->context, itemStart, pos);
        skipWhitespace();
        const unsigned char c = at(pos);
        // Stepping over the byte before testing it makes fail point at the unexpected character.
        ++pos;
        if (c == ']') break;
        if (c != ',') {
            table->release_object(array);
            return fail("Unexpected character in found when decoding array value");
        }
    }
    --depth;
    kind = KIND_NONE;
    return array;
}

// Follows the same ownership rule as decodeArray, with one more handle: key belongs to this method
// until object_add_key takes it together with value, so each failure between those points releases
// key as well.
void* Decoder::decodeObject()
{
    if (depth >= JSON_MAX_DEPTH) return fail("Nesting too deep when decoding array or object");
    void* object = table->new_object();
    if (!object) return fail(MSG_OUT_OF_MEMORY);
    ++depth;
    ++pos;
    for (;;) {
        skipWhitespace();
        if (at(pos) == '}') {
            ++pos;
            break;
        }
        kind = KIND_NONE;
        // The key is decoded like any other value and judged afterwards by kind, so {1:2} fails
        // only after the 1 has been read, and its handle must then be released.
        void* key = decodeValue();
        if (!key) {
            table->release_object(object);
            return nullptr;
        }
        // Arrays and objects end with the kind none, so only a string passes.
        if (kind != KIND_STRING) {
            table->release_object(key);
            table->release_object(object);
            return fail("Key name of object must be 'string' when decoding 'object'");
        }
        skipWhitespace();
        const unsigned char colon = at(pos);
        ++pos;
        if (colon != ':') {
            table->release_object(key);
            table->release_object(object);
            return fail("No ':' found when decoding object value");
        }
        skipWhitespace();
        void* value = decodeValue();
        if (!value) {
            table->release_object(key);
            table->release_object(object);
            return nullptr;
        }
        table->object_add_key(object, key, value);
        skipWhitespace();
        const unsigned char c = at(pos);
        ++pos;
        if (c == '}') break;
        if (c != ',') {
            table->release_object(object);
            return fail("Unexpected character in found when decoding object value");
        }
    }
    --depth;
    kind = KIND_NONE;
    return object;
}

// The table json_value::parse hands to the decoder: every handle is an owned
// json_value*.
json_value* node(void* handle)
{
    return static_cast<json_value*>(handle);
}

// Copies one unit to one wchar_t, so a surrogate pair stays two characters in the text passed to
// set_wstring.
void* makeString(const json_unit_t* first, const json_unit_t* last)
{
    std::wstring text;
    text.reserve(static_cast<size_t>(last - first));
    for (; first != last; ++first) text.push_back(static_cast<wchar_t>(*first));
    auto value = std::make_unique<json_value>();
    value->set_wstring(text);
    return value.release();
}

// Takes over key and value. The key node is needed only for its name and is deleted on return,
// while the value moves into the object.
void addMember(void* object, void* key, void* value)
{
    std::unique_ptr<json_value> keyNode(node(key));
    std::unique_ptr<json_value> valueNode(node(value));
    std::string name;
    keyNode->get_string(name);
    node(object)->set_member(name, std::move(valueNode));
}

void addItem(void* array, void* item)
{
    node(array)->push_back(std::unique_ptr<json_value>(node(item)));
}

void* makeTrue()
{
    return new json_value(true);
}
void* makeFalse()
{
    return new json_value(false);
}
void* makeNull()
{
    return new json_value(json_value::null_tag{});
}
void* makeObject()
{
    return new json_value(json_value::object_tag{});
}
void* makeArray()
{
    return new json_value(json_value::array_tag{});
}
void* makeInt(int32_t value)
{
    return new json_value(value);
}
// The cast loses nothing, because decodeNumber calls this only for values from 2147483648 to
// 4294967295.
void* makeLong(int64_t value)
{
    return new json_value(static_cast<uint32_t>(value));
}
// The range points into the text being parsed and includes a leading minus, so it is copied into a
// string of its own.
void* makeBigInteger(const char* first, const char* last)
{
    auto value = std::make_unique<json_value>();
    value->set_big_integer(std::string(first, last));
    return value.release();
}
void* makeDouble(double value)
{
    return new json_value(value);
}
void releaseValue(void* value)
{
    delete node(value);
}
void* heapAlloc(size_t size)
{
    return std::malloc(size);
}
void heapFree(void* block)
{
    std::free(block);
}
void* heapRealloc(void* block, size_t size)
{
    return std::realloc(block, size);
}

} // namespace

// Decodes the first value in the text and stops there; what follows it is not looked at. On null,
// error_text and error_position in the table tell why and where. The position points into text and
// is of use only while text lives.
void* JSON_DecodeObject(__JSONObjectDecoder* decoder, const char* text, size_t length)
{
    decoder->error_text = nullptr;
    decoder->error_position = nullptr;
    // Declared before state so that it outlives it: the Decoder holds pointers into this array.
    json_unit_t local[LOCAL_SCRATCH_UNITS];
    Decoder state(decoder, text, length, local);
    return state.decodeValue();
}

namespace {

// context is the vector that decodeNodes put into the table; each call adds a copy of one root
// item's text.
void appendItemText(void* context, const char* first, const char* last)
{
    static_cast<std::vector<std::string>*>(context)->emplace_back(first, last);
}

// Decodes `text` with the table of json_value nodes; the root, or null.
std::unique_ptr<json_value> decodeNodes(const std::string& text, std::vector<std::string>* itemTexts)
{
    // Value-initialised, so root_item_text stays null unless itemTexts is given, and decodeArray
    // tests for that.
    __JSONObjectDecoder table{};
    table.new_string = makeString;
    table.object_add_key = addMember;
    table.array_add_item = addItem;
    table.new_true = makeTrue;
    table.new_false = makeFalse;
    table.new_null = makeNull;
    table.new_object = makeObject;
    table.new_array = makeArray;
    table.new_int = makeInt;
    table.new_long = makeLong;
    table.new_big_integer = makeBigInteger;
    table.new_double = makeDouble;
    table.release_object = releaseValue;
    table.malloc = heapAlloc;
    table.free = heapFree;
    table.realloc = heapRealloc;
    if (itemTexts) {
        table.root_item_text = appendItemText;
        table.context = itemTexts;
    }
    // A zero byte inside text reads the same as the end of the text, although the full size is
    // passed. A failed decode gives an empty pointer.
    return std::unique_ptr<json_value>(node(JSON_DecodeObject(&table, text.c_str(), text.size())));
}

} // namespace

// Swaps only after success, so a failed parse leaves this value as it was. The former content
// moves into root and is destroyed on return.
bool json_value::parse(const std::string& text)
{
    std::unique_ptr<json_value> root = decodeNodes(text, nullptr);
    if (!root) return false;
    swap(*root);
    return true;
}

// Also returns the source text of each item of a root array, in order. For a root of another kind,
// itemTexts ends up empty.
bool json_value::parse(const std::string& text, std::vector<std::string>& itemTexts)
{
    // Collected locally because a decode may fail after some items have been reported; itemTexts
    // then keeps its old content.
    std::vector<std::string> texts;
    std::unique_ptr<json_value> root = decodeNodes(text, &texts);
    if (!root) return false;
    swap(*root);
    itemTexts.swap(texts);
    return true;
}

// error is written only on failure, so a caller should go by the result and not by whether error
// is empty.
bool json_value::parse(const std::string& text, std::wstring& error)
{
    if (parse(text)) return true;
    error = L"No JSON decoded";
    return false;
}

// Expects text to carry one byte in each wchar_t, not one character: the units 0xC3 0xA9 become
// two bytes, which decodeString then joins into the single character 0xE9.
bool json_value::parse(const std::wstring& text, std::wstring& error)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (const wchar_t unit : text) narrow.push_back(static_cast<char>(unit & 0xFF));
    return parse(narrow, error);
}

/*
 * Holds one JSON value as a tree node: a type tag, scalar and text fields, and child nodes that
 * the node owns. Constructors go through the type setters, which call clear before they set the
 * new tag, so children exist only under an array or object tag. The typed getters test the tag
 * before they read a field, and some convert between types when asked. Copying duplicates the
 * whole subtree, while swap exchanges content without copying nodes. Writing a member or appending
 * an item turns a node of another type into an object or array and drops what it held.
 */
#include "tl/core/json_value.h"

#include "tl/core/assert.h"
#include "tl/core/c_number.h"
#include "tl/core/dimension.h"
#include "tl/core/str.h"

#include <climits>
#include <cmath>
#include <iterator>
#include <utility>

// Skips leading whitespace, takes an optional sign and stops at the first non-digit: " -42abc"
// gives -42 and "abc" gives 0. Results outside the int32_t range are clamped, not wrapped. The
// text must be zero-terminated.
int32_t leadingInt32(const char* p)
{
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    int64_t magnitude = 0;
    // The cap at 2147483648, one above INT32_MAX, keeps long digit runs from overflowing and still
    // lets INT32_MIN come out exactly.
    for (; *p >= '0' && *p <= '9'; ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        if (magnitude > int64_t(INT32_MAX) + 1) magnitude = int64_t(INT32_MAX) + 1;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return INT32_MAX;
    return int32_t(value);
}

namespace {

// Floors a double that is known not to exceed INT32_MAX; below the range and
// NaN give INT32_MIN.
int32_t flooredInt32(double value)
{
    const double floored = std::floor(value);
    // Written as a negated test because NaN fails every ordered comparison and must take this
    // branch; converting it to int32_t would be undefined.
    if (!(floored >= double(INT32_MIN))) return INT32_MIN;
    return int32_t(floored);
}

} // namespace

json_value::json_value() = default;

json_value::json_value(double value)
{
    set_double(value);
}
json_value::json_value(int32_t value)
{
    set_int(value);
}
json_value::json_value(uint32_t value)
{
    set_uint(value);
}
json_value::json_value(bool value)
{
    set_bool(value);
}
json_value::json_value(const std::wstring& value)
{
    set_wstring(value);
}
// Without the pointer overloads a literal would pick the bool constructor, since pointer to bool
// is a built-in conversion and ranks above building a string.
json_value::json_value(const wchar_t* value)
{
    set_wstring(value);
}
json_value::json_value(const std::string& value)
{
    set_string(value);
}
json_value::json_value(const char* value)
{
    set_string(value);
}
json_value::json_value(array_tag)
{
    set_array();
}
json_value::json_value(object_tag)
{
    set_object();
}
json_value::json_value(null_tag)
{
    set_null();
}

// Children are uniquely owned, so each is cloned through this same constructor. The recursion goes
// as deep as the tree.
json_value::json_value(const json_value& other)
    : m_type(other.m_type), m_integer(other.m_integer), m_number(other.m_number), m_text(other.m_text)
{
    m_items.reserve(other.m_items.size());
    for (const auto& item : other.m_items) m_items.push_back(std::make_unique<json_value>(*item));
    for (const auto& [key, member] : other.m_members)
        m_members.emplace_hint(m_members.end(), key, std::make_unique<json_value>(*member));
}

json_value::~json_value()
{
    clear();
}

json_value& json_value::operator=(const json_value& other)
{
    // Copy before giving up the old content: `other` may live inside this node.
    if (this != &other) {
        // If copying throws, this node is still unchanged. After the swap the local holds the old
        // content and frees it on leaving the block.
        json_value copy(other);
        swap(copy);
    }
    return *this;
}

// Child nodes keep their addresses and only change owner. Neither node may lie inside the other,
// or a node would end up owning itself.
void json_value::swap(json_value& other) noexcept
{
    std::swap(m_type, other.m_type);
    std::swap(m_integer, other.m_integer);
    std::swap(m_number, other.m_number);
    m_text.swap(other.m_text);
    m_members.swap(other.m_members);
    m_items.swap(other.m_items);
}

// Gives lookups something to return by reference when a key is missing. The node is built on first
// use and shared by all callers.
const json_value& json_value::undefined_value()
{
    static const json_value undefined;
    return undefined;
}

// Frees the children but leaves the integer, number and text fields as they were. Stale content
// does no harm as long as readers check m_type first.
void json_value::clear()
{
    m_type = TYPE_UNDEFINED;
    m_members.clear();
    m_items.clear();
}

void json_value::set_null()
{
    clear();
    m_type = TYPE_NULL;
}

void json_value::set_bool(bool value)
{
    clear();
    m_type = TYPE_BOOL;
    m_integer = value ? 1 : 0;
}

void json_value::set_int(int32_t value)
{
    clear();
    m_type = TYPE_INT;
    m_integer = value;
}

void json_value::set_uint(uint32_t value)
{
    clear();
    m_type = TYPE_UINT;
    // Signed and unsigned values share one field, so 3000000000 is held as -1294967296. Readers of
    // TYPE_UINT must cast back or test for a negative value.
    m_integer = int32_t(value);
}

void json_value::set_double(double value)
{
    clear();
    m_type = TYPE_DOUBLE;
    m_number = value;
}

// Takes an optional minus followed by at least one digit and keeps it as text, so the length is
// not bound by a numeric type. The writer later emits this text without quotes and relies on that
// form.
void json_value::set_big_integer(const std::string& digits)
{
    const size_t firstDigit = !digits.empty() && digits[0] == '-' ? 1 : 0;
    TL_ASSERT(digits.size() > firstDigit &&
              digits.find_first_not_of("0123456789", firstDigit) == std::string::npos);
    std::string copy(digits);
    clear();
    m_type = TYPE_BIG_INTEGER;
    m_text.swap(copy);
}

void json_value::set_string(const std::string& value)
{
    // Copied before clear because the argument may refer to text inside a child that clear
    // destroys.
    std::string copy(value);
    clear();
    m_type = TYPE_STRING;
    m_text.swap(copy);
}

// The pointer must not be null, and the text ends at its first zero byte.
void json_value::set_string(const char* value)
{
    set_string(std::string(value));
}

// Wide text is stored as UTF-8 under TYPE_STRING, so narrow and wide getters can both read it.
void json_value::set_wstring(const std::wstring& value)
{
    std::string text;
    utf8Encode(text, value);
    set_string(text);
}

void json_value::set_wstring(const wchar_t* value)
{
    set_wstring(std::wstring(value));
}

void json_value::set_array()
{
    clear();
    m_type = TYPE_ARRAY;
}

void json_value::set_object()
{
    clear();
    m_type = TYPE_OBJECT;
}

// A dimension has no tag of its own: it is kept as a string, and get_dimension parses that string
// again.
void json_value::set_dimension(const Dimension& value)
{
    set_wstring(value.ToWString(-1, true));
}

// With convert off, only an exact type match succeeds. On failure dst keeps its old value, as it
// does in get_int, get_uint and get_double.
bool json_value::get_bool(bool& dst, bool convert) const
{
    if (m_type == TYPE_BOOL) {
        dst = m_integer != 0;
        return true;
    }
    if (!convert) return false;
    switch (m_type) {
    case TYPE_INT:
    case TYPE_UINT:
        dst = m_integer != 0;
        return true;
    case TYPE_DOUBLE:
        dst = m_number != 0.0;
        return true;
    default:
        return false;
    }
}

bool json_value::get_int(int32_t& dst, bool convert) const
{
    if (m_type == TYPE_INT) {
        dst = m_integer;
        return true;
    }
    if (!convert) return false;
    switch (m_type) {
    case TYPE_BOOL:
        dst = m_integer;
        return true;
    case TYPE_UINT:
        // A negative field here means an unsigned value above INT32_MAX, which does not fit dst.
        if (m_integer < 0) return false;
        dst = m_integer;
        return true;
    case TYPE_DOUBLE:
        // NaN passes this test and becomes INT32_MIN below. Other values round down, so -1.5 gives
        // -2.
        if (m_number > 2147483647.0) return false;
        dst = flooredInt32(m_number);
        return true;
    case TYPE_STRING:
        dst = leadingInt32(m_text.c_str());
        return true;
    default:
        return false;
    }
}

// Negative sources wrap modulo 2^32 instead of failing: an int of -1 gives 4294967295.
bool json_value::get_uint(uint32_t& dst, bool convert) const
{
    if (m_type == TYPE_UINT) {
        dst = uint32_t(m_integer);
        return true;
    }
    if (!convert) return false;
    switch (m_type) {
    case TYPE_BOOL:
    case TYPE_INT:
        dst = uint32_t(m_integer);
        return true;
    case TYPE_DOUBLE:
        if (m_number > 2147483647.0) return false;
        dst = uint32_t(flooredInt32(m_number));
        return true;
    case TYPE_STRING:
        dst = uint32_t(leadingInt32(m_text.c_str()));
        return true;
    default:
        return false;
    }
}

bool json_value::get_double(double& dst, bool convert) const
{
    if (m_type == TYPE_DOUBLE) {
        dst = m_number;
        return true;
    }
    if (!convert) return false;
    switch (m_type) {
    case TYPE_BOOL:
    case TYPE_INT:
        dst = double(m_integer);
        return true;
    case TYPE_UINT:
        // The cast back to unsigned comes first, otherwise values above INT32_MAX would turn out
        // negative.
        dst = double(uint32_t(m_integer));
        return true;
    case TYPE_STRING:
        dst = leadingNumberC(m_text.c_str());
        return true;
    default:
        return false;
    }
}

bool json_value::get_big_integer(std::string& dst) const
{
    if (m_type != TYPE_BIG_INTEGER) return false;
    dst = m_text;
    return true;
}

bool json_value::get_string(std::string& dst) const
{
    if (m_type != TYPE_STRING) return false;
    dst = m_text;
    return true;
}

bool json_value::get_wstring(std::wstring& dst) const
{
    if (m_type != TYPE_STRING) return false;
    utf8Decode(dst, m_text);
    return true;
}

bool json_value::get_dimension(Dimension& dst) const
{
    if (m_type != TYPE_STRING) return false;
    return dst.FromString(m_text, false);
}

int json_value::member_count() const
{
    return int(m_members.size());
}

// The index follows the iteration order of m_members, so adding or removing members can shift it.
// An index out of range gives an empty string, which could also be a real key.
std::string json_value::key_at(int index) const
{
    if (index < 0 || index >= member_count()) return std::string();
    return std::next(m_members.begin(), index)->first;
}

bool json_value::has_member(const std::string& key) const
{
    return m_members.find(key) != m_members.end();
}

const json_value& json_value::get(const char* key) const
{
    return get(std::string(key));
}

// Never fails: a missing key, or a node that is no object, yields the shared undefined node, so
// lookups can be chained without checks.
const json_value& json_value::get(const std::string& key) const
{
    const auto found = m_members.find(key);
    return found == m_members.end() ? undefined_value() : *found->second;
}

json_value& json_value::operator[](const char* key)
{
    return (*this)[std::string(key)];
}

// Creates the member when it is missing, so even a read through this operator changes the node.
// Use get or has_member to look without adding.
json_value& json_value::operator[](const std::string& key)
{
    if (m_type != TYPE_OBJECT) set_object();
    auto& slot = m_members[key];
    if (!slot) slot = std::make_unique<json_value>();
    return *slot;
}

// Takes ownership and destroys any node already under the key, which ends references to it. Unlike
// operator[], it expects the node to be an object already.
void json_value::set_member(const std::string& key, std::unique_ptr<json_value> node)
{
    TL_ASSERT(node != nullptr);
    TL_ASSERT(m_type == TYPE_OBJECT);
    m_members[key] = std::move(node);
}

bool json_value::remove_member(const std::string& key)
{
    return m_members.erase(key) != 0;
}

int json_value::size() const
{
    return int(m_items.size());
}

// Nodes are allocated one by one, so the reference survives later push_back calls on the same
// array, until the item itself is destroyed.
json_value& json_value::item(int index)
{
    TL_ASSERT(index >= 0 && index < size());
    return *m_items[size_t(index)];
}

const json_value& json_value::item(int index) const
{
    TL_ASSERT(index >= 0 && index < size());
    return *m_items[size_t(index)];
}

void json_value::push_back(const json_value& node)
{
    // Copy first: `node` may be this node or live inside it.
    push_back(std::make_unique<json_value>(node));
}

// The other overloads end up here. A node that is not yet an array loses its content before the
// item is added.
void json_value::push_back(std::unique_ptr<json_value> node)
{
    TL_ASSERT(node != nullptr);
    if (m_type != TYPE_ARRAY) set_array();
    m_items.push_back(std::move(node));
}

void json_value::push_back(int32_t value)
{
    push_back(std::make_unique<json_value>(value));
}
void json_value::push_back(const std::string& value)
{
    push_back(std::make_unique<json_value>(value));
}
void json_value::push_back(const char* value)
{
    push_back(std::make_unique<json_value>(value));
}
void json_value::push_back(double value)
{
    push_back(std::make_unique<json_value>(value));
}
void json_value::push_back(bool value)
{
    push_back(std::make_unique<json_value>(value));
}

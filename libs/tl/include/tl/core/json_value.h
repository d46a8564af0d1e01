#pragma once
/// The in-memory JSON document. Every node of a document is a json_value
/// that owns its members and items, so a document is a tree held by its root.
///
/// Thread rules: a document has no lock. One thread at a time may modify it;
/// several threads may read a document nobody modifies, using only the const
/// operations (get, the getters, key_at, member_count, size, const item,
/// write, write_compact).

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Dimension;
struct Point;
struct Pointf;
struct Point2d;
class CFace2;
class CPolyline;
class CPolylinef;
class CPolyline2d;
namespace tl {
class Bounds;
}

class json_value
{
public:
    /// Tag types for the constructors of an empty array, an empty object and null.
    struct array_tag
    {};
    struct object_tag
    {};
    struct null_tag
    {};

    /// An undefined node.
    json_value();
    explicit json_value(double value);
    explicit json_value(int32_t value);
    explicit json_value(uint32_t value);
    explicit json_value(bool value);
    /// Stored as its UTF-8 form.
    explicit json_value(const std::wstring& value);
    explicit json_value(const wchar_t* value);
    /// Stored byte for byte.
    explicit json_value(const std::string& value);
    explicit json_value(const char* value);
    explicit json_value(array_tag);
    explicit json_value(object_tag);
    explicit json_value(null_tag);
    /// Geometry nodes: a point becomes {"x", "y", "z"} (a `Pointf` widened to
    /// double, a `Point2d` without "z"), a float polyline an array of such
    /// point objects, a box {"min", "max"} of its corners ((0, 0, 0) twice
    /// for an empty box).
    explicit json_value(const Point& p);
    explicit json_value(const Pointf& p);
    explicit json_value(const Point2d& p);
    explicit json_value(const CPolylinef& points);
    explicit json_value(const tl::Bounds& box);
    /// An array of four point objects: the three vertices, each multiplied by
    /// `scale` in float (e.g. 25.4 for inch to mm), then the normal unscaled.
    json_value(const CFace2& face, double scale);
    /// Deep copy.
    json_value(const json_value& other);
    ~json_value();

    /// Deep copy; the previous content is destroyed. Assigning a node to
    /// itself, or from one of its own descendants, is safe.
    json_value& operator=(const json_value& other);
    /// Exchanges the whole content with `other`; nothing is copied.
    void swap(json_value& other) noexcept;

    /// The shared undefined node that get() returns for absent keys. Created
    /// on first use (thread-safe), never modified.
    static const json_value& undefined_value();

    bool is_null() const { return m_type == TYPE_NULL; }
    bool is_bool() const { return m_type == TYPE_BOOL; }
    bool is_int() const { return m_type == TYPE_INT; }
    bool is_uint() const { return m_type == TYPE_UINT; }
    bool is_double() const { return m_type == TYPE_DOUBLE; }
    bool is_string() const { return m_type == TYPE_STRING; }
    bool is_array() const { return m_type == TYPE_ARRAY; }
    bool is_object() const { return m_type == TYPE_OBJECT; }
    /// An integer of a decoded text that neither 32-bit form holds (below
    /// -2147483648 or above 4294967295). No getter reads it, as none reads
    /// a missing value, so no caller takes a wrapped or cut number for it;
    /// it is written back as the text it was read from.
    bool is_big_integer() const { return m_type == TYPE_BIG_INTEGER; }
    /// False only for an undefined node.
    bool is_valid() const { return m_type != TYPE_UNDEFINED; }

    /// Destroys every member and item; the node becomes undefined.
    void clear();

    // Setters: each clears the node first.
    void set_null();
    void set_bool(bool value);
    void set_int(int32_t value);
    /// Stores the bit pattern in the signed integer field, tagged unsigned.
    void set_uint(uint32_t value);
    void set_double(double value);
    /// A big integer (is_big_integer) spelled by `digits`: an optional "-"
    /// and one or more decimal digits, asserted.
    void set_big_integer(const std::string& digits);
    /// Stores the bytes unchanged (any bytes, zero included).
    void set_string(const std::string& value);
    void set_string(const char* value);
    /// Stores the UTF-8 form of the wide text.
    void set_wstring(const std::wstring& value);
    void set_wstring(const wchar_t* value);
    void set_array();
    void set_object();
    /// Stores the length as text with four decimals and its unit, such as
    /// "25.4000 mm". The length must be set.
    void set_dimension(const Dimension& value);

    // Getters: true on success; on failure false with `dst` untouched. With
    // `convert` the numeric getters also accept the other scalar kinds, but
    // never a big integer. An unsigned node holds an unsigned value: get_int
    // refuses one above 2147483647 and get_double gives it as it is, so a
    // caller that limits a number limits the one the file says, never one
    // read as negative.
    bool get_bool(bool& dst, bool convert) const;
    bool get_int(int32_t& dst, bool convert) const;
    bool get_uint(uint32_t& dst, bool convert) const;
    bool get_double(double& dst, bool convert) const;
    /// Big integer nodes only; the digits as the file spells them, with
    /// their "-" when negative.
    bool get_big_integer(std::string& dst) const;
    /// String nodes only; the stored bytes.
    bool get_string(std::string& dst) const;
    /// String nodes only; the stored UTF-8 decoded.
    bool get_wstring(std::wstring& dst) const;
    /// String nodes only, holding a number and a unit ("25.4 mm").
    bool get_dimension(Dimension& dst) const;

    /// Number of members of an object; 0 for other kinds.
    int member_count() const;
    /// The key at `index` in key (byte) order; empty when out of range or
    /// when the node is not an object.
    std::string key_at(int index) const;
    bool has_member(const std::string& key) const;
    /// The member, or undefined_value() when absent; never changes the node.
    const json_value& get(const char* key) const;
    const json_value& get(const std::string& key) const;
    /// The member for modification. Turns a non-object into an empty object
    /// and creates an undefined member when the key is absent.
    json_value& operator[](const char* key);
    json_value& operator[](const std::string& key);
    /// Arrays are indexed with item(); this keeps v[0] from compiling as a
    /// lookup with a null key.
    json_value& operator[](int) = delete;
    /// Stores `node` under `key`, destroying a node already stored there.
    /// Call on objects only; the node's kind is not changed.
    void set_member(const std::string& key, std::unique_ptr<json_value> node);
    /// Destroys the member; false when there is none.
    bool remove_member(const std::string& key);

    /// Number of items of an array; 0 for other kinds.
    int size() const;
    /// The item at `index`, which must be in [0, size()); asserts otherwise.
    json_value& item(int index);
    const json_value& item(int index) const;
    // push_back: a node that is not an array first becomes an empty array.
    /// Appends a deep copy of `node`.
    void push_back(const json_value& node);
    /// Appends `node` itself, taking ownership.
    void push_back(std::unique_ptr<json_value> node);
    void push_back(int32_t value);
    void push_back(const std::string& value);
    void push_back(const char* value);
    void push_back(double value);
    void push_back(bool value);

    /// Reads a point from an array of at least three numbers or from an object
    /// with "x", "y" and "z" (numbers with conversion). When one coordinate
    /// cannot be read (a short array, a missing member) the point becomes
    /// (0, 0, 0) and the result is false; any other kind of node gives false
    /// with the point untouched.
    bool get_point(Point& dst) const;
    /// As above, each coordinate rounded to float.
    bool get_point(Pointf& dst) const;
    /// False, `dst` untouched, when the node is not an array. Otherwise `dst`
    /// receives, in order, every item `get_point` can read, skipping the
    /// others; true.
    bool get_points(CPolylinef& dst) const;
    /// False, `dst` untouched, when the node is not an object. Otherwise
    /// "min" and "max" are read with `get_point` (a corner that fails counts
    /// as (0, 0, 0)) and `dst` always becomes the box spanning them; true only
    /// when both were read.
    bool get_bounds(tl::Bounds& dst) const;

    // Two-way archive steps. One routine of a record serves both directions:
    // `direction` 1 reads this node into `value`, any other value writes
    // `value` into this node. Writing always succeeds and replaces the node
    // (a point or box step keeps an object's other members). Reading returns
    // whether the node held a usable value; a failed read leaves `value` as it
    // was unless stated otherwise. Numbers are read with conversion (bools,
    // integers, doubles and numeric text). Reading through the member steps
    // uses the mutating lookup, so it turns a non-object into an object and
    // adds missing members as undefined nodes: even reading modifies the
    // document under the thread rules above.

    /// Tag that selects the step of an int used as a flag.
    struct as_flag_t
    {};
    static constexpr as_flag_t as_flag{};

    bool serialize(int direction, double& value);
    /// Written widened to double. Reading throws json_archive_error
    /// ("Cannot Read Double"), with `value` unchanged, when the node holds no
    /// number.
    bool serialize(int direction, float& value);
    bool serialize(int direction, int32_t& value);
    /// Written as an int holding the same bits (4294967295 becomes -1).
    bool serialize(int direction, uint32_t& value);
    bool serialize(int direction, bool& value);
    /// Written as an int 0 to 255; reading keeps the low 8 bits of the int.
    bool serialize(int direction, uint8_t& value);
    /// An int used as a flag (1 means true), stored as a bool. Afterwards, in
    /// both directions, `value` holds 1 or 0 (the flag read, or on a failed
    /// read whether it was 1).
    bool serialize(int direction, int32_t& value, as_flag_t);
    /// Narrow strings are stored byte for byte; wide strings as UTF-8.
    bool serialize(int direction, std::string& value);
    bool serialize(int direction, std::wstring& value);
    /// Stored as text such as "25.4000 mm"; reading requires a unit. A length
    /// written must be set.
    bool serialize(int direction, Dimension& value);
    /// Objects {"x", "y", "z"} (a `Point2d` without "z"). Every coordinate is
    /// attempted; the result is true only when all were read. A coordinate
    /// that fails keeps its value, except that a `Pointf` coordinate throws
    /// json_archive_error and leaves the later ones unread.
    bool serialize(int direction, Point& value);
    bool serialize(int direction, Pointf& value);
    bool serialize(int direction, Point2d& value);
    /// Object {"min", "max"} of corner points. Reading replaces the box by the
    /// one spanning both corners only when both were read.
    bool serialize(int direction, tl::Bounds& value);
    /// Array of four `Pointf` objects: the three vertices, then the normal.
    /// Reading needs an array of at least four items (later ones are read and
    /// ignored); otherwise false with the face unchanged. A coordinate that
    /// cannot be read throws json_archive_error, the face unchanged.
    bool serialize(int direction, CFace2& value);
    /// Arrays of point objects in point order. Reading empties the polyline
    /// first and stops at the first item that fails, keeping the points read
    /// before it (false; a `CPolylinef` throws json_archive_error there
    /// instead). A node that is not an array reads as an empty polyline and
    /// false.
    bool serialize(int direction, CPolyline& value);
    bool serialize(int direction, CPolylinef& value);
    bool serialize(int direction, CPolyline2d& value);

    /// Writes `expected`; reading is true only when the node reads (with
    /// conversion) as exactly that value, and stores nothing. Used for
    /// version numbers and file markers.
    bool serialize_expect(int direction, int32_t expected);
    /// As above for a zero-terminated text, compared byte for byte with a
    /// string node.
    bool serialize_expect(int direction, const char* expected);
    /// Writing makes the node an empty array, discarding its content; reading
    /// is true when the node is an array.
    bool serialize_array(int direction);
    /// Arbitrary bytes stored as Base64 text. Reading fails, `bytes`
    /// unchanged, when the node is not a string; otherwise `bytes` becomes the
    /// decoded text (see base64Decode: decoding stops at the first character
    /// outside the alphabet).
    bool serialize_base64(int direction, std::string& bytes);
    bool serialize_base64(int direction, std::vector<uint8_t>& bytes);

    /// Appends the indented text of the node to `out` (members one per line,
    /// TAB indentation); an unsigned node is written as its unsigned value,
    /// so a decoded 3000000000 is written back as it was read. False, with
    /// nothing appended, for an undefined node.
    bool write(std::string& out, int level = 0) const;
    /// Appends the one-line text of the node to `out`; false when undefined.
    bool write_compact(std::string& out) const;

    /// Replaces the content with the document decoded from `text` (UTF-8);
    /// on failure returns false and leaves the node unchanged.
    bool parse(const std::string& text);
    /// As parse(text); besides, when the document is an array, `itemTexts`
    /// becomes the text each of its items was decoded from, byte for byte
    /// (white space around an item left out), so that an item the caller
    /// cannot take can be written back as it was read; empty for any other
    /// document. On failure `itemTexts` is unchanged.
    bool parse(const std::string& text, std::vector<std::string>& itemTexts);
    /// As above; on failure `error` becomes "No JSON decoded".
    bool parse(const std::string& text, std::wstring& error);
    /// Parses the low byte of every unit of `text`.
    bool parse(const std::wstring& text, std::wstring& error);

private:
    // The kind of a node; the numbers are part of the model.
    enum Type : int32_t
    {
        TYPE_NULL = 0,
        TYPE_BOOL = 1,
        TYPE_INT = 2,
        TYPE_UINT = 3,
        TYPE_DOUBLE = 4,
        TYPE_STRING = 5,
        TYPE_ARRAY = 6,
        TYPE_OBJECT = 7,
        TYPE_UNDEFINED = 8,
        TYPE_BIG_INTEGER = 9,
    };

    void write_scalar(std::string& out) const;

    Type m_type = TYPE_UNDEFINED;
    int32_t m_integer = 0;
    double m_number = 0.0;
    std::string m_text;
    std::map<std::string, std::unique_ptr<json_value>> m_members;
    std::vector<std::unique_ptr<json_value>> m_items;
};

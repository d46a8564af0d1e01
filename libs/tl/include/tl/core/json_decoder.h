#pragma once
/// The JSON text decoder. It scans the text once and reports every value it
/// finds through a table of functions supplied by the caller, which builds
/// the nodes; it knows nothing about the document type. json_value::parse is
/// its only caller.
///
/// It is more lenient than standard JSON: trailing commas, leading zeros,
/// numbers without digits ("-"), raw control characters inside strings and
/// anything after the first complete value are accepted. Documents nested
/// deeper than JSON_MAX_DEPTH arrays and objects are refused.
///
/// A number with a point or an exponent is read as the double nearest to
/// its text (correctly rounded, whatever the locale); one past the double
/// range reads as infinity, one below it as zero, each with its sign.
///
/// Thread rules: all state of a decoding lives in the call, so several
/// threads may decode different texts at once, each with its own table.

#include <cstddef>
#include <cstdint>

/// One UTF-16 code unit of a decoded string.
using json_unit_t = char16_t;

/// Deepest nesting of arrays and objects the decoder accepts.
constexpr int JSON_MAX_DEPTH = 512;

/// The caller's table of value makers. Values are opaque handles; a null
/// handle from a maker means failure. The caller fills every function before
/// each call; the decoder writes the two error fields.
struct __JSONObjectDecoder
{
    /// A string from the units [first, last) of the decoder's scratch buffer;
    /// the callee copies them (the buffer is reused).
    void* (*new_string)(const json_unit_t* first, const json_unit_t* last);
    /// Adds a member; the callee owns `value` and consumes `key`.
    void (*object_add_key)(void* object, void* key, void* value);
    /// Appends an item; the callee owns `item`.
    void (*array_add_item)(void* array, void* item);
    void* (*new_true)();
    void* (*new_false)();
    void* (*new_null)();
    void* (*new_object)();
    void* (*new_array)();
    /// An integer from -2147483648 to 2147483647.
    void* (*new_int)(int32_t value);
    /// An integer from 2147483648 to 4294967295.
    void* (*new_long)(int64_t value);
    /// Any other integer, as the bytes [first, last) of the text that
    /// spelled it (an optional "-" and digits). No 32- or 64-bit value can
    /// stand for it, so it is never handed on wrapped or cut.
    void* (*new_big_integer)(const char* first, const char* last);
    void* (*new_double)(double value);
    /// Hands back a value abandoned after a failure, with everything in it.
    void (*release_object)(void* value);
    /// Heap functions for the scratch buffer only.
    void* (*malloc)(size_t size);
    void (*free)(void* block);
    void* (*realloc)(void* block, size_t size);
    /// Optional (null: not called): after array_add_item of an item of the
    /// outermost array (the root, when it is one), the bytes [first, last)
    /// of the text the item was decoded from, white space around it left
    /// out.
    void (*root_item_text)(void* context, const char* first, const char* last);
    /// Handed to root_item_text as it is.
    void* context;
    /// Null on success; the message on failure.
    const char* error_text;
    /// Null on success; on failure the read position minus one (clamped to
    /// the start of the text).
    const char* error_position;
};

/// Decodes the first value of `text`, which must be followed by a zero byte
/// (text[length] == 0). Reading stops at the first zero byte or at
/// text + length, whichever comes first.
/// Returns the root handle, or null with the error fields set. Anything after
/// the first complete value is not looked at.
__attribute__((visibility("default"))) void* JSON_DecodeObject(__JSONObjectDecoder* decoder, const char* text,
                                                               size_t length);

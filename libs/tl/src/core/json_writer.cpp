/*
 * Turns a json_value tree into text appended to the caller's string, either with line breaks and
 * tabs or in compact form. Both forms recurse through arrays and objects, skip invalid children
 * and leave all other values to write_scalar. An undefined node writes nothing and returns false.
 */
#include "tl/core/json_value.h"

#include <cmath>
#include <fmt/format.h>
#include <iterator>

namespace {

// Used for keys as well as values. Quotes and backslashes get a backslash in front, so a"b becomes
// "a\"b"; other bytes except zero are copied unchanged.
void writeQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\0') {
            // A raw zero byte would end the text for the decoder.
            out += "\\u0000";
        } else {
            out += c;
        }
    }
    out += '"';
}

} // namespace

void json_value::write_scalar(std::string& out) const
{
    switch (m_type) {
    case TYPE_NULL:
        out += "null";
        break;
    case TYPE_BOOL:
        out += m_integer != 0 ? "true" : "false";
        break;
    case TYPE_INT:
        fmt::format_to(std::back_inserter(out), "{}", m_integer);
        break;
    case TYPE_UINT:
        // The field is signed, so without the cast values above INT32_MAX would print as negative
        // numbers.
        fmt::format_to(std::back_inserter(out), "{}", uint32_t(m_integer));
        break;
    case TYPE_DOUBLE:
        // The decoder reads no spelling of NaN or infinity; null keeps the
        // rest of the document readable.
        if (std::isfinite(m_number))
            fmt::format_to(std::back_inserter(out), "{:.6f}", m_number);
        else
            out += "null";
        break;
    case TYPE_STRING:
        writeQuoted(out, m_text);
        break;
    case TYPE_BIG_INTEGER:
        // Goes out unquoted, as a number; set_big_integer has asserted that it is only digits with
        // an optional minus.
        out += m_text;
        break;
    default:
        break;
    }
}

// Level is the number of tabs before each key and the closing brace, and must not be negative
// because it becomes a string length. An object holding a = 1 at level 0 gives the lines {, "a":1
// and }, the last with a line break after it.
bool json_value::write(std::string& out, int level) const
{
    switch (m_type) {
    case TYPE_UNDEFINED:
        return false;
    case TYPE_ARRAY: {
        out += '[';
        bool first = true;
        for (const auto& item : m_items) {
            // Skipped items leave no gap, so the comma depends on the first flag and not on the
            // position: an invalid item between 1 and 2 gives [1,2].
            if (!item->is_valid()) continue;
            if (!first) out += ',';
            first = false;
            item->write(out, level + 1);
        }
        out += ']';
        return true;
    }
    case TYPE_OBJECT: {
        const std::string indent(size_t(level), '\t');
        out += '{';
        bool first = true;
        for (const auto& [key, member] : m_members) {
            if (!member->is_valid()) continue;
            if (!first) out += ',';
            first = false;
            out += '\n';
            out += indent;
            writeQuoted(out, key);
            out += ':';
            member->write(out, level + 1);
        }
        out += '\n';
        out += indent;
        out += "}\n";
        return true;
    }
    default:
        write_scalar(out);
        return true;
    }
}

// Follows the same skipping and comma rules as write but adds no whitespace, so an empty object
// becomes {}.
bool json_value::write_compact(std::string& out) const
{
    switch (m_type) {
    case TYPE_UNDEFINED:
        return false;
    case TYPE_ARRAY: {
        out += '[';
        bool first = true;
        for (const auto& item : m_items) {
            if (!item->is_valid()) continue;
            if (!first) out += ',';
            first = false;
            item->write_compact(out);
        }
        out += ']';
        return true;
    }
    case TYPE_OBJECT: {
        out += '{';
        bool first = true;
        for (const auto& [key, member] : m_members) {
            if (!member->is_valid()) continue;
            if (!first) out += ',';
            first = false;
            writeQuoted(out, key);
            out += ':';
            member->write_compact(out);
        }
        out += '}';
        return true;
    }
    default:
        write_scalar(out);
        return true;
    }
}

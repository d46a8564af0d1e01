#include "post/PostVar.h"

#include "tl/core/c_number.h"
#include "tl/core/log.h"
#include "tl/core/str.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

namespace {

// Definitions are read by hand rather than by regular expressions: the
// standard library's matcher recurses once per character, so a long name,
// prefix or format would overflow the stack.

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// The fields of a definition [NAME|mode|PREFIX|FORMAT|SCALE]; `scale`
/// keeps its leading '|' and is empty when the field is absent.
struct Definition
{
    std::string_view name;
    std::string_view mode;
    std::string_view prefix;
    std::string_view format;
    std::string_view scale;
};

/// Splits a definition: NAME of letters, digits and underscores (at least
/// one), mode empty, '@' or '#', PREFIX of letters, digits, underscores and
/// white space, FORMAT of digits, '.' and '+', and an optional SCALE of '|',
/// an optional '-', then letters, digits, underscores and '.'. False when
/// the text is not exactly of that form.
bool SplitDefinition(std::string_view text, Definition& d)
{
    size_t i = 0;
    auto take = [&](auto accepts) {
        const size_t start = i;
        while (i < text.size() && accepts(text[i])) ++i;
        return text.substr(start, i - start);
    };
    auto expect = [&](char c) {
        if (i == text.size() || text[i] != c) return false;
        ++i;
        return true;
    };
    if (!expect('[')) return false;
    d.name = take(IsWordChar);
    if (d.name.empty() || !expect('|')) return false;
    d.mode = i < text.size() && (text[i] == '@' || text[i] == '#') ? text.substr(i++, 1) : std::string_view();
    if (!expect('|')) return false;
    d.prefix = take([](char c) { return IsWordChar(c) || IsSpace(c); });
    if (!expect('|')) return false;
    d.format = take([](char c) { return IsDigit(c) || c == '.' || c == '+'; });
    d.scale = {};
    if (i < text.size() && text[i] == '|') {
        const size_t start = i++;
        if (i < text.size() && text[i] == '-') ++i;
        take([](char c) { return IsWordChar(c) || c == '.'; });
        d.scale = text.substr(start, i - start);
    }
    return expect(']') && i == text.size();
}

bool StartsWithNumber(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i < text.size() && text[i] == '.') ++i;
    return i < text.size() && text[i] >= '0' && text[i] <= '9';
}

} // namespace

PostVar::PostVar() = default;

PostVar::PostVar(const char* definition)
{
    if (!ReadFormat(definition)) throw "PostVar::PostVar() Error reading format";
}

bool PostVar::ValidateNumFormat(const std::string& format)
{
    std::string_view rest(format);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    const size_t point = std::min(rest.find('.'), rest.size());
    const std::string_view width = rest.substr(0, point);
    const std::string_view precision = rest.substr(point);
    // Leading zeros pad; the last digit is the width.
    if (width.empty() || !IsDigit(width.back())) return false;
    if (!std::all_of(width.begin(), width.end() - 1, [](char c) { return c == '0'; })) return false;
    return precision.empty() || (precision.size() == 2 && IsDigit(precision[1]));
}

bool PostVar::ValidateScale(const std::string& scale)
{
    std::string_view rest(scale);
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    const size_t point = std::min(rest.find('.'), rest.size());
    const std::string_view whole = rest.substr(0, point);
    const std::string_view fraction = rest.substr(std::min(point + 1, rest.size()));
    const bool hasPoint = point < rest.size();
    return !whole.empty() && std::all_of(whole.begin(), whole.end(), IsDigit) &&
           (!hasPoint || (!fraction.empty() && std::all_of(fraction.begin(), fraction.end(), IsDigit)));
}

bool PostVar::ReadFormat(const std::string& definition)
{
    Definition fields;
    if (!SplitDefinition(definition, fields)) return false;
    const std::string format(fields.format);
    if (!ValidateNumFormat(format)) return false;

    double scale = 1.0;
    if (fields.scale.size() > 1) {
        const std::string text(fields.scale.substr(1));
        scale = StartsWithNumber(text) ? leadingNumberC(text.c_str()) : 0.0;
        if (!std::isfinite(scale) || !StartsWithNumber(text)) {
            logWarn(
                fmt::format("Post processor variable {}: the scale \"{}\" is not a number; its values are "
                            "written as 0",
                            excerptForMessage(fields.name), excerptForMessage(text)));
            scale = 0.0;
        }
    }

    m_name = std::string(fields.name);
    m_prefix = std::string(fields.prefix);
    m_format = format;
    m_everyTime = fields.mode != "#";
    m_scale = scale;

    size_t i = 0;
    m_plus = !format.empty() && format[0] == '+';
    if (m_plus) ++i;
    const size_t point = format.find('.');
    const size_t widthAt = (point == std::string::npos ? format.size() : point) - 1;
    m_zeroPad = widthAt > i;
    m_width = format[widthAt] - '0';
    m_precision = point == std::string::npos ? 6 : format[point + 1] - '0';

    RenderForced(m_lastValue);
    return true;
}

void PostVar::Render(double value, bool force)
{
    m_text.clear();
    if (!m_everyTime && !force && value == m_lastValue) return;
    m_text = m_prefix;
    auto out = std::back_inserter(m_text);
    const double scaled = value * m_scale;
    // Width and precision are single digits by construction, so the text is
    // bounded by the number's own digits.
    if (m_plus && m_zeroPad)
        fmt::format_to(out, "{:+0{}.{}f}", scaled, m_width, m_precision);
    else if (m_plus)
        fmt::format_to(out, "{:+{}.{}f}", scaled, m_width, m_precision);
    else if (m_zeroPad)
        fmt::format_to(out, "{:0{}.{}f}", scaled, m_width, m_precision);
    else
        fmt::format_to(out, "{:{}.{}f}", scaled, m_width, m_precision);
    m_lastValue = value;
    m_handedOut = false;
}

const std::string& PostVar::GetText()
{
    if (!m_everyTime && m_handedOut) m_text.clear();
    m_handedOut = true;
    return m_text;
}

const std::string& PostVar::Output(double value)
{
    Render(value, false);
    return GetText();
}

const std::string& PostVar::OutputForced(double value)
{
    RenderForced(value);
    return GetText();
}

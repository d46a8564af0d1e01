#include "post/PostVar.h"

#include "tl/core/c_number.h"
#include "tl/core/log.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>
#include <regex>

namespace {

const std::regex& DefinitionPattern()
{
    static const std::regex pattern(
        R"re(^\[([\w\d]+)\|([@#]?)\|([\w\d\s\t]+)?\|([\d\.\+]+)?(\|\-?[\.\w\d]*)?\]$)re");
    return pattern;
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
    static const std::regex pattern(R"re(^\+?0*[0-9](\.[0-9])?$)re");
    return std::regex_match(format, pattern);
}

bool PostVar::ValidateScale(const std::string& scale)
{
    static const std::regex pattern(R"re(^[\+\-]?[0-9]+(\.[0-9]+)?$)re");
    return std::regex_match(scale, pattern);
}

bool PostVar::ReadFormat(const std::string& definition)
{
    std::smatch match;
    if (!std::regex_match(definition, match, DefinitionPattern())) return false;
    const std::string format = match[4].matched ? match[4].str() : std::string();
    if (!ValidateNumFormat(format)) return false;

    double scale = 1.0;
    const std::string scaleField = match[5].matched ? match[5].str() : std::string();
    if (scaleField.size() > 1) {
        const std::string text = scaleField.substr(1);
        scale = StartsWithNumber(text) ? leadingNumberC(text.c_str()) : 0.0;
        if (!std::isfinite(scale) || !StartsWithNumber(text)) {
            logWarn(
                fmt::format("Post processor variable {}: the scale \"{}\" is not a number; its values are "
                            "written as 0",
                            match[1].str(), text));
            scale = 0.0;
        }
    }

    m_name = match[1].str();
    m_prefix = match[3].matched ? match[3].str() : std::string();
    m_format = format;
    m_everyTime = match[2].str() != "#";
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

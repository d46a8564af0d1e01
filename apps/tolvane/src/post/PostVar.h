#pragma once
/// One named number variable of a post processor, defined by a text of the
/// form [NAME|mode|PREFIX|FORMAT|SCALE], such as "[X|#| X|+1.3|1.0]".
///
/// Rendering prints value x scale behind the prefix with the number format
/// (an optional '+', optional zero padding, a one-digit width and an optional
/// one-digit precision, six decimals when none is given) and always with '.'
/// as the decimal separator. A modal variable (mode "#") renders nothing for
/// a value equal to its last one unless forced, and hands its text out only
/// once per rendering.
///
/// Thread rules: a plain value; used by one thread at a time.

#include <string>

class PostVar
{
public:
    /// Empty name, prefix and format, rendered every time, scale 1, last
    /// value 0, empty text.
    PostVar();
    /// Reads `definition`; throws the text "PostVar::PostVar() Error reading
    /// format" (a `const char*`) when it is invalid. For built-in definitions.
    explicit PostVar(const char* definition);

    /// Takes over a definition; false, with the variable unchanged, when the
    /// text is no definition or its number format is invalid. A scale that is
    /// not a number reads as 0 and is logged as a warning. On success the last
    /// value is rendered again with force.
    bool ReadFormat(const std::string& definition);

    /// Renders `value` into the text, unless the variable is modal, `force`
    /// is false and the value equals the last one (the text is then empty).
    void Render(double value, bool force);
    void RenderForced(double value) { Render(value, true); }
    /// The text of the last rendering; a modal variable's text reads empty
    /// once it has been handed out.
    const std::string& GetText();
    /// Render without force, then GetText.
    const std::string& Output(double value);
    /// RenderForced, then GetText.
    const std::string& OutputForced(double value);
    /// OutputForced of the last value.
    const std::string& RenderLast() { return OutputForced(m_lastValue); }

    const std::string& GetName() const { return m_name; }
    /// The value of the last rendering that took place, before scaling.
    double GetValue() const { return m_lastValue; }
    bool IsModal() const { return !m_everyTime; }
    double GetScale() const { return m_scale; }

    /// True when `format` is a valid number format: "^\+?0*[0-9](\.[0-9])?$".
    static bool ValidateNumFormat(const std::string& format);
    /// True when `scale` matches "^[\+\-]?[0-9]+(\.[0-9]+)?$".
    static bool ValidateScale(const std::string& scale);

private:
    std::string m_text;
    std::string m_name;
    std::string m_prefix;
    std::string m_format;
    bool m_everyTime = true;
    double m_scale = 1.0;
    double m_lastValue = 0.0;
    bool m_handedOut = false;
    // The number format decoded once, so rendering parses nothing.
    bool m_plus = false;
    bool m_zeroPad = false;
    int m_width = 0;
    int m_precision = 6;
};

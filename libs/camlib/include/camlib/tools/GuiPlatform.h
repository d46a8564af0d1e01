#pragma once
/// User-interface services for code that must not depend on the windowing
/// toolkit: error and warning reports, messages, yes/no questions, number,
/// length, integer and text prompts, and the tool picker.
///
/// The application installs its own implementation once at start-up
/// (`NullPlatform::Install`); until then, and in headless tools and tests,
/// `GuiPlatform::Get` returns the console implementation `NullPlatform`.
///
/// Thread rules: install once on the user-interface thread before worker
/// threads exist. `Get` may then be called from any thread; the operations
/// open dialogs and belong on the user-interface thread.

#include <cstdint>
#include <memory>
#include <string>

class CTool;
class Dimension;

class GuiPlatform
{
public:
    virtual ~GuiPlatform() = default;

    /// Shows `message` under the caption "Error".
    virtual void Error(std::wstring message) = 0;
    /// Shows `message` under the caption "Warning".
    virtual void Warning(std::wstring message) = 0;
    /// Shows `message` with an OK button; returns when it is dismissed.
    virtual void ShowMessage(std::wstring message, std::wstring caption) = 0;
    /// True only when the user answers yes.
    virtual bool AskYesNo(std::wstring message, std::wstring caption) = 0;
    /// Asks for a number starting from `value` (three decimals); a non-empty
    /// `unit` is shown as " (unit)" after the message. When min equals max
    /// any number is accepted, otherwise one outside [min, max] is refused.
    /// True when a value was accepted and stored in `value`; false (value
    /// unchanged) on refusal or cancel.
    virtual bool AskDouble(std::wstring message, double& value, double min, double max,
                           std::wstring unit) = 0;
    /// Asks for a length in the user's display unit, whose limits apply
    /// (millimetres or inches). The entered value is clamped into the limits
    /// when they differ. True when a value was stored in `value`.
    virtual bool AskDimension(std::wstring message, Dimension& value, double minMM, double maxMM,
                              double minInch, double maxInch) = 0;
    /// As AskDouble for an integer, without a unit.
    virtual bool AskLong(std::wstring message, int32_t& value, int32_t min, int32_t max) = 0;
    /// Asks for a text starting from `value`; true when confirmed and stored.
    virtual bool AskText(std::wstring message, std::wstring& value) = 0;
    /// Lets the user choose a tool of the tool library with `tool`
    /// preselected; returns the chosen tool, or `tool` when none was chosen.
    virtual std::shared_ptr<CTool> PickTool(std::shared_ptr<CTool> tool) = 0;

    /// The installed platform, or the console platform when none is
    /// installed. The reference stays valid until the program ends.
    static GuiPlatform& Get();

protected:
    constexpr GuiPlatform() = default;
    GuiPlatform(const GuiPlatform&) = default;
    GuiPlatform& operator=(const GuiPlatform&) = default;
};

/// The console platform: writes every message and prompt as one UTF-8 line
/// to standard output (flushed) and gives fixed answers: yes to every
/// question, false to every prompt (the value untouched), the given tool
/// from the picker.
class NullPlatform : public GuiPlatform
{
public:
    constexpr NullPlatform() = default;

    /// Makes `platform` the process-wide one when none is installed yet and
    /// returns true. When one is installed already, or `platform` is null,
    /// nothing changes and the result is false. There is no uninstall; the
    /// object must live until the program ends (it is never deleted here).
    static bool Install(GuiPlatform* platform);

    /// "Error:" and the message.
    void Error(std::wstring message) override;
    /// "Warning:" and the message.
    void Warning(std::wstring message) override;
    /// The caption, ":" and the message.
    void ShowMessage(std::wstring message, std::wstring caption) override;
    /// "YES/NO Dialog: ", the caption, ":" and the message; true.
    bool AskYesNo(std::wstring message, std::wstring caption) override;
    /// "Get Double Dialog: " and the message; false.
    bool AskDouble(std::wstring message, double& value, double min, double max, std::wstring unit) override;
    /// "Get Dimension Dialog: " and the message; false.
    bool AskDimension(std::wstring message, Dimension& value, double minMM, double maxMM, double minInch,
                      double maxInch) override;
    /// "Get Long Dialog: " and the message; false.
    bool AskLong(std::wstring message, int32_t& value, int32_t min, int32_t max) override;
    /// "Get Text Dialog: " and the message; false.
    bool AskText(std::wstring message, std::wstring& value) override;
    /// Writes nothing; returns `tool` itself.
    std::shared_ptr<CTool> PickTool(std::shared_ptr<CTool> tool) override;
};

#pragma once
/// `Result`: the outcome of a command, a code (0 ok, 1 cancelled, 2 error)
/// and a message. A plain value; any thread may copy it.

#include <string>
#include <utility>

class Result
{
public:
    static constexpr int kOk = 0;
    static constexpr int kCancelled = 1;
    static constexpr int kError = 2;

    /// An error with an empty message.
    Result() = default;
    /// `code` with an empty message.
    explicit Result(int code) : m_code(code) {}
    /// An error with `message`.
    explicit Result(std::string message) : m_message(std::move(message)) {}

    static Result Ok() { return Result(kOk); }
    static Result Cancelled() { return Result(kCancelled); }
    static Result Error(std::string message) { return Result(std::move(message)); }

    int GetCode() const { return m_code; }
    bool IsOk() const { return m_code == kOk; }
    /// A cancelled result is neither ok nor an error.
    bool IsError() const { return m_code == kError; }
    std::string GetMessage() const { return m_message; }
    /// Appends `text` to the message of an error; other results stay as
    /// they are.
    void Append(const std::string& text)
    {
        if (IsError()) m_message += text;
    }

private:
    int m_code = kError;
    std::string m_message;
};

#pragma once
/// The process-wide log: one line "<level>: <message>" on standard output per
/// call, flushed at once. Every level is always printed. Any thread may log;
/// lines of different threads never interleave. Wide messages are written as
/// UTF-8. No other lock is taken while the log's own lock is held, so code
/// that holds its own locks may log.

#include <fmt/format.h>

#include <string>
#include <utility>

/// Writes "<level>: <text>" and a line end to standard output and flushes.
/// Braces in `text` are printed unchanged.
void logMessage(const char* level, const char* text);
void logMessage(const char* level, const std::string& text);

void logTrace(const char* text);
void logTrace(const std::string& text);
void logTrace(const wchar_t* text);
void logTrace(const std::wstring& text);

void logDebug(const char* text);
void logDebug(const std::string& text);
void logDebug(const wchar_t* text);
void logDebug(const std::wstring& text);

void logInfo(const char* text);
void logInfo(const std::string& text);
void logInfo(const wchar_t* text);
void logInfo(const std::wstring& text);

/// Formats the arguments with fmt rules ("{}", "{:.2f}"; never locale
/// dependent) and logs the result at level Info.
template <typename T, typename... Args>
void logInfo(fmt::format_string<T, Args...> format, T&& arg, Args&&... args)
{
    logInfo(fmt::format(format, std::forward<T>(arg), std::forward<Args>(args)...));
}

void logWarn(const char* text);
void logWarn(const std::string& text);
void logWarn(const wchar_t* text);
void logWarn(const std::wstring& text);

void logError(const char* text);
void logError(const std::string& text);
void logError(const wchar_t* text);
void logError(const std::wstring& text);

void logCritical(const char* text);
void logCritical(const std::string& text);
void logCritical(const wchar_t* text);
void logCritical(const std::wstring& text);

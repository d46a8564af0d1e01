/*
 * Writes log lines to standard output in the form "level: text". The named functions, one set per
 * level, come from a macro and all end in logMessage, where a mutex lets one thread write at a
 * time. Wide text is narrowed before it gets there.
 */
#include "tl/core/log.h"

#include "tl/core/str.h"

#include <cstdio>
#include <mutex>

namespace {

// Its constructor is constexpr, so the mutex is ready even when static initialisers elsewhere log.
std::mutex logMutex;

} // namespace

void logMessage(const char* level, const std::string& text)
{
    // Held through both write and flush, so lines from different threads cannot mix. The flush
    // puts each line out at once, at the price of one flush per message.
    std::lock_guard<std::mutex> lock(logMutex);
    const std::string line = fmt::format("{}: {}\n", level ? level : "", text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// A null text is logged as an empty one; building a string from a null pointer would be undefined.
void logMessage(const char* level, const char* text)
{
    logMessage(level, std::string(text ? text : ""));
}

#define TL_LOG_LEVEL(name, level)                                                                            \
    void name(const std::string& text)                                                                       \
    {                                                                                                        \
        logMessage(level, text);                                                                             \
    }                                                                                                        \
    void name(const char* text)                                                                              \
    {                                                                                                        \
        logMessage(level, text);                                                                             \
    }                                                                                                        \
    void name(const std::wstring& text)                                                                      \
    {                                                                                                        \
        name(toNarrow(text));                                                                                \
    }                                                                                                        \
    void name(const wchar_t* text)                                                                           \
    {                                                                                                        \
        name(toNarrow(text));                                                                                \
    }

// Each line defines four overloads, for narrow and wide strings and pointers. The wide ones call
// the narrow std::string overload of the same name.
TL_LOG_LEVEL(logTrace, "Trace")
TL_LOG_LEVEL(logDebug, "Debug")
TL_LOG_LEVEL(logInfo, "Info")
TL_LOG_LEVEL(logWarn, "Warn")
TL_LOG_LEVEL(logError, "Error")
TL_LOG_LEVEL(logCritical, "Critical")

#include "tl/core/translate.h"

#include "tl/core/str.h"

#include <memory>
#include <mutex>

namespace {

std::mutex hookMutex;
std::shared_ptr<const tl::TranslationHook> installedHook;

std::shared_ptr<const tl::TranslationHook> currentHook()
{
    std::lock_guard<std::mutex> lock(hookMutex);
    return installedHook;
}

} // namespace

std::wstring GetTranslatedText(const std::string& text)
{
    // The hook runs outside the lock so that a lookup may itself translate
    // or install without deadlock; the copy keeps it alive meanwhile.
    const std::shared_ptr<const tl::TranslationHook> hook = currentHook();
    if (hook) return (*hook)(text);
    return toWide(text);
}

namespace tl {

void SetTranslationHook(TranslationHook hook)
{
    std::shared_ptr<const TranslationHook> next;
    if (hook) next = std::make_shared<const TranslationHook>(std::move(hook));
    std::lock_guard<std::mutex> lock(hookMutex);
    installedHook = std::move(next);
}

} // namespace tl

/*
 * Routes messages and questions to the installed platform, or to a console fallback when there is
 * none. GuiPlatform::Get chooses at each call, so code that runs before NullPlatform::Install gets
 * the console, which prints prompts and answers at once without waiting for input.
 */
#include "camlib/tools/GuiPlatform.h"

#include "tl/core/str.h"

#include <iostream>

namespace {

// Constant-initialised, so both exist before any code runs and the console
// platform can serve even during static initialisation of other files.
constinit NullPlatform g_consolePlatform;
constinit GuiPlatform* g_installedPlatform = nullptr;

void WriteLine(const std::wstring& text)
{
    std::cout << text << std::endl;
}

} // namespace

GuiPlatform& GuiPlatform::Get()
{
    return g_installedPlatform ? *g_installedPlatform : g_consolePlatform;
}

bool NullPlatform::Install(GuiPlatform* platform)
{
    // The first non-null platform stays in place and later calls return false. The pointer is only
    // borrowed, so the object must outlive its last use through Get.
    if (g_installedPlatform || !platform) return false;
    g_installedPlatform = platform;
    return true;
}

void NullPlatform::Error(std::wstring message)
{
    ShowMessage(std::move(message), L"Error");
}

void NullPlatform::Warning(std::wstring message)
{
    ShowMessage(std::move(message), L"Warning");
}

void NullPlatform::ShowMessage(std::wstring message, std::wstring caption)
{
    WriteLine(caption + L":" + message);
}

bool NullPlatform::AskYesNo(std::wstring message, std::wstring caption)
{
    WriteLine(L"YES/NO Dialog: " + caption + L":" + message);
    // With nobody to ask, the caller's "yes" branch runs.
    return true;
}

bool NullPlatform::AskDouble(std::wstring message, double&, double, double, std::wstring)
{
    WriteLine(L"Get Double Dialog: " + message);
    // False, with the caller's value left untouched, means no number was entered.
    return false;
}

bool NullPlatform::AskDimension(std::wstring message, Dimension&, double, double, double, double)
{
    WriteLine(L"Get Dimension Dialog: " + message);
    return false;
}

bool NullPlatform::AskLong(std::wstring message, int32_t&, int32_t, int32_t)
{
    WriteLine(L"Get Long Dialog: " + message);
    return false;
}

bool NullPlatform::AskText(std::wstring message, std::wstring&)
{
    WriteLine(L"Get Text Dialog: " + message);
    return false;
}

std::shared_ptr<CTool> NullPlatform::PickTool(std::shared_ptr<CTool> tool)
{
    return tool;
}

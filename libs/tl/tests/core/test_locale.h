#pragma once
// Switches the process to a locale whose decimal separator is a comma for
// the lifetime of the guard, as the GUI toolkit does on Linux. Tests use it
// to prove that numbers in files never follow the process locale.

#include <clocale>
#include <string>

namespace tl::test {

class ScopedCommaLocale
{
public:
    ScopedCommaLocale()
    {
        const char* old = std::setlocale(LC_ALL, nullptr);
        m_old = old ? old : "C";
        m_active = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    }
    ~ScopedCommaLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    /// False when the locale is not installed (run scripts/setup-deps.sh).
    bool active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

} // namespace tl::test

#pragma once
// A fixture that gives each test a temporary HOME, XDG data folder and user
// data folder, so nothing of the machine's user is read or written, and puts
// the environment back afterwards.

#include "platform/PlatformPaths.h"

#include "core/test_temp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tl::test {

class TempUserDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_root = TempPath(std::string(info->test_suite_name()) + "_" + info->name());
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
        SetEnv("HOME", (m_root / "home").string());
        SetEnv("XDG_DATA_HOME", (m_root / "xdg").string());
        SetEnv(kUserDataDirVariable, UserDataPath().string());
    }

    void TearDown() override
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    /// Sets a variable for this test only.
    void SetEnv(const std::string& name, const std::string& value)
    {
        Save(name);
        ::setenv(name.c_str(), value.c_str(), 1);
    }
    void UnsetEnv(const std::string& name)
    {
        Save(name);
        ::unsetenv(name.c_str());
    }

    /// The user data folder the program sees (not created).
    std::filesystem::path UserDataPath() const { return m_root / "data"; }
    const std::filesystem::path& Root() const { return m_root; }

private:
    void Save(const std::string& name)
    {
        const char* old = std::getenv(name.c_str());
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    }

    std::filesystem::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace tl::test

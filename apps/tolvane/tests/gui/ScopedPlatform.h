#pragma once
// The GUI platform of a test program whose cases all run in one process.
// The program's own platform is installed once and never removed (the first
// installation wins), so a test program installs TestPlatform before
// anything else does, and a test puts the platform it wants in front of it
// with ScopedPlatform. Until a test does, and as soon as that test has
// ended, reports go to the console as in a process that has installed no
// platform; so no case sees what an earlier case put there.
//
// Thread rules: install and scope on the user-interface thread; a worker
// thread of the running test may report through it.

#include "camlib/tools/GuiPlatform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tl::test {

class TestPlatform final : public GuiPlatform
{
public:
    /// Installs the forwarder unless it is installed already; fails the
    /// running test when another platform was installed first (what the
    /// test puts in front would then never be asked).
    static TestPlatform& Install()
    {
        static TestPlatform* platform = new TestPlatform;
        static const bool installed = NullPlatform::Install(platform);
        EXPECT_TRUE(installed || &GuiPlatform::Get() == platform) << "another GuiPlatform is installed";
        return *platform;
    }

    void Error(std::wstring message) override { Target().Error(std::move(message)); }
    void Warning(std::wstring message) override { Target().Warning(std::move(message)); }
    void ShowMessage(std::wstring message, std::wstring caption) override
    {
        Target().ShowMessage(std::move(message), std::move(caption));
    }
    bool AskYesNo(std::wstring message, std::wstring caption) override
    {
        return Target().AskYesNo(std::move(message), std::move(caption));
    }
    bool AskDouble(std::wstring message, double& value, double min, double max, std::wstring unit) override
    {
        return Target().AskDouble(std::move(message), value, min, max, std::move(unit));
    }
    bool AskDimension(std::wstring message, Dimension& value, double minMM, double maxMM, double minInch,
                      double maxInch) override
    {
        return Target().AskDimension(std::move(message), value, minMM, maxMM, minInch, maxInch);
    }
    bool AskLong(std::wstring message, int32_t& value, int32_t min, int32_t max) override
    {
        return Target().AskLong(std::move(message), value, min, max);
    }
    bool AskText(std::wstring message, std::wstring& value) override
    {
        return Target().AskText(std::move(message), value);
    }
    std::shared_ptr<CTool> PickTool(std::shared_ptr<CTool> tool) override
    {
        return Target().PickTool(std::move(tool));
    }

    /// Puts `platform` in front until the running test ends.
    void PutInFrontForThisTest(GuiPlatform& platform) { m_front = {&platform, CurrentTest()}; }
    /// True when `platform` is in front for the running test.
    bool IsInFront(const GuiPlatform& platform) { return &Target() == &platform; }

private:
    friend class ScopedPlatform;
    struct Front
    {
        GuiPlatform* platform = nullptr;
        const ::testing::TestInfo* test = nullptr;
    };

    TestPlatform() = default;

    static const ::testing::TestInfo* CurrentTest()
    {
        return ::testing::UnitTest::GetInstance()->current_test_info();
    }
    // The platform in front, while the test that put it there runs.
    GuiPlatform& Target()
    {
        if (m_front.platform && m_front.test == CurrentTest()) return *m_front.platform;
        return m_console;
    }

    NullPlatform m_console;
    Front m_front;
};

/// Puts `platform` in front of the test program's platform for its own
/// lifetime, within the running test; what was in front comes back after.
class ScopedPlatform
{
public:
    explicit ScopedPlatform(GuiPlatform& platform) : m_installed(TestPlatform::Install())
    {
        m_previous = m_installed.m_front;
        m_installed.m_front = {&platform, TestPlatform::CurrentTest()};
    }
    ~ScopedPlatform() { m_installed.m_front = m_previous; }
    ScopedPlatform(const ScopedPlatform&) = delete;
    ScopedPlatform& operator=(const ScopedPlatform&) = delete;

private:
    TestPlatform& m_installed;
    TestPlatform::Front m_previous;
};

} // namespace tl::test

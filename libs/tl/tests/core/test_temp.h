#pragma once
// Temporary file paths that stay apart when ctest runs many test processes
// at once (and when several builds test on one machine).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

namespace tl::test {

/// A path in the test temp folder, unique to this process, ending in `name`.
inline std::filesystem::path TempPath(const std::string& name)
{
    return std::filesystem::path(::testing::TempDir()) /
           ("tolvane_" + std::to_string(::getpid()) + "_" + name);
}

} // namespace tl::test

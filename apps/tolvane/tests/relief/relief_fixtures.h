#pragma once
// Small pictures and reliefs for the relief tests, and a temporary folder
// that is removed afterwards.

#include "platform/ImageHandlers.h"
#include "relief/ReliefModel.h"
#include "tl/core/progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace relief_test {

/// A w x h picture whose pixel (c, r), r counted from the top, has the grey
/// value grey(c, r) in all three channels.
template <class Grey>
wxImage Picture(int w, int h, Grey grey)
{
    wxImage image(w, h, false);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            const auto v = static_cast<unsigned char>(grey(c, r));
            image.SetRGB(c, r, v, v, v);
        }
    return image;
}

/// A relief built from `image` with cells of `cell` and the full height `height`.
inline std::shared_ptr<tlReliefModel> Relief(const wxImage& image, double cell = 1.0, double height = 10.0,
                                             bool invert = false)
{
    auto relief = std::make_shared<tlReliefModel>();
    EXPECT_TRUE(relief->BuildFromImage(image, cell, height, invert, tl::make_progress()));
    return relief;
}

/// A relief of w x h cells whose heights are z(i, j), cells `cell` wide.
template <class Z>
std::shared_ptr<tlReliefModel> ReliefOf(int w, int h, Z z, double cell = 1.0)
{
    auto relief = Relief(Picture(w, h, [](int, int) { return 0; }), cell);
    auto grid = relief->CopyGrid();
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) grid->GetData(i, j).z = static_cast<float>(z(i, j));
    EXPECT_TRUE(relief->ReplaceGrid(grid));
    return relief;
}

class TempDir : public testing::Test
{
protected:
    void SetUp() override
    {
        InitImageHandlers();
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "relief_XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    std::wstring WPath(const std::string& name) const { return (m_dir / name).wstring(); }

    std::filesystem::path m_dir;
};

} // namespace relief_test

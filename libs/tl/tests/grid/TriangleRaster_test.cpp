/*
 * Draws triangles into a 10 x 10 height map and checks which cells they reach and at what height,
 * then writes maps as PNG files and reads the pixels back. The drawing tests start from a map
 * filled with a low marker value, so an untouched cell can be recognised afterwards. The image
 * tests share a fixture that owns the file path, decodes the picture and deletes it after each
 * test.
 */
#include "core/test_temp.h"
#include "tl/grid/TriangleRaster.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

// Lies below the heights drawn in these tests, so a drawn cell rises above it and a cell still
// holding it was not touched.
constexpr float kFloor = -1.0f;

// A 10 x 10 map of unit cells centred on integer coordinates from (0, 0).
dimensioned_data_map<float> MakeMap(float fill = kFloor)
{
    dimensioned_data_map<float> map;
    EXPECT_TRUE(map.Init(0.0, 0.0, 10, 10, 1.0, fill));
    return map;
}

// The coordinates must lie inside the map, since the pointer from GetData is dereferenced without
// a check.
float Cell(const dimensioned_data_map<float>& map, int x, int y)
{
    return *map.GetData(x, y);
}

TEST(TriangleRasterTest, OneTriangleSetsTheCellsInsideAndNothingElse)
{
    // Right triangle with legs on x = 1 and y = 1 and the hypotenuse
    // x + y = 9, tilted so that every cell's height equals its x.
    auto map = MakeMap();
    TriangleRasterizer rasterizer(&map);
    rasterizer.DrawTriangle(Point(1, 1, 1), Point(8, 1, 8), Point(1, 8, 1));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            SCOPED_TRACE(testing::Message() << "cell " << x << ", " << y);
            // Cells exactly on an edge belong to the triangle: row 1 is set from x = 1 to x = 8,
            // and row 8 only at x = 1.
            const bool inside = x >= 1 && y >= 1 && x + y <= 9;
            if (inside)
                EXPECT_NEAR(Cell(map, x, y), static_cast<float>(x), 1e-5);
            else
                EXPECT_EQ(Cell(map, x, y), kFloor);
        }
    }
}

TEST(TriangleRasterTest, CellsOnlyEverRise)
{
    auto map = MakeMap();
    TriangleRasterizer rasterizer(&map);
    rasterizer.DrawTriangle(Point(0, 0, 5), Point(9, 0, 5), Point(0, 9, 5));
    // Covers the same cells at a lower height and must change nothing, whereas the smaller
    // triangle at height 7 lifts the cells with x + y <= 4 and leaves (6, 1) at 5.
    rasterizer.DrawTriangle(Point(0, 0, 2), Point(9, 0, 2), Point(0, 9, 2));
    EXPECT_EQ(Cell(map, 2, 2), 5.0f);
    EXPECT_EQ(Cell(map, 0, 9), 5.0f);
    rasterizer.DrawTriangle(Point(0, 0, 7), Point(4, 0, 7), Point(0, 4, 7));
    EXPECT_EQ(Cell(map, 1, 1), 7.0f);
    EXPECT_EQ(Cell(map, 6, 1), 5.0f);
}

TEST(TriangleRasterTest, TrianglesBeyondTheMapAreClipped)
{
    struct Case
    {
        const char* name;
        Point p0;
        Point p1;
        Point p2;
        int setCells;
    };
    // The left half covers the cells with x + y <= 4 from row 1 up. Corners far beyond the int range of cell
    // indices must neither hang nor wrap: the map is simply covered.
    const std::vector<Case> cases = {
        {"completely outside", Point(20, 20, 3), Point(30, 20, 3), Point(20, 30, 3), 0},
        {"completely left of the map", Point(-30, 0, 3), Point(-20, 0, 3), Point(-25, 9, 3), 0},
        {"covering the map from far away", Point(-1e12, -1e12, 3), Point(1e12, -1e12, 3), Point(0, 1e12, 3),
         100},
        {"left half outside", Point(-4, 1, 3), Point(3, 1, 3), Point(-4, 8, 3), 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto map = MakeMap();
        TriangleRasterizer rasterizer(&map);
        rasterizer.DrawTriangle(c.p0, c.p1, c.p2);
        // Counting cells equal to exactly 3 also tests the height: interpolating between corners
        // 1e12 away must not disturb a flat triangle.
        int set = 0;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) set += Cell(map, x, y) == 3.0f ? 1 : 0;
        EXPECT_EQ(set, c.setCells);
    }
}

class HeightImageTest : public testing::Test
{
protected:
    // Runs after a failed test too, so one test's image is not left for the next, which uses the
    // same path.
    void TearDown() override { std::filesystem::remove(m_path); }

    // The grey values of the written PNG, top image row first.
    std::vector<unsigned char> ReadBack(int& width, int& height)
    {
        int channels = 0;
        // The final 0 asks for the channel count stored in the file, so the check for 1 proves a
        // true grey image, with one byte per pixel.
        unsigned char* pixels = stbi_load(m_path.c_str(), &width, &height, &channels, 0);
        EXPECT_NE(pixels, nullptr);
        EXPECT_EQ(channels, 1);
        if (!pixels) return {};
        // The pixels are copied out because the decoder's buffer has to be released with its own
        // free function.
        std::vector<unsigned char> out(pixels, pixels + width * height);
        stbi_image_free(pixels);
        return out;
    }

    std::string m_path = tl::test::TempPath("height_image_test.png").string();
};

TEST_F(HeightImageTest, LowestIsBlackHighestWhiteAndRowZeroAtTheBottom)
{
    dimensioned_data_map<float> map;
    ASSERT_TRUE(map.Init(0.0, 0.0, 3, 2, 1.0, 0.0f));
    map.SetData(2, 0, 10.0f);
    map.SetData(1, 1, 5.0f);
    TriangleRasterizer rasterizer(&map);
    ASSERT_TRUE(rasterizer.WriteHeightImage(m_path));
    int width = 0;
    int height = 0;
    const auto pixels = ReadBack(width, height);
    ASSERT_EQ(width, 3);
    ASSERT_EQ(height, 2);
    // Heights 0 to 10 map to 0 to 255, and 5 gives 127.5, cut to 127. Map row 1 comes first in the
    // image, so cell (1, 1) is the second pixel and cell (2, 0) the last.
    const std::vector<unsigned char> expected = {0, 127, 0, 0, 0, 255};
    EXPECT_EQ(pixels, expected);
}

TEST_F(HeightImageTest, FlatMapIsBlackAndBadPathsFail)
{
    dimensioned_data_map<float> map;
    // Lowest and highest are both 42, so there is no range to scale by; the expected picture is
    // black.
    ASSERT_TRUE(map.Init(0.0, 0.0, 4, 4, 1.0, 42.0f));
    TriangleRasterizer rasterizer(&map);
    ASSERT_TRUE(rasterizer.WriteHeightImage(m_path));
    int width = 0;
    int height = 0;
    const auto pixels = ReadBack(width, height);
    EXPECT_EQ(pixels, std::vector<unsigned char>(16, 0));

    // The folders in this path do not exist, so the file cannot be created. The call must report
    // that by its return value, as it must for a map without cells.
    EXPECT_FALSE(rasterizer.WriteHeightImage(m_path + ".missing/dir/x.png"));
    dimensioned_data_map<float> empty;
    EXPECT_FALSE(TriangleRasterizer(&empty).WriteHeightImage(m_path));
}

} // namespace

/*
 * Writes small reliefs to STL, DXF and PNG in a temporary folder and reads the results back.
 * ReadStl decodes the binary format without help from the exporter, and SignedVolume tells from
 * the facets whether a solid faces outward. The failure cases look at return values, at files that
 * must not exist and at the message caught by RecordingPlatform.
 */
#include "relief/relief_fixtures.h"

#include "camlib/tools/GuiPlatform.h"
#include "gui/ScopedPlatform.h"
#include "tl/core/file_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using relief_test::ReliefOf;

struct Facet
{
    Point normal;
    Point v[3];
};

/// The facets of a binary STL file; empty when it is not one.
std::vector<Facet> ReadStl(const std::string& path)
{
    std::string bytes;
    // An 80-byte header and a 4-byte count come first, so a shorter file has no count to read.
    if (!readFile(path, bytes) || bytes.size() < 84) return {};
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + 80, 4);
    // The size must match exactly before anything is allocated, so a text STL or a cut file gives
    // an empty result whatever its count claims. Twelve facets need 84 + 12 * 50 = 684 bytes.
    if (bytes.size() != 84 + std::size_t{count} * 50) return {};
    std::vector<Facet> facets(count);
    for (uint32_t k = 0; k < count; ++k) {
        float f[12];
        // A record holds twelve floats, 48 bytes, and a 2-byte attribute that is skipped. Copying
        // avoids reading floats at unaligned addresses.
        std::memcpy(f, bytes.data() + 84 + k * 50, sizeof f);
        facets[k].normal = Point(f[0], f[1], f[2]);
        for (int c = 0; c < 3; ++c) facets[k].v[c] = Point(f[3 + 3 * c], f[4 + 3 * c], f[5 + 3 * c]);
    }
    return facets;
}

/// The volume the facets enclose, positive when they face outward.
double SignedVolume(const std::vector<Facet>& facets)
{
    double volume = 0.0;
    // Each facet spans a signed tetrahedron with the coordinate origin. Over a closed surface the
    // parts outside the solid cancel, so the position of the solid does not matter; a facet wound
    // inward counts with the opposite sign.
    for (const Facet& f : facets) volume += f.v[0].Dot(f.v[1].Cross(f.v[2])) / 6.0;
    return volume;
}

/// Remembers the message boxes instead of printing them.
struct RecordingPlatform : NullPlatform
{
    void ShowMessage(std::wstring message, std::wstring caption) override
    {
        messages.push_back(caption + L": " + message);
    }
    std::vector<std::wstring> messages;
};

class ReliefExport : public relief_test::TempDir
{};

TEST_F(ReliefExport, FlatReliefMakesAClosedOutwardSolidAndABlackImage)
{
    auto relief = ReliefOf(
        5, 4, [](int, int) { return 0.0; }, 0.5);
    ASSERT_TRUE(relief->SaveSolid(Path("flat.stl"), tl::make_progress()));
    const std::vector<Facet> facets = ReadStl(Path("flat.stl"));
    // Four corners only: two front, two back and a pair per outline edge.
    ASSERT_EQ(facets.size(), 12u);
    // Five columns 0.5 apart span 2.0, four rows span 1.5, and the flat solid is 0.1 thick: volume
    // 0.3.
    EXPECT_NEAR(SignedVolume(facets), 2.0 * 1.5 * 0.1, 1e-5);
    for (const Facet& f : facets) {
        const Point n = (f.v[1] - f.v[0]).Cross(f.v[2] - f.v[0]);
        EXPECT_GT(n.Dot(f.normal), 0.0) << "the stored normal agrees with the winding";
        EXPECT_NEAR(std::sqrt(f.normal.Dot(f.normal)), 1.0, 1e-6);
    }

    ASSERT_TRUE(relief->SaveMeshFast(Path("flat_mesh.stl")));
    // This mesh is not reduced and has no back or sides: two triangles for each of the 4 x 3
    // cells, 24 in all.
    EXPECT_EQ(ReadStl(Path("flat_mesh.stl")).size(), 2u * 4 * 3);

    ASSERT_TRUE(relief->SaveHeightImage(Path("flat.png")));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(Path("flat.png")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetWidth(), 5);
    EXPECT_EQ(image.GetRed(2, 2), 0);
}

TEST_F(ReliefExport, SolidKeepsOnlyThePointsThatCarryShape)
{
    struct Case
    {
        const char* name;
        double sx, sy;
        // Front, back and two triangles per outline edge: 8 + 8 + 2 * 10 = 36 for the first ramp,
        // 6 + 6 + 2 * 8 = 28 for the second.
        std::size_t facets;
    };
    // Five columns, four rows. A ramp along x keeps the first and last rows
    // (10 points, 8 triangles front and back, 10 outline edges); along y the
    // first and last columns (8 points, 6 triangles, 8 edges).
    for (const Case& c :
         {Case{"ramp along x", 1.0, 0.0, 8 + 8 + 20}, Case{"ramp along y", 0.0, 1.0, 6 + 6 + 16}}) {
        SCOPED_TRACE(c.name);
        auto relief = ReliefOf(5, 4, [&](int i, int j) { return 1.0 + c.sx * i + c.sy * j; });
        relief->Translate(Point(10, 0, 0.5));
        ASSERT_TRUE(relief->SaveSolid(Path("ramp.stl"), tl::make_progress()));
        const std::vector<Facet> facets = ReadStl(Path("ramp.stl"));
        EXPECT_EQ(facets.size(), c.facets);
        double minX = 1e9, maxZ = -1e9;
        for (const Facet& f : facets)
            for (const Point& p : f.v) {
                minX = std::min(minX, p.x);
                maxZ = std::max(maxZ, p.z);
            }
        EXPECT_EQ(minX, 0.0) << "the origin's x is not added";
        // The highest point is 0.5 + 1 + 4 = 5.5 for the ramp along x and 0.5 + 1 + 3 = 4.5 along
        // y.
        EXPECT_NEAR(maxZ, 0.5 + 1.0 + 4.0 * c.sx + 3.0 * c.sy, 1e-5) << "the origin's z is";
    }
}

TEST_F(ReliefExport, ExtensionsFailuresAndCancelling)
{
    auto relief = ReliefOf(3, 2, [](int i, int j) { return i + 3.0 * j; });
    ASSERT_TRUE(relief->SaveMeshFast(Path("upper.STL")));
    EXPECT_EQ(ReadStl(Path("upper.STL")).size(), 4u);
    ASSERT_TRUE(relief->SaveMeshFast(Path("mesh.dxf")));
    std::string dxf;
    ASSERT_TRUE(readFile(Path("mesh.dxf"), dxf));
    EXPECT_NE(dxf.find("3DFACE"), std::string::npos);

    EXPECT_FALSE(relief->SaveMeshFast(Path("mesh.obj")));
    EXPECT_FALSE(relief->SaveSolid(Path("solid.obj"), tl::make_progress()));
    // The extension has to be refused before the file is opened, or an empty one would stay
    // behind.
    EXPECT_FALSE(std::filesystem::exists(Path("mesh.obj")));

    {
        // In front for this case only: the rest of the program reports to
        // the console, where other cases read what was said.
        RecordingPlatform recorder;
        // Declared after the recorder, so it is destroyed first and does not outlive the object it
        // refers to.
        tl::test::ScopedPlatform front(recorder);
        EXPECT_FALSE(relief->SaveSolid(Path("missing/solid.stl"), tl::make_progress()));
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0], L"STL Save Error: Couldn't open file for writing");
    }

    const auto killed = tl::make_progress();
    killed->kill();
    EXPECT_FALSE(relief->SaveSolid(Path("killed.stl"), killed));
    EXPECT_FALSE(std::filesystem::exists(Path("killed.stl")));

    EXPECT_FALSE(relief->SaveHeightImage(Path("missing/h.png")));
}

TEST_F(ReliefExport, HeightImageSpansBlackToWhiteWithRowZeroAtTheBottom)
{
    auto relief = ReliefOf(3, 2, [](int i, int j) { return i + 3.0 * j; });
    ASSERT_TRUE(relief->SaveHeightImage(Path("h.png")));
    wxImage image;
    ASSERT_TRUE(image.LoadFile(wxString::FromUTF8(Path("h.png")), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(image.GetRed(0, 1), 0) << "cell (0, 0), height 0, bottom left";
    EXPECT_EQ(image.GetRed(2, 0), 255) << "cell (2, 1), height 5, top right";
    // Cell (1, 0) has height 1 in a range of 0 to 5, so its grey is 255 * 1 / 5 = 51.
    EXPECT_EQ(image.GetGreen(1, 1), 51);
}

} // namespace

#pragma once
// Parts for the command tests: an axis-aligned box from the origin, as a
// model and as the bytes of a binary STL (header starting with "solid", as
// many exporters write it), and at any corner as a mesh object; the bytes of
// any faces as such a file; a job whose setups are all gone; a point
// compared axis by axis.

#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/model/MeshBuilder.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace command_fixtures {

/// The job of `doc` as the job file stores it, as compact JSON text; without
/// the part's own node when `withPart` is false.
inline std::string SavedJobText(CTolvaneDoc& doc, bool withPart = true)
{
    json_value root;
    EXPECT_TRUE(SerializeJob(root, 0, doc));
    if (!withPart) root.remove_member("model");
    std::string text;
    root.write_compact(text);
    return text;
}

inline std::vector<CFace2> BoxFaces(double sx, double sy, double sz)
{
    const Point c[8] = {{0, 0, 0},  {sx, 0, 0},  {sx, sy, 0},  {0, sy, 0},
                        {0, 0, sz}, {sx, 0, sz}, {sx, sy, sz}, {0, sy, sz}};
    const int tri[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    std::vector<CFace2> faces;
    for (const auto& t : tri) {
        CFace2 face(c[t[0]], c[t[1]], c[t[2]], Point());
        face.CalcNormal();
        faces.push_back(face);
    }
    return faces;
}

// A prism: the closed profile of corners in X and Z (counter-clockwise with
// X to the right and Z up; a fan from its first corner must cover it)
// extruded `length` along +Y, every corner then placed by `place`, which
// keeps the handedness (a turn, a shift). Faces wound outward.
inline std::vector<CFace2> ExtrudedProfile(const std::vector<std::array<double, 2>>& profile, double length,
                                           const std::function<Point(const Point&)>& place)
{
    const int n = static_cast<int>(profile.size());
    auto at = [&](int corner, double y) { return place(Point(profile[corner][0], y, profile[corner][1])); };
    std::vector<CFace2> faces;
    auto add = [&faces](const Point& a, const Point& b, const Point& c) {
        CFace2 face(a, b, c, Point());
        face.CalcNormal();
        faces.push_back(face);
    };
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        add(at(i, 0), at(j, length), at(j, 0));
        add(at(i, 0), at(i, length), at(j, length));
    }
    // The ends as a fan from the first corner, facing -Y and +Y.
    for (int i = 1; i + 1 < n; ++i) {
        add(at(0, 0), at(i, 0), at(i + 1, 0));
        add(at(0, length), at(i + 1, length), at(i, length));
    }
    return faces;
}

inline std::shared_ptr<CPolygonModel2> BoxModel(double sx, double sy, double sz)
{
    auto model = std::make_shared<CPolygonModel2>();
    model->AddObject(MakeMeshObject(0, BoxFaces(sx, sy, sz)));
    return model;
}

// A box mesh object of size (sx, sy, sz) with its low corner at `corner`.
inline std::shared_ptr<tlPolygonObject> BoxObjectAt(const Point& corner, double sx, double sy, double sz)
{
    std::vector<CFace2> faces = BoxFaces(sx, sy, sz);
    for (CFace2& face : faces)
        for (int k = 0; k < 3; ++k) face[k] = Pointf(Point(face[k]) + corner);
    return MakeMeshObject(0, std::move(faces));
}

// The bytes of a binary STL holding `faces`.
inline std::string StlBytes(const std::vector<CFace2>& faces)
{
    std::string bytes(80, ' ');
    std::memcpy(bytes.data(), "solid box", 9);
    const auto count = static_cast<uint32_t>(faces.size());
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (const CFace2& face : faces) {
        const float normal[3] = {0, 0, 0};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        for (int v = 0; v < 3; ++v) {
            const Pointf p = face[v];
            const float xyz[3] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
            bytes.append(reinterpret_cast<const char*>(xyz), 12);
        }
        bytes.append(2, '\0');
    }
    return bytes;
}

inline std::string BoxStl(double sx, double sy, double sz)
{
    return StlBytes(BoxFaces(sx, sy, sz));
}

// A job without setups, and so without a stock.
class JobWithoutSetup : public CJob
{
public:
    unsigned GetSetupCount() const override { return 0; }
    std::shared_ptr<cam_setup> GetSetup(unsigned) const override { return nullptr; }
    std::vector<std::shared_ptr<cam_setup>> GetSetups() const override { return {}; }
    std::shared_ptr<const CStock> GetStock() const override { return nullptr; }
};

// Each coordinate of `actual` within `tol` of `expected`; `what` names the
// point in the failure.
inline void ExpectPointNear(const Point& actual, const Point& expected, double tol, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

} // namespace command_fixtures

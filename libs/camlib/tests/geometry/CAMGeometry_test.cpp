/*
 * Checks what the CAMGeometry base supplies by itself, through a subclass whose overrides do
 * little more than satisfy the interface. One test takes the inherited outline and a clone; the
 * other builds the JSON form from fixed bounds and reads the type and the six corner values back.
 */
#include "camlib/geometry/CAMGeometry.h"

#include "tl/core/archive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The smallest source: only what the interface makes pure.
class PointSource : public CAMGeometry
{
public:
    bool Write(tl::archive_out& ar) const override { return ar.write_crc(); }
    bool Read(tl::archive_in& ar) override { return ar.check_crc(); }
    std::shared_ptr<CAMGeometry> Clone() const override { return std::make_shared<PointSource>(*this); }
    void Transform(const CTransform&, bool) override {}
    bool WriteExtra(tl::archive_out& ar) const override { return ar.good(); }
    bool ReadExtra(tl::archive_in& ar) override { return ar.good(); }
    // Six different values, so that a swapped corner or axis cannot pass the JSON test unnoticed.
    tl::Bounds GetBounds(bool) const override { return tl::Bounds(Point(-1, -2, -3), Point(4, 5, 6)); }
    std::shared_ptr<cam::DropTargetBuilder> BuildDropTarget(const cam::DropTargetFactory&, double, double,
                                                            double, std::shared_ptr<tl::progress>) override
    {
        return nullptr;
    }
    json_value ToJson() const override { return CAMGeometryJson("point", GetBounds(false)); }
};

TEST(CAMGeometryTest, BaseOutlineIsEmpty)
{
    const std::shared_ptr<CAMGeometry> source = std::make_shared<PointSource>();
    EXPECT_TRUE(source->GetOutline(1.0).empty());
    // Compares the pointers, not the contents: a clone has to be an object of its own.
    EXPECT_NE(source->Clone(), source);
}

TEST(CAMGeometryTest, JsonFormHasTypeAndBoundsCorners)
{
    const json_value json = PointSource().ToJson();
    // Exactly TYPE and BOUNDS: a further member would fail here even with both of these right.
    EXPECT_EQ(json.member_count(), 2);
    std::string type;
    ASSERT_TRUE(json.get("TYPE").get_string(type));
    EXPECT_EQ(type, "point");
    struct Corner
    {
        const char* name;
        const char* corner;
        const char* axis;
        double value;
    };
    const std::vector<Corner> corners = {
        {"min x", "min", "x", -1}, {"min y", "min", "y", -2}, {"min z", "min", "z", -3},
        {"max x", "max", "x", 4},  {"max y", "max", "y", 5},  {"max z", "max", "z", 6},
    };
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.name);
        double value = 0.0;
        ASSERT_TRUE(json.get("BOUNDS").get(c.corner).get(c.axis).get_double(value, false));
        EXPECT_EQ(value, c.value);
    }
}

} // namespace

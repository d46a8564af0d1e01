/*
 * Pins down how tl::cl_point packs its flags into one 32-bit word beside a float position. The
 * layout tests set a field through its setter and then read the raw word through Word, so a value
 * that lands on the wrong bits shows up even when setter and getter agree with each other. Later
 * tests check that copies, arena points and the conversions to polylines and vectors carry
 * position and order along, and that a second set of accessor names reaches the same fields.
 */
#include "camlib/dropcutter/cl_point.h"

#include "tl/core/ArenaAllocator.h"
#include "tl/geometry/Polyline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

namespace {

// Copies the bytes of the bit-field struct into an integer, so one comparison covers every field
// at once, the reserved one included. The bit constants below hold for the bit-field order of the
// platform ABI.
std::uint32_t Word(const tl::cl_point& p)
{
    std::uint32_t w;
    std::memcpy(&w, &p.flags, sizeof w);
    return w;
}

constexpr std::uint32_t kMarkedBit = 1u << 23;
constexpr std::uint32_t kHeightUnsetBit = 1u << 27;

TEST(ClPoint, NewPointHasOnlyMarkedAndHeightUnset)
{
    const tl::cl_point a;
    const tl::cl_point b(Point(1.5, -2.25, 3.0));
    for (const tl::cl_point* p : {&a, &b}) {
        EXPECT_EQ(Word(*p), kMarkedBit | kHeightUnsetBit);
        EXPECT_TRUE(p->IsMarked());
        EXPECT_TRUE(p->IsHeightUnset());
        EXPECT_FALSE(p->IsExcluded());
        EXPECT_EQ(p->GetHeight(), 0.0);
    }
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(b.x, 1.5f);
    EXPECT_EQ(b.y, -2.25f);
    EXPECT_EQ(b.z, 3.0f);
}

TEST(ClPoint, EveryFieldSitsAtItsBits)
{
    struct Case
    {
        std::string name;
        void (*set)(tl::cl_point&);
        std::uint32_t bits; // bits that must change from a new point's word
    };
    const std::vector<Case> cases = {
        {"height", [](tl::cl_point& p) { p.SetHeight(0.5); }, (50000u) | kHeightUnsetBit},
        {"kind", [](tl::cl_point& p) { p.SetKind(5); }, 5u << 18},
        {"contact", [](tl::cl_point& p) { p.SetContactKind(3); }, 3u << 21},
        {"marked", [](tl::cl_point& p) { p.SetMarked(false); }, kMarkedBit},
        {"net sample", [](tl::cl_point& p) { p.SetNetSample(true); }, 1u << 25},
        {"excluded", [](tl::cl_point& p) { p.SetExcluded(true); }, 1u << 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tl::cl_point p;
        c.set(p);
        // XOR with a new point's word leaves just the bits the setter flipped. SetHeight(0.5)
        // therefore shows 50000 plus the height-unset bit it clears, and SetMarked(false) shows
        // the marked bit, which starts out set.
        EXPECT_EQ(Word(p) ^ (kMarkedBit | kHeightUnsetBit), c.bits);
    }
}

TEST(ClPoint, HeightCodes)
{
    struct Case
    {
        std::string name;
        double value;
        std::uint32_t code;
    };
    // A height is stored in steps of 1/100000: 7.5e-6 is 0.75 of a step and rounds to 1, while 1.7
    // stops at 100000.
    const std::vector<Case> setHeight = {
        {"negative takes the magnitude", -0.5, 50000},
        {"above one is clamped", 1.7, 100000},
        {"rounded to the nearest code", 7.5e-6, 1},
        {"zero", 0.0, 0},
    };
    for (const Case& c : setHeight) {
        SCOPED_TRACE(c.name);
        tl::cl_point p;
        p.SetHeight(c.value);
        EXPECT_EQ(p.flags.height, c.code);
        EXPECT_FALSE(p.IsHeightUnset());
        EXPECT_DOUBLE_EQ(p.GetHeight(), c.code / 100000.0);
    }
    // The code comes from the normal's z alone, without normalising: (0.6, 0, 1.0) still gives
    // 100000. Nothing is clamped here, so 3.0 gives 300000, of which the low 18 bits, 37856,
    // remain.
    const std::vector<Case> fromNormal = {
        {"downward normal", -0.8, 80000},
        {"unit", 1.0, 100000},
        {"no clamp, kept to 18 bits", 3.0, 300000u & 0x3FFFFu},
    };
    for (const Case& c : fromNormal) {
        SCOPED_TRACE(c.name);
        tl::cl_point p;
        p.SetHeightFromNormal(Pointf(0.6f, 0.0f, static_cast<float>(c.value)));
        EXPECT_EQ(p.flags.height, c.code);
        EXPECT_FALSE(p.IsHeightUnset());
    }
}

TEST(ClPoint, SettersMaskTheirValues)
{
    tl::cl_point p;
    // Contact keeps two bits, so 7 becomes 3; kind keeps three, so 9 becomes 1 instead of spilling
    // into its neighbour.
    p.SetContactKind(7);
    EXPECT_EQ(p.flags.contact, 3u);
    p.SetKind(9);
    EXPECT_EQ(p.flags.kind, 1u);
    EXPECT_EQ(Word(p) & 0xF0000000u, 0u);
}

TEST(ClPoint, CopyKeepsPositionAndAllBits)
{
    tl::cl_point p(Point(1, 2, 3));
    p.SetHeight(0.25);
    p.SetKind(4);
    p.SetContactKind(2);
    p.SetMarked(false);
    // Written directly, so that a copy which carried over the named fields but dropped this one
    // would fail the word comparison.
    p.flags.reserved = 1;
    p.SetNetSample(true);
    p.SetExcluded(true);
    const tl::cl_point q(p);
    tl::cl_point r;
    r = p;
    EXPECT_EQ(Word(q), Word(p));
    EXPECT_EQ(Word(r), Word(p));
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.z, 3.0f);
}

TEST(ClPoint, PositionRoundTripsThroughPoint)
{
    // These values don't fit a float; 1e7 + 0.3 becomes 1e7, for instance. The loss happens once,
    // on construction, and widening to double and narrowing again must then be exact.
    const tl::cl_point p(Point(0.1, 1e7 + 0.3, -123.456789));
    const Point wide = p;
    const tl::cl_point back(wide);
    EXPECT_EQ(back.x, p.x);
    EXPECT_EQ(back.y, p.y);
    EXPECT_EQ(back.z, p.z);
    EXPECT_EQ(wide.x, static_cast<double>(p.x));
}

TEST(ClPoint, ArenaPointsAndConversions)
{
    ArenaAllocator arena(1024);
    tl::cl_point seed(Point(1, 2, 3));
    seed.SetContactKind(3);
    tl::cl_point* a = NewClPoint(arena, seed);
    tl::cl_point* b = new (NewClPoint(arena)) tl::cl_point(Point(4, 5, 6));
    ASSERT_NE(a, b);
    EXPECT_EQ(Word(*a), Word(seed));
    EXPECT_EQ(a->x, 1.0f);

    const std::list<tl::cl_point*> refs = {a, b, a};
    CPolyline poly;
    poly.AddPoint(Point(-1, -1, -1));
    // The range starts at the second pointer and is appended after the point already in poly,
    // giving (-1, -1, -1), b, a.
    EXPECT_TRUE(ClPointRangeToPolyline(std::next(refs.begin()), refs.end(), poly));
    ASSERT_EQ(poly.Size(), 3);
    EXPECT_EQ(poly[1], Point(4, 5, 6));
    EXPECT_EQ(poly[2], Point(1, 2, 3));

    const std::list<tl::cl_point> values = {seed, *b};
    CPolyline all;
    EXPECT_TRUE(ClPointListToPolyline(values, all));
    ASSERT_EQ(all.Size(), 2);
    EXPECT_EQ(all[1], Point(4, 5, 6));

    CPolyline part;
    EXPECT_TRUE(ClPointValuesToPolyline(std::next(values.begin()), values.end(), part));
    ASSERT_EQ(part.Size(), 1);
    EXPECT_EQ(part[0], Point(4, 5, 6));

    std::vector<tl::cl_point> vec;
    EXPECT_TRUE(ClPointListToVector(refs, vec));
    ASSERT_EQ(vec.size(), 3u);
    EXPECT_EQ(Word(vec[0]), Word(seed));
    EXPECT_EQ(vec[1].z, 6.0f);
}

TEST(ClPoint, DeleteClPointListEmptiesTheList)
{
    std::list<tl::cl_point*> heap = {new tl::cl_point(Point(1, 1, 1)), new tl::cl_point()};
    DeleteClPointList(heap);
    EXPECT_TRUE(heap.empty());
}

} // namespace

TEST(ClPoint, TheCommandsNamesReachTheSameBits)
{
    tl::cl_point p;
    EXPECT_TRUE(p.HasNoHeight());
    EXPECT_TRUE(p.IsMarked());
    EXPECT_EQ(p.GetSide(), 0);
    // The side shares the three bits of kind, so 9 is cut to 1 here too.
    p.SetSide(9);
    EXPECT_EQ(p.GetSide(), 1);
    EXPECT_EQ(p.flags.kind, 1u);
    p.SetMark(false);
    EXPECT_FALSE(p.IsMarked());
    p.SetOnRow(true);
    EXPECT_EQ(p.flags.netSample, 1u);
    p.SetHeight(0.5);
    EXPECT_FALSE(p.HasNoHeight());
}

/*
 * Checks the STL and DXF triangle writers by writing real files to a temporary location, reading
 * them back whole and comparing them with bytes built by hand. The normal cycle is Open, then
 * AddTriangle for each triangle, then Close, which completes the file and leaves the writer ready
 * to be opened again. Further tests step outside that cycle: calls on a closed writer, a path that
 * cannot be opened, a device that refuses data, destruction while still open, and the choice of
 * writer from a file name.
 */
#include "core/test_temp.h"
#include "tl/mesh/FileWriter3d.h"

#include "core/test_locale.h"
#include "tl/core/file_utils.h"
#include "tl/core/str.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::wstring TempWidePath(const std::string& name)
{
    return tl::test::TempPath("filewriter3d_" + name).wstring();
}

// EXPECT_TRUE does not stop the caller, so after a failed read the test goes on with whatever
// bytes holds and usually reports a second mismatch there.
std::string ReadAll(const std::wstring& path)
{
    std::string bytes;
    EXPECT_TRUE(readFile(path, bytes));
    return bytes;
}

// Copies the float in the byte order of the host, while the triangle count in the golden test is
// spelled out low byte first. The two agree on a little-endian machine.
void AppendFloat(std::string& out, float v)
{
    char b[4];
    std::memcpy(b, &v, 4);
    out.append(b, 4);
}

// Values such as 0.1 and 1.0 / 3.0 have no exact binary form, so the expected bytes depend on the
// narrowing from double to float. -0.0625 and -7.125 convert exactly.
const Point kA(0.1, -2.5, 3.0);
const Point kB(1e6, 0.0, -0.0625);
const Point kC(-7.125, 8.5, 1.0 / 3.0);
const Point kN(0.0, 0.6, -0.8);

TEST(STLWriter, OneTriangleGoldenBytes)
{
    const std::wstring path = TempWidePath("one.stl");
    tl::STLWriter writer;
    ASSERT_TRUE(writer.Open(path));
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_TRUE(writer.AddTriangle(kA, kB, kC, kN));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(writer.IsOpen());

    // The title takes 13 bytes and resize fills the rest of the 80-byte header with zeros. The
    // triangle count follows at offset 80 and the first triangle at offset 84.
    std::string expected = "Tolvane Solid";
    expected.resize(80, '\0');
    expected.append("\x01\x00\x00\x00", 4);
    // The normal comes before the three corners in the record, although AddTriangle takes it last.
    for (const Point* p : {&kN, &kA, &kB, &kC}) {
        AppendFloat(expected, static_cast<float>(p->x));
        AppendFloat(expected, static_cast<float>(p->y));
        AppendFloat(expected, static_cast<float>(p->z));
    }
    // Two zero bytes end the record: 12 floats of 4 bytes plus 2 make the 50 bytes per triangle
    // that the size test relies on.
    expected.append(2, '\0');
    EXPECT_EQ(ReadAll(path), expected);
    std::filesystem::remove(path);
}

TEST(STLWriter, SizeAndCountFollowTheTrianglesSinceOpen)
{
    const std::wstring path = TempWidePath("count.stl");
    tl::STLWriter writer;
    // One writer reopens one path with 0, 3 and then 1 triangles. Going from 3 down to 1 shows
    // that Open resets the count and truncates the file: the size must fall from 234 to 134 bytes,
    // with no remainder of the longer file.
    for (uint32_t n : {0u, 3u, 1u}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(writer.Open(path));
        for (uint32_t i = 0; i < n; ++i) writer.AddTriangle(kA, kB, kC, kN);
        ASSERT_TRUE(writer.Close());
        const std::string bytes = ReadAll(path);
        ASSERT_EQ(bytes.size(), 84u + 50u * n);
        uint32_t count = 0;
        std::memcpy(&count, bytes.data() + 80, 4);
        EXPECT_EQ(count, n);
        // Bytes 13 to 79 of the header must still be zero after the count has been filled in, so a
        // write at the wrong offset would show here.
        EXPECT_EQ(bytes.substr(13, 67), std::string(67, '\0'));
    }
    std::filesystem::remove(path);
}

// The same triangle goes through an explicit Close and through the destructor alone, and both
// files must come out identical, count included.
TEST(STLWriter, DestroyingAnOpenWriterCompletesTheFile)
{
    const std::wstring closed = TempWidePath("closed.stl");
    const std::wstring dropped = TempWidePath("dropped.stl");
    {
        tl::STLWriter writer;
        ASSERT_TRUE(writer.Open(closed));
        writer.AddTriangle(kA, kB, kC, kN);
        ASSERT_TRUE(writer.Close());
        EXPECT_FALSE(writer.Close()) << "a second close";
    }
    {
        // The inner scope matters: the writer has to be destroyed before the file is read, or the
        // comparison would see an unfinished file.
        tl::STLWriter writer;
        ASSERT_TRUE(writer.Open(dropped));
        writer.AddTriangle(kA, kB, kC, kN);
    }
    EXPECT_EQ(ReadAll(dropped), ReadAll(closed));
    std::filesystem::remove(closed);
    std::filesystem::remove(dropped);
}

TEST(FileWriter3d, AWriterThatIsNotOpenWritesNothing)
{
    for (const char* extension : {"stl", "dxf"}) {
        SCOPED_TRACE(extension);
        // The name only selects the writer class here. The writer comes back closed, so the calls
        // below run before any Open.
        std::shared_ptr<tl::FileWriter3d> writer =
            tl::CreateFileWriter3d(toWide(std::string("x.") + extension));
        ASSERT_TRUE(writer);
        EXPECT_FALSE(writer->IsOpen());
        EXPECT_FALSE(writer->AddTriangle(kA, kB, kC, kN));
        EXPECT_FALSE(writer->Close());
        // The directory does not exist, so Open fails. The writer must then behave just as it did
        // before the attempt, which is why the same three checks are repeated.
        EXPECT_FALSE(writer->Open(TempWidePath("no_such_dir/x.") + toWide(extension)));
        EXPECT_FALSE(writer->IsOpen());
        EXPECT_FALSE(writer->AddTriangle(kA, kB, kC, kN));
        EXPECT_FALSE(writer->Close());
    }
}

TEST(FileWriter3d, AFailedWriteIsNotReportedAsSuccess)
{
    // On Linux this device can be opened, but writes to it fail as on a full disk. Where it does
    // not exist the test is skipped.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    for (const char* extension : {"stl", "dxf"}) {
        SCOPED_TRACE(extension);
        std::shared_ptr<tl::FileWriter3d> writer =
            tl::CreateFileWriter3d(toWide(std::string("x.") + extension));
        ASSERT_TRUE(writer->Open(L"/dev/full"));
        // The results of AddTriangle are ignored on purpose, because buffered output may be
        // accepted long before the device refuses it. Close is the call that has to report the
        // loss, and it must leave the writer closed even so.
        for (int i = 0; i < 200; ++i) writer->AddTriangle(kA, kB, kC, kN);
        EXPECT_FALSE(writer->Close());
        EXPECT_FALSE(writer->IsOpen());
    }
}

// Each line gets a CR LF ending, the last one included, so the results of several calls can be
// joined directly.
std::string DxfLines(std::initializer_list<const char*> lines)
{
    std::string out;
    for (const char* line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

TEST(DXFWriter, OneTriangleGoldenTextUnderACommaLocale)
{
    // Under a locale with a decimal comma, number formatting that follows the locale would write
    // 0,100000. The assertion stops the test if the guard is not active, since a pass would then
    // prove nothing.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    const std::wstring path = TempWidePath("one.dxf");
    tl::DXFWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // The normal has values found nowhere else in the test, and 7.777 must not turn up in the
    // text: this format receives only the corners.
    EXPECT_TRUE(writer.AddTriangle(kA, kB, kC, Point(7.777, 7.777, 7.777)));
    EXPECT_TRUE(writer.Close());

    // The text alternates group codes and values. A 3DFACE has four corners, so the third is
    // repeated under codes 13, 23 and 33. Coordinates carry six decimals: 1.0 / 3.0 becomes
    // 0.333333 and 1e6 becomes 1000000.000000. The face lies on layer 2, which the LAYER table
    // declares.
    const std::string expected = DxfLines({"999", "DXF created by Tolvane",
                                           "0",   "SECTION",
                                           "2",   "HEADER",
                                           "9",   "$ACADVER",
                                           "1",   "AC1006",
                                           "9",   "$INSBASE",
                                           "10",  "0.0",
                                           "20",  "0.0",
                                           "30",  "0.0",
                                           "9",   "$EXTMIN",
                                           "10",  "0.0",
                                           "20",  "0.0",
                                           "9",   "$EXTMAX",
                                           "10",  "1000.0",
                                           "20",  "1000.0",
                                           "0",   "ENDSEC",
                                           "0",   "SECTION",
                                           "2",   "TABLES",
                                           "0",   "TABLE",
                                           "2",   "LTYPE",
                                           "70",  "1",
                                           "0",   "LTYPE",
                                           "2",   "CONTINUOUS",
                                           "70",  "64",
                                           "3",   "Solid line",
                                           "72",  "65",
                                           "73",  "0",
                                           "40",  "0.000000",
                                           "0",   "ENDTAB",
                                           "0",   "TABLE",
                                           "2",   "LAYER",
                                           "70",  "6",
                                           "0",   "LAYER",
                                           "2",   "1",
                                           "70",  "64",
                                           "62",  "7",
                                           "6",   "CONTINUOUS",
                                           "0",   "LAYER",
                                           "2",   "2",
                                           "70",  "64",
                                           "62",  "7",
                                           "6",   "CONTINUOUS",
                                           "0",   "ENDTAB",
                                           "0",   "TABLE",
                                           "2",   "STYLE",
                                           "70",  "0",
                                           "0",   "ENDTAB",
                                           "0",   "ENDSEC",
                                           "0",   "SECTION",
                                           "2",   "BLOCKS",
                                           "0",   "ENDSEC",
                                           "0",   "SECTION",
                                           "2",   "ENTITIES"}) +
                                 DxfLines({" 0",  "3DFACE",    " 8",  "2",         " 10", "0.100000",
                                           " 20", "-2.500000", " 30", "3.000000",  " 11", "1000000.000000",
                                           " 21", "0.000000",  " 31", "-0.062500", " 12", "-7.125000",
                                           " 22", "8.500000",  " 32", "0.333333",  " 13", "-7.125000",
                                           " 23", "8.500000",  " 33", "0.333333"}) +
                                 DxfLines({"0", "ENDSEC", "0", "EOF"});
    EXPECT_EQ(ReadAll(path), expected);
    std::filesystem::remove(path);
}

TEST(FileWriter3d, CreateChoosesTheWriterByExtension)
{
    enum Kind
    {
        None,
        Stl,
        Dxf
    };
    struct Case
    {
        std::string name;
        std::wstring path;
        Kind kind;
    };
    // Blanks and trailing points are dropped before the extension is examined, so "part.stl."
    // still gives the STL writer. "  a.s  " shrinks to three characters, too few for a point and a
    // three-letter extension.
    const std::vector<Case> cases = {
        {"stl", L"/tmp/part.stl", Stl},
        {"capitals", L"PART.STL", Stl},
        {"point after the extension", L"part.stl.", Stl},
        {"surrounding blanks", L"  part.dxf \t", Dxf},
        {"mixed case dxf", L"a.DxF", Dxf},
        {"only the last extension counts", L"part.dxf.stl", Stl},
        {"three characters", L".st", None},
        {"three characters after stripping", L"  a.s  ", None},
        {"no point", L"partstl", None},
        {"other extension", L"part.obj", None},
        {"nothing after the point", L"part.", None},
        {"only points", L"....", None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<tl::FileWriter3d> writer = tl::CreateFileWriter3d(c.path);
        // dynamic_cast of a null pointer gives null, so for a None case the two checks together
        // also prove that no writer of either class was made.
        EXPECT_EQ(dynamic_cast<tl::STLWriter*>(writer.get()) != nullptr, c.kind == Stl);
        EXPECT_EQ(dynamic_cast<tl::DXFWriter*>(writer.get()) != nullptr, c.kind == Dxf);
        if (writer) {
            EXPECT_FALSE(writer->IsOpen());
        }
    }
}

} // namespace

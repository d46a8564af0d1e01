/*
 * Saves jobs that hold a relief, loads them back, and damages the file in several ways to see that
 * loading refuses it and leaves the document as it was. Documents are compared through State, the
 * text of their serialized form. The relief part depends on the form that SetUp registers; the
 * last test takes it away and must put it back, because the fixture does not hold it.
 */
#include "relief/relief_fixtures.h"

#include "camlib/tools/Stock.h"
#include "relief/ReliefJobForm.h"
#include "tl/core/deflate.h"
#include "tl/core/file_utils.h"
#include "tolvane/job/Job.h"
#include "tolvane/job/JobFile.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using relief_test::Picture;
using relief_test::Relief;

std::string State(CTolvaneDoc& doc)
{
    json_value root;
    // EXPECT and not ASSERT, which can only be used in functions returning void; a failure is
    // recorded and the caller goes on.
    EXPECT_TRUE(SerializeJob(root, 0, doc));
    std::string text;
    root.write(text, 0);
    return text;
}

class ReliefJobFile : public relief_test::TempDir
{
protected:
    void SetUp() override
    {
        // The framework calls only the most derived SetUp, so the base's has to be called from
        // here.
        TempDir::SetUp();
        RegisterReliefJobForm();
    }

    /// A job over a relief whose heights, origin and cell sizes are exact at
    /// six decimals (the file's number format).
    static std::shared_ptr<CTolvaneDoc> Sample()
    {
        auto doc = std::make_shared<CTolvaneDoc>();
        // Greys 0 to 204 in steps of 51 spread over 12.75 put the columns 12.75 / 4 = 3.1875
        // apart.
        auto relief = Relief(Picture(5, 4, [](int c, int) { return c * 51; }), 0.5, 12.75);
        relief->Translate(Point(2.5, -1.25, 0.5));
        doc->SetGeometry(relief);
        doc->GetJob()->SetStock(CRectStock::Make(Point(0, -3, -1), Point(6, 3, 14)));
        doc->GetJob()->SetTolerance(0.02);
        return doc;
    }
};

TEST_F(ReliefJobFile, SavedReliefJobLoadsEqualInEveryMember)
{
    const auto doc = Sample();
    std::wstring why;
    ASSERT_TRUE(SaveJobFile(*doc, WPath("relief.tlf"), &why));
    auto loaded = std::make_shared<CTolvaneDoc>();
    ASSERT_TRUE(LoadJobFile(*loaded, WPath("relief.tlf"), &why));
    EXPECT_EQ(State(*loaded), State(*doc));
    const auto relief = std::dynamic_pointer_cast<tlReliefModel>(loaded->GetGeometry());
    ASSERT_TRUE(relief);
    EXPECT_EQ(relief->GetGridWidth(), 5);
    // GetHeight includes the origin's z: the lightest column reaches the full 12.75, lifted by
    // 0.5.
    EXPECT_FLOAT_EQ(relief->GetHeight(4, 0), 0.5 + 12.75);
    EXPECT_EQ(relief->GetImage().GetRed(4, 0), 204);
}

struct BadRelief
{
    const char* name;
    std::function<void(json_value&)> damage;
};

TEST_F(ReliefJobFile, DamagedReliefsAreRefusedWithTheDocumentUnchanged)
{
    const auto source = Sample();
    json_value good;
    ASSERT_TRUE(SerializeJob(good, 0, *source));
    const std::vector<BadRelief> cases = {
        {"a height that is no number",
         [](json_value& r) { r["relief"]["relief"]["data"].item(3).set_object(); }},
        {"grid larger than its heights",
         [](json_value& r) {
             // Each size fits an int but the product, 4e18, does not, so a comparison with the
             // number of heights made in 32 bits could be fooled.
             r["relief"]["relief"]["w"].set_int(2000000000);
             r["relief"]["relief"]["h"].set_int(2000000000);
         }},
        {"image larger than its bytes", [](json_value& r) { r["relief"]["image"]["h"].set_int(1 << 30); }},
        {"relief of the wrong kind", [](json_value& r) { r["relief"].set_double(1.0); }},
        {"relief missing", [](json_value& r) { r.remove_member("relief"); }},
    };
    for (const BadRelief& c : cases) {
        SCOPED_TRACE(c.name);
        json_value root = good;
        c.damage(root);
        std::string text, compressed;
        root.write(text, 0);
        // Packed properly, so that the refusal comes from the damaged member and not from
        // unpacking.
        ASSERT_TRUE(compressString(text, compressed));
        ASSERT_TRUE(writeFile(WPath("bad.tlf"), compressed));
        const auto doc = Sample();
        const auto geometry = doc->GetGeometry();
        const std::string before = State(*doc);
        std::wstring why;
        EXPECT_FALSE(LoadJobFile(*doc, WPath("bad.tlf"), &why));
        EXPECT_FALSE(why.empty());
        // The same object must still be there, not an equal one built anew; State then compares
        // the contents.
        EXPECT_EQ(doc->GetGeometry(), geometry);
        EXPECT_EQ(State(*doc), before);
    }
}

TEST_F(ReliefJobFile, CutReliefFilesAreRefused)
{
    const auto source = Sample();
    ASSERT_TRUE(SaveJobFile(*source, WPath("good.tlf")));
    std::string raw;
    ASSERT_TRUE(readFile(WPath("good.tlf"), raw));
    auto doc = std::make_shared<CTolvaneDoc>();
    const std::string before = State(*doc);
    // Lengths 0, 64, 128 and so on, staying below the full size: the empty file is tried, the
    // intact one is not.
    for (std::size_t cut = 0; cut < raw.size(); cut += 64) {
        ASSERT_TRUE(writeFile(WPath("cut.tlf"), raw.substr(0, cut)));
        EXPECT_FALSE(LoadJobFile(*doc, WPath("cut.tlf"))) << "cut at " << cut;
    }
    EXPECT_EQ(State(*doc), before);
}

TEST_F(ReliefJobFile, WithoutTheReliefFormSavingFailsAndKeepsTheOldFile)
{
    const auto doc = Sample();
    ASSERT_TRUE(writeFile(WPath("old.tlf"), "previous job"));
    SetReliefJobForm({});
    std::wstring why;
    const bool saved = SaveJobFile(*doc, WPath("old.tlf"), &why);
    // Put back before the checks, since a failed ASSERT returns from the test and would leave the
    // form empty.
    RegisterReliefJobForm();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(why.empty());
    std::string kept;
    ASSERT_TRUE(readFile(WPath("old.tlf"), kept));
    EXPECT_EQ(kept, "previous job");
}

} // namespace

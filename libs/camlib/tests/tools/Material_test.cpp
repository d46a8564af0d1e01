/*
 * Checks how a Material derives its texts, how it survives archiving and what it exports. The full
 * constructor builds the description from group and name and the id from that description, while
 * Serialize later moves the stored texts as they are. Serialize works both ways: 0 writes the
 * fields into a json_value, 1 reads them back over what the object already holds.
 */
#include "camlib/tools/Material.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Numbers are compared exactly, not within a tolerance, so a round trip must give back the very
// same doubles.
void ExpectSameFields(const Material& a, const Material& b)
{
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.group, b.group);
    EXPECT_EQ(a.desc, b.desc);
    EXPECT_EQ(a.uuid, b.uuid);
    EXPECT_EQ(a.chipload, b.chipload);
    EXPECT_EQ(a.sfm, b.sfm);
    EXPECT_EQ(a.power, b.power);
    EXPECT_EQ(a.maxdoc, b.maxdoc);
    EXPECT_EQ(a.finishAllowance, b.finishAllowance);
    EXPECT_EQ(a.plungeConstant, b.plungeConstant);
}

TEST(MaterialTest, DefaultMaterialHasNoDerivedTexts)
{
    // The default constructor sets name and group but derives nothing from them, so desc and uuid
    // stay empty.
    const Material m;
    EXPECT_EQ(m.name, "6061");
    EXPECT_EQ(m.group, "Aluminum");
    EXPECT_EQ(m.desc, "");
    EXPECT_EQ(m.uuid, "");
    EXPECT_EQ(m.chipload, 0.05);
    EXPECT_EQ(m.sfm, 300.0);
    EXPECT_EQ(m.power, 700.0);
    EXPECT_EQ(m.maxdoc, 5.0);
    EXPECT_EQ(m.finishAllowance, 0.05);
    EXPECT_EQ(m.plungeConstant, 4.0);
}

TEST(MaterialTest, DescriptionAndIdFollowGroupAndName)
{
    const Material mdf("Wood", "MDF", 0.005, 1000, 190, 0, 0.05, 2);
    EXPECT_EQ(mdf.group, "Wood");
    EXPECT_EQ(mdf.name, "MDF");
    EXPECT_EQ(mdf.desc, "Wood - MDF");
    EXPECT_EQ(mdf.chipload, 0.005);
    EXPECT_EQ(mdf.sfm, 1000.0);
    EXPECT_EQ(mdf.power, 190.0);
    EXPECT_EQ(mdf.maxdoc, 0.0);
    EXPECT_EQ(mdf.finishAllowance, 0.05);
    EXPECT_EQ(mdf.plungeConstant, 2.0);

    // The id is the digest of "MAT-" and the description (sha256sum of the
    // text), so it is the same in every run.
    EXPECT_EQ(Material("Aluminum", "6061", 1, 2, 3, 4, 5, 6).uuid,
              "a96511294beb9bc46a8aa7bb1b95bb97d49e95d284537c946dfe0a797dd46e51");
    // Quite different numbers leave the id alone; changing only the name or only the group, as
    // below, changes it.
    EXPECT_EQ(Material("Wood", "MDF", 9, 9, 9, 9, 9, 9).uuid, mdf.uuid);
    EXPECT_NE(Material("Wood", "Soft", 0.005, 1000, 190, 0, 0.05, 2).uuid, mdf.uuid);
    EXPECT_NE(Material("Plastic", "MDF", 0.005, 1000, 190, 0, 0.05, 2).uuid, mdf.uuid);

    // With an empty group the separator goes too: the text is "Wax", not " - Wax".
    const Material wax("", "Wax", 0.008, 800, 75, 0, 0.02, 1);
    EXPECT_EQ(wax.desc, "Wax");
    EXPECT_NE(wax.uuid, Material("Other", "Wax", 0.008, 800, 75, 0, 0.02, 1).uuid);
}

TEST(MaterialTest, ArchiveRoundTripThroughTextUnderCommaLocale)
{
    // A decimal comma would turn 0.0005 into 0,0005 and break the JSON text; with an inactive
    // guard the test would prove nothing.
    tl::test::ScopedCommaLocale guard;
    ASSERT_TRUE(guard.active());

    Material original("Metal", "Brass", 0.0005, 175, 556, 0.25, 0.008, 3);
    json_value node;
    EXPECT_TRUE(original.Serialize(0, node));
    // Ten compared fields plus isMM.
    EXPECT_EQ(node.member_count(), 11);
    bool isMM = true;
    ASSERT_TRUE(node.get("isMM").get_bool(isMM, false));
    EXPECT_FALSE(isMM);

    std::string text;
    ASSERT_TRUE(node.write(text));
    json_value parsed;
    ASSERT_TRUE(parsed.parse(text)) << text;

    Material read;
    EXPECT_TRUE(read.Serialize(1, parsed));
    ExpectSameFields(read, original);

    // The unit flag is dropped whatever it holds.
    parsed["isMM"].set_bool(true);
    Material readMM;
    EXPECT_TRUE(readMM.Serialize(1, parsed));
    ExpectSameFields(readMM, original);
}

TEST(MaterialTest, ReadingKeepsFieldsWhoseKeyIsMissingOrMistyped)
{
    const Material stored("Plastic", "Delrin", 0.003, 600, 152, 0, 0.01, 2);
    json_value file;
    ASSERT_TRUE(Material(stored).Serialize(0, file));
    file.remove_member("desc");
    file["sfm"].set_array();
    file["power"].set_string("152.5"); // numeric text is a number
    file["chipload"].set_int(1);       // so is an integer

    Material current("Wood", "Hard", 0.005, 1000, 228, 0, 0.03, 1);
    // One unreadable field makes the whole call return false, yet the readable ones are still
    // taken. The description is not rebuilt either, so "Wood - Hard" ends up beside the name
    // Delrin.
    EXPECT_FALSE(current.Serialize(1, file));
    EXPECT_EQ(current.desc, "Wood - Hard");
    EXPECT_EQ(current.sfm, 1000.0);
    EXPECT_EQ(current.name, "Delrin");
    EXPECT_EQ(current.group, "Plastic");
    EXPECT_EQ(current.uuid, stored.uuid);
    EXPECT_EQ(current.power, 152.5);
    EXPECT_EQ(current.chipload, 1.0);
    EXPECT_EQ(current.finishAllowance, 0.01);

    // Nothing readable at all: every field stays.
    json_value junk(int32_t{3});
    Material untouched = stored;
    EXPECT_FALSE(untouched.Serialize(1, junk));
    ExpectSameFields(untouched, stored);
}

TEST(MaterialTest, ToJsonIsTheArchiveFormWithoutDescription)
{
    const Material m("Other", "Renshape", 0.005, 800, 75, 0, 0.02, 1);
    const json_value json = m.ToJson();
    // The eleven members of the archive form less the description.
    EXPECT_EQ(json.member_count(), 10);
    EXPECT_FALSE(json.has_member("desc"));

    json_value archived;
    ASSERT_TRUE(Material(m).Serialize(0, archived));
    // Comparing compact text catches a difference in number format or type as well as in value.
    for (int i = 0; i < json.member_count(); ++i) {
        const std::string key = json.key_at(i);
        SCOPED_TRACE(key);
        std::string a;
        std::string b;
        json.get(key).write_compact(a);
        archived.get(key).write_compact(b);
        EXPECT_EQ(a, b);
    }
}

} // namespace

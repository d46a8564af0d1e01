// The cutter-location net view drawn for real: its green rows and columns
// and red bend points appear over the stock, and each run replaces the
// overlays of the run before.
#include "view/gl_fixture.h"

#include "commands/CCMDShowCLNet.h"
#include "view/Scene.h"

#include "tl/core/json_value.h"
#include "tolvane/job/TolvaneDoc.h"
#include "tolvane/model/PolygonModel2.h"

#include <gtest/gtest.h>

#include <memory>

using namespace viewtest;

namespace {

bool IsNetGreen(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 90 && image.GetGreen(x, y) > 160 && image.GetBlue(x, y) < 90;
}

bool IsPointRed(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 160 && image.GetGreen(x, y) < 90 && image.GetBlue(x, y) < 90;
}

// The part's orange, lit from above.
bool IsPartColour(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 120 && image.GetGreen(x, y) < 220 &&
           image.GetBlue(x, y) < 100;
}

class ClNetViewTest : public DocumentViewTest
{
protected:
    std::shared_ptr<CTolvaneDoc> MakeDocument() override
    {
        return BoxDocument(Point(0, 0, 0), Point(20, 20, 10));
    }
    CCMDShowCLNet& Command()
    {
        auto* command = dynamic_cast<CCMDShowCLNet*>(FindCommand("show_clnet"));
        EXPECT_NE(command, nullptr);
        return *command;
    }
};

TEST_F(ClNetViewTest, TheNetIsDrawnOverTheStockAndReplacedByTheNextRun)
{
    // The axis marks of the view are green and red too: they are counted
    // before the net is shown.
    const wxImage plain = window->Capture();
    const int plainGreen = CoverageOf(plain, IsNetGreen).count;
    const int plainRed = CoverageOf(plain, IsPointRed).count;
    SaveArtifact(plain, "cutter_location_net_before");

    ASSERT_TRUE(Command().Execute(nullptr, doc.get(), json_value()).IsOk());
    // Rows and columns: many of each over a stock some 20 mm across.
    EXPECT_GT(Command().GetNetPolylines().size(), 40u);
    ASSERT_EQ(Command().GetNetPoints().size(), 1u);
    const wxImage net = window->Capture();
    SaveArtifact(net, "cutter_location_net");
    const Coverage green = CoverageOf(net, IsNetGreen);
    const Coverage red = CoverageOf(net, IsPointRed);
    EXPECT_GT(green.count, plainGreen + 2000);
    // The concave bends lie where the cutter comes down beside the part.
    EXPECT_GT(red.count, plainRed);
    // The net spans the whole stock, not only the part's top.
    const Coverage part = CoverageOf(plain, IsPartColour);
    ASSERT_GT(part.count, 1000);
    EXPECT_GT(green.maxX - green.minX, (part.maxX - part.minX) * 12 / 10);
    EXPECT_GT(green.maxY - green.minY, (part.maxY - part.minY) * 12 / 10);

    // A second run leaves one set of overlays in the scene.
    const std::size_t entries = tl::scene::Get().GetEntryCount();
    ASSERT_TRUE(Command().Execute(nullptr, doc.get(), json_value()).IsOk());
    window->Capture();
    EXPECT_EQ(tl::scene::Get().GetEntryCount(), entries);

    // A run that is refused still takes the last net out of the view.
    doc->SetGeometry(std::make_shared<CPolygonModel2>());
    const Result refused = Command().Execute(nullptr, doc.get(), json_value());
    EXPECT_FALSE(refused.IsOk());
    EXPECT_EQ(refused.GetMessage(), "No file loaded.");
    const wxImage after = window->Capture();
    SaveArtifact(after, "cutter_location_net_removed");
    EXPECT_TRUE(Command().GetNetPolylines().empty());
    EXPECT_TRUE(Command().GetNetPoints().empty());
    EXPECT_EQ(CoverageOf(after, IsNetGreen).count, plainGreen);
}

} // namespace

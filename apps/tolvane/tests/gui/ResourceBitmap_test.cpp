/*
 * Checks that the image helpers size a static bitmap control to the image's pixels divided by the
 * given scale, and that an unknown resource name leaves the control as it was.
 */
#include "gui/UIScale.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include <memory>

namespace {

// A frame that is never shown, holding the bitmap control under test.
class ResourceBitmapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "test");
        // The 7 x 9 start size matches no size expected below, so a call that does nothing cannot
        // pass.
        m_control = new wxStaticBitmap(m_frame, wxID_ANY, wxNullBitmap, wxDefaultPosition, wxSize(7, 9));
    }
    // Destroying the frame also deletes its child control.
    void TearDown() override { m_frame->Destroy(); }

    wxFrame* m_frame = nullptr;
    wxStaticBitmap* m_control = nullptr;
};

} // namespace

TEST_F(ResourceBitmapTest, ShowsTheImageAtAThirdOfItsPixelSize)
{
    ASSERT_EQ(1.0, m_control->GetDPIScaleFactor()) << "the sizes below assume an unscaled display";
    tlGUI::SetImageBitmap(wxImage(300, 150), m_control, 3.0);
    EXPECT_EQ(wxSize(100, 50), m_control->GetMinSize());
    EXPECT_EQ(wxSize(100, 50), m_control->GetSize());
    EXPECT_TRUE(m_control->GetBitmap().IsOk());
}

TEST_F(ResourceBitmapTest, EmbeddedImageByNameAndUnknownNamesLeaveTheControlAlone)
{
    tlGUI::SetResourceBitmap("Drill.png", m_control, 3.0);
    EXPECT_EQ(wxSize(64, 64), m_control->GetMinSize()) << "the drawing is 192 pixels square";
    // Taken after the successful load, so the failed lookup must keep that image's size.
    const wxSize before = m_control->GetSize();

    testing::internal::CaptureStdout();
    tlGUI::SetResourceBitmap("no-such-image.png", m_control, 3.0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, log.find("IMAGE NOT FOUND: no-such-image.png")) << log;
    EXPECT_EQ(before, m_control->GetSize());
    EXPECT_EQ(wxSize(64, 64), m_control->GetMinSize());
}

TEST_F(ResourceBitmapTest, TinyImagesStillGetSmallerCopies)
{
    // Sizes round to nearest: 2 / 3 = 0.67 becomes 1 and 1 / 3 = 0.33 becomes 0.
    tlGUI::SetImageBitmap(wxImage(2, 1), m_control, 3.0);
    EXPECT_EQ(wxSize(1, 0), m_control->GetMinSize());
}

TEST(UIScaleOnScreen, TheTestServerIsUnscaled)
{
    EXPECT_EQ(1.0, GetUIScaleFactor());
    EXPECT_EQ(15.0, ScaleByUI(15.0));
}

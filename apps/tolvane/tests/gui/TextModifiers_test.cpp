/*
 * Checks that a text control marked with a colour gets the right background back at a key stroke,
 * and that a callback timer runs its function on each tick. The marking tests hand events straight
 * to the control's handler chain, so they need neither a shown frame nor an event loop. Each mark
 * is a local of its test body and so leaves that chain before TearDown destroys the frame. Only
 * the timer test's later half waits on real time.
 */
#include "gui/TextModifiers.h"
#include "platform/CallbackTimer.h"

#include "gui/DialogAnswerer.h"

#include "tl/core/Exception.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

class MarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "marks");
        text = new wxTextCtrl(frame, wxID_ANY);
        other = new wxTextCtrl(frame, wxID_ANY);
        button = new wxButton(frame, wxID_ANY, "b");
        text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            ++keysSeen;
            e.Skip();
        });
    }
    void TearDown() override { frame->Destroy(); }

    // Enters at the top of the handler chain, so a handler pushed onto the control sees the key
    // before the counter bound in SetUp.
    bool Key()
    {
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.SetEventObject(text);
        key.m_keyCode = 'a';
        return text->GetEventHandler()->ProcessEvent(key);
    }

    wxFrame* frame = nullptr;
    wxTextCtrl* text = nullptr;
    wxTextCtrl* other = nullptr;
    wxButton* button = nullptr;
    int keysSeen = 0;
};

TEST_F(MarkTest, FirstKeyStrokeGivesThePreviousBackgroundBack)
{
    const wxColour own(10, 20, 30);
    text->SetBackgroundColour(own);
    {
        tlGUI::MarkUntilChar mark;
        mark.AddWindow(text);
        EXPECT_EQ(text->GetBackgroundColour(), tlGUI::kMarkColour);

        wxMouseEvent mouse(wxEVT_MOTION);
        mouse.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(mouse);
        EXPECT_EQ(text->GetBackgroundColour(), tlGUI::kMarkColour) << "other events pass untouched";

        Key();
        EXPECT_EQ(text->GetBackgroundColour(), own);
        EXPECT_EQ(keysSeen, 1) << "the key still reaches the control";

        // The first key does not end the mark's work: red set afterwards gives way to (10, 20, 30)
        // at the next key.
        text->SetBackgroundColour(*wxRED);
        Key();
        EXPECT_EQ(text->GetBackgroundColour(), own) << "set again after someone else changed it";
        EXPECT_EQ(keysSeen, 2);

        EXPECT_THROW(mark.AddWindow(button), tl::Exception);
        EXPECT_THROW(mark.AddWindow(other), tl::Exception) << "one control per instance";
    }
    // With no handler pushed, a window is its own event handler.
    EXPECT_EQ(text->GetEventHandler(), text) << "taken off the control when destroyed";
}

TEST_F(MarkTest, GivenColourWinsOverTheControlsOwn)
{
    tlGUI::MarkUntilChar mark(wxColour(1, 2, 3));
    // Set before AddWindow, so (200, 0, 0) is what a mark without a given colour would restore.
    text->SetBackgroundColour(wxColour(200, 0, 0));
    mark.AddWindow(text);
    Key();
    EXPECT_EQ(text->GetBackgroundColour(), wxColour(1, 2, 3));
}

TEST(CallbackTimer, TicksCallTheFunction)
{
    int calls = 0;
    tlGUI::wxCallbackTimer timer(nullptr, [&calls] { ++calls; });
    timer.Notify();
    timer.Notify();
    EXPECT_EQ(calls, 2);
    tlGUI::wxCallbackTimer empty(nullptr, {});
    empty.Notify();

    tlGUI::wxCallbackTimer real(nullptr, [&calls] { ++calls; });
    real.StartOnce(10);
    // The direct Notify calls left the count at 2, so 3 means one real tick.
    ASSERT_TRUE(tl::test::YieldUntil([&calls] { return calls >= 3; })) << "the timer never fired";
    EXPECT_FALSE(real.IsRunning()) << "a one-shot timer stops once it fired";
    // A second tick would be due before a timer started now with a longer
    // interval fires, so it would have come by then.
    bool later = false;
    wxTimer sentinel;
    sentinel.Bind(wxEVT_TIMER, [&later](wxTimerEvent&) { later = true; });
    sentinel.StartOnce(100);
    ASSERT_TRUE(tl::test::YieldUntil([&later] { return later; })) << "the later timer never fired";
    EXPECT_EQ(calls, 3) << "the one-shot timer fired again";
}

} // namespace

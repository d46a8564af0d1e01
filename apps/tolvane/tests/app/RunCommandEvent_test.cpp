/*
 * Checks that a command event and its clone keep the type, id, name and arguments given at
 * construction, and that arguments left out stay undefined.
 */
#include "app/RunCommandEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(RunCommandEvent, ClonesCarryTheirOwnNameAndArguments)
{
    json_value args;
    args["filename"].set_string("part.stl");
    tlRunCommandEvent event(tlEVT_RUN_COMMAND, 11010, "open_stl_file", args);
    // Changing the caller's object after construction shows whether the event shares it; the clone
    // must still say part.stl.
    args["filename"].set_string("other.stl");

    std::unique_ptr<wxEvent> clone(event.Clone());
    auto* copy = dynamic_cast<tlRunCommandEvent*>(clone.get());
    // A clone that lost its derived type would give null here, and the checks below dereference
    // it.
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(tlEVT_RUN_COMMAND, copy->GetEventType());
    EXPECT_EQ(11010, copy->GetId());
    EXPECT_EQ(wxEVT_CATEGORY_UI, copy->GetEventCategory());
    EXPECT_EQ("open_stl_file", copy->GetCommandName());
    std::string filename;
    EXPECT_TRUE(copy->GetArgs().get("filename").get_string(filename));
    EXPECT_EQ("part.stl", filename) << "the event keeps its own copy";

    const tlRunCommandEvent bare(tlEVT_RUN_COMMAND, 11010, "FitToWindow");
    EXPECT_FALSE(bare.GetArgs().is_valid()) << "no arguments: undefined, not an empty object";
}

#pragma once
// What every model opener leaves behind, checked alike for each file kind.

#include "controller/Tolvane.h"

#include "tolvane/job/TolvaneDoc.h"

#include "tl/core/json_value.h"

#include <gtest/gtest.h>

namespace opener_checks {

// A new job file (unmodified, nothing to undo), and in the queue the
// orientation step alone, with the file's units taken as fixed.
inline void ExpectNewJobThenOrientation(CTolvane& controller)
{
    EXPECT_FALSE(controller.GetDoc()->IsModified());
    EXPECT_FALSE(controller.GetDoc()->CanUndo());
    ASSERT_EQ(controller.GetQueue().size(), 1u);
    EXPECT_EQ(controller.GetQueue().front().name, "orientgeometry");
    bool fixed = false;
    EXPECT_TRUE(controller.GetQueue().front().args.get("fileUnitsFixed").get_bool(fixed, false));
    EXPECT_TRUE(fixed);
}

} // namespace opener_checks

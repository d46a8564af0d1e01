// The inspection list's rows, without a window: one decimal and a point
// whatever the process locale.
#include "dialogs/InspectDialog.h"

#include "core/test_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(InspectRowText, NameThenMinutesWithOneDecimalPoint)
{
    struct Case
    {
        const char* name;
        std::wstring op;
        double minutes;
        std::wstring row;
    };
    const Case cases[] = {
        {"rounded down", L"Rough Operation", 12.34, L"Rough Operation (12.3 minutes)"},
        {"rounded up", L"Waterline", 0.96, L"Waterline (1.0 minutes)"},
        {"no moves", L"Facing", 0.0, L"Facing (0.0 minutes)"},
        {"long job", L"Finish", 1234.56, L"Finish (1234.6 minutes)"},
    };
    const tl::test::ScopedCommaLocale comma;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InspectRowText(c.op, c.minutes), c.row);
    }
}

} // namespace

#include "tl/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace tl {

void AssertionFailed(const char* expr, const char* file, int line)
{
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expr, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace tl

#pragma once
/// Internal invariants. They stay on in every build, release included: a
/// broken invariant in CAM code means wrong G-code, so it must stop the run.

namespace tl {

/// Prints "Assertion failed: <expr>, file <file>, line <line>" to standard
/// error and aborts. Any thread may call it.
[[noreturn]] void AssertionFailed(const char* expr, const char* file, int line);

} // namespace tl

/// Checks an invariant; the message carries the expression text as written.
#define TL_ASSERT(expr) ((expr) ? (void)0 : ::tl::AssertionFailed(#expr, __FILE__, __LINE__))

/// Checks an invariant and reports `text` in place of the expression.
#define TL_ASSERT_MSG(expr, text) ((expr) ? (void)0 : ::tl::AssertionFailed(text, __FILE__, __LINE__))

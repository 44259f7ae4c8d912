#pragma once

namespace ravelpix {

// Misuse of the program's own parts (a second waiter, a task awaited twice): a fault in the
// code, not in anything a user did. The core has no exceptions, so it says so and ends here,
// in every build. Out of line, so that the checks cost the passes nothing but a test.
[[noreturn, gnu::cold, gnu::noinline]] void programming_fault(const char* what);

} // namespace ravelpix

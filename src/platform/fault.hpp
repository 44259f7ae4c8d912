#pragma once
#include <cstdio>
#include <cstdlib>

namespace ravelpix {

// Misuse of the program's own parts (a second waiter, a task awaited twice): a fault in the
// code, not in anything a user did. The core has no exceptions, so it says so and ends here,
// in every build.
[[noreturn, gnu::cold]] inline void programming_fault(const char* what) {
    std::fprintf(stderr, "ravelpix: programming fault: %s\n", what);
    std::abort();
}

} // namespace ravelpix

/*
 * Writes the reason to stderr, then aborts, so no caller resumes.
 */
#include "platform/fault.hpp"

#include <cstdio>
#include <cstdlib>

namespace ravelpix {

void programming_fault(const char* what) {
    std::fprintf(stderr, "ravelpix: programming fault: %s\n", what);
    std::abort();
}

} // namespace ravelpix

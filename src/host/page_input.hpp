#pragma once

namespace ravelpix {

// Tells the page's script that the program now waits for a key (true) or no longer does, so
// that it can bring up the on-screen keyboard and put it away again.
void tell_page_waiting(bool waiting);

} // namespace ravelpix

#pragma once
#include <string>

namespace ravelpix {

// The folder a path is in: "." for a bare name.
std::string folder_of(const std::string& path);

// A hidden name beside a file being written, which no other run picks at the same moment and
// which says whose it is: .ravelpix-PID-XXXXXX.
std::string temporary_name(const std::string& folder, unsigned attempt);

// Removes the temporary files that runs killed in the middle of a save left in a folder: ours,
// of a process that is no longer there (or, in the older form without a process number, an
// hour old). Returns how many went.
int remove_stale_temporaries(const std::string& folder);

} // namespace ravelpix

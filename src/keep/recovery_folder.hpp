#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_calls.hpp"

namespace ravelpix {

// Where a run keeps its recovery copy, or why it cannot.
struct RecoveryPlace {
    std::string folder;  // empty when the environment names none
    std::string path;    // this run's file in it
    std::string problem; // why no copy can be kept there; empty when one can
};

// The folder recovery files live in: $XDG_STATE_HOME/ravelpix, else ~/.local/state/ravelpix.
// Empty when neither variable names an absolute folder.
std::string recovery_folder(const char* xdg_state_home, const char* home);

// This run's file in the folder: its start time and process number.
std::string recovery_file_name(const std::string& folder);

// Makes the folder where it is missing (0700, as any parent it makes), keeps it private to
// the user and tries a write of a copy's size there. Empty when a copy can be kept, else why
// not, in the words a failed save uses.
std::string ready_recovery_folder(const std::string& folder, FileCalls& calls);

// Whether a running program holds a recovery file as its own copy.
bool recovery_file_in_use(const std::string& path);

// The recovery files in a folder that no running program holds, oldest first.
std::vector<std::string> recovery_files_in(const std::string& folder);

// What the program says on standard error about recovery files left by earlier runs: the
// newest few, and how many more there are.
inline constexpr std::size_t recovery_files_named = 5;
std::string recovery_notice(const std::vector<std::string>& files, const std::string& folder);

// What is said at start when no copy can be kept: on standard error, and in one line of the
// prompt box (in Latin-1, within its width).
std::string unusable_folder_notice(const RecoveryPlace& place);
std::string unusable_folder_line(const RecoveryPlace& place);

// All a window run does about recovery before its first pass: finds the folder and readies
// it, clears what killed saves left there and in the current folder, and says on `say` what
// earlier runs left and whether a copy can be kept.
RecoveryPlace start_recovery(const char* xdg_state_home, const char* home, std::ostream& say);

} // namespace ravelpix

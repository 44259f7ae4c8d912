#pragma once
#include <optional>
#include <string>

#include "formats/opening.hpp"
#include "host/script_run.hpp"

namespace ravelpix {

// A script file, checked whole and opened to be read as it runs, or nothing after saying on
// standard error why it cannot be had.
std::optional<ScriptSource> load_script(const std::string& path);

// Runs the program headless from a script file, on an opened picture if one is given;
// returns the exit status. A script writes no recovery files.
int run_script_file(const std::string& path, std::optional<OpenedPicture> opened = std::nullopt);

// The exit status of a run on the script at path that came to this end, after saying on
// standard error what went wrong, if anything did.
int script_end_status(const std::string& path, const ScriptRunEnd& end);

} // namespace ravelpix

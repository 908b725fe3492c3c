// sysmon_run: a command line the user typed, started as a program of its
// own. The text is split into words as a shell would split it, quotes
// alone taken into account: no expansion, no ";", "|" or ">", no shell.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace kovel::system_monitor {

// The words of the text; GLib's text for unbalanced quotes.
Result<std::vector<std::string>> command_words(std::string_view text);

// Starts the words as an argv, detached in a session of its own with none of
// our descriptors; "empty" for a text of white space alone.
Result<void> run_command(std::string_view text);

}  // namespace kovel::system_monitor

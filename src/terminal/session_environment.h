// What a new shell starts with besides its program: the folder it starts in
// and its environment.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kovel::terminal {

// `wanted` when it names an existing folder (a relative one taken from our
// own folder), else $HOME, else the passwd entry's home, each when it is an
// existing folder, else our own folder; always absolute, and never tidied
// as text: "lnk/.." is the folder above where lnk leads, as the kernel goes.
std::string working_directory(const std::optional<std::string>& wanted);

// The environment a program starts with ("NAME=value" entries, names
// matched exactly) without LINES and COLUMNS, which would pin the shell to a
// size the terminal no longer has; then PWD, the folder's name as a shell
// shows it (without "." and ".." where that names the same folder, else as
// the kernel resolves it), and the terminal's own variables.
std::vector<std::string> session_environment(const std::vector<std::string>& base, const std::string& directory);

}  // namespace kovel::terminal

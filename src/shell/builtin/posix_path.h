// Paths with "/" as the separator, read the way page code knows them from
// the POSIX flavour of Node's path module. Pure text: nothing here looks at
// the file system.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kovel::shell::builtin::posix_path {

bool is_absolute(std::string_view path);

// Runs of "/" become one, "." segments go, and ".." takes the segment before
// it away (or stays, leading a relative path). A trailing "/" is kept; the
// empty path is ".".
std::string normalize(std::string_view path);

// The non-empty parts joined with "/" and normalised; "." when none is left.
std::string join(std::span<const std::string> parts);

// From the last absolute part on, or from `base` when no part is absolute,
// joined and normalised, without a trailing "/" (the root aside).
std::string resolve(std::span<const std::string> parts, std::string_view base);

// The path without its last segment and the "/" before it: "." when nothing
// is left, "/" for the root. Trailing "/" do not count as a segment.
std::string dirname(std::string_view path);

// The last segment, trailing "/" ignored; without `suffix` when it ends
// with it and is longer than it.
std::string basename(std::string_view path, std::string_view suffix = {});

// The last segment's text from its last "." on; empty when it has no ".",
// when that "." is its first character, or when it is "..".
std::string extname(std::string_view path);

}  // namespace kovel::shell::builtin::posix_path

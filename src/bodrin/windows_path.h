// Windows paths as the installed programs' registry data writes them
// ("C:\Apps\Tool\tool.exe", "\\server\share\x"): "\" and "/" both separate,
// a drive, UNC or device prefix leads, and names compare without regard to
// case. Pure text: nothing here looks at the file system, so the same rules
// hold on every system the shell runs on.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::bodrin::windows_path {

// The path without its last name, as text: "C:\Apps\Tool" for
// "C:\Apps\Tool\tool.exe", "C:\" for "C:\Apps", the empty text for a bare
// name. Trailing separators and "." names do not count as a last name.
// Nothing for an empty path or one that is only a prefix or root ("C:\", "\\server\share").
std::optional<std::string> parent(std::string_view path);

// Whether `path` is `folder` or lies below it, once "." and ".." have been
// applied to each. Both must be rooted ("C:\...", "\\server\share\...", or
// "\..." / "/..."); a relative path is inside nothing.
bool is_inside(std::string_view path, std::string_view folder);

// The path without the double quotes that registry data often puts around
// it, at either end.
std::string_view unquoted(std::string_view path);

}  // namespace kovel::bodrin::windows_path

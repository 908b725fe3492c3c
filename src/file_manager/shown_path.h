// Paths cross to pages as UTF-8 text, but a Linux name is any bytes but "/"
// and NUL. A byte that is not part of a UTF-8 character is shown as U+FFFD
// and its two hex digits ("a\xff" as "a\uFFFDff"), and a real U+FFFD is
// shown doubled, so every shown text names exactly one path: a page that
// sends back the path a listing gave reaches that entry, never another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::file_manager {

// The path as pages see it.
std::string shown_path(std::string_view path);

// The path a shown text stands for; nothing for a text that no path is
// shown as (a NUL, a U+FFFD that escapes nothing, an escaped byte that
// needs none).
std::optional<std::string> system_path(std::string_view shown);

}  // namespace kovel::file_manager

// Reading the kernel's small text files under /proc and /sys: whole files
// in one go, and the decimal fields they hold.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovel::platform {

// The file's bytes; nothing when it cannot be opened or read (a process
// that ended, a file of another user, a sysfs attribute that refuses).
std::optional<std::string> read_small_file(const std::filesystem::path& path);

// The file's first line without its line end; nothing as for read_small_file.
std::optional<std::string> read_first_line(const std::filesystem::path& path);

// An unsigned decimal number that fills the whole text.
std::optional<std::uint64_t> parse_decimal(std::string_view text);

// The file's first line read as parse_decimal reads it.
std::optional<std::uint64_t> read_decimal_file(const std::filesystem::path& path);

// The pieces of text between runs of spaces and tabs.
std::vector<std::string_view> split_words(std::string_view text);

// The text cut into lines at "\n"; a last line without one counts too.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace kovel::platform

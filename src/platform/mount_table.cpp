#include "platform/mount_table.h"

#include <charconv>
#include <optional>

#include "platform/sys_files.h"
#include "util/os_error.h"

namespace kovel::platform {
namespace {

bool is_octal(char c) { return c >= '0' && c <= '7'; }

// The kernel escapes space, tab, newline and backslash as "\ooo".
std::string unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size() && is_octal(field[i + 1]) && is_octal(field[i + 2]) &&
        is_octal(field[i + 3])) {
      out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
      i += 3;
      continue;
    }
    out.push_back(field[i]);
  }
  return out;
}

bool parse_device(std::string_view text, unsigned& major, unsigned& minor) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  const auto first = std::from_chars(text.data(), text.data() + colon, major);
  const auto second = std::from_chars(text.data() + colon + 1, text.data() + text.size(), minor);
  return first.ec == std::errc() && first.ptr == text.data() + colon && second.ec == std::errc() &&
         second.ptr == text.data() + text.size();
}

// "id parent major:minor root mount-point options [optional...] - type source super-options"
std::optional<MountEntry> parse_line(std::string_view line) {
  const std::vector<std::string_view> fields = split_words(line);
  if (fields.size() < 9) return std::nullopt;
  std::size_t separator = 6;
  while (separator < fields.size() && fields[separator] != "-") ++separator;
  if (separator + 2 >= fields.size()) return std::nullopt;
  MountEntry entry;
  if (!parse_device(fields[2], entry.major, entry.minor)) return std::nullopt;
  entry.root = unescape(fields[3]);
  entry.mount_point = unescape(fields[4]);
  entry.fs_type = unescape(fields[separator + 1]);
  entry.source = unescape(fields[separator + 2]);
  return entry;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> entries;
  for (const std::string_view line : split_lines(text))
    if (auto entry = parse_line(line)) entries.push_back(std::move(*entry));
  return entries;
}

Result<std::vector<MountEntry>> read_mount_table(const std::filesystem::path& proc_root) {
  const std::optional<std::string> text = read_small_file(proc_root / "self" / "mountinfo");
  if (!text) return os_failure(errno);
  return parse_mountinfo(*text);
}

bool has_mount_below(const std::vector<MountEntry>& table, std::string_view folder) {
  std::string prefix(folder);
  if (!prefix.ends_with('/')) prefix += '/';
  for (const MountEntry& mount : table)
    if (mount.mount_point.size() > prefix.size() && mount.mount_point.starts_with(prefix)) return true;
  return false;
}

}  // namespace kovel::platform

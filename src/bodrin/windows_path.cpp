#include "bodrin/windows_path.h"

#include <vector>

#include "util/unicode_case.h"

namespace kovel::bodrin::windows_path {
namespace {

bool is_separator(char c) { return c == '\\' || c == '/'; }

struct Name {
  std::size_t begin;
  std::size_t end;
};

struct Parsed {
  std::size_t prefix_end = 0;  // "C:", "\\server\share", "\\?\C:"; 0 when there is none
  std::size_t root_end = 0;    // past the root separator, or prefix_end when not rooted
  bool rooted = false;
  std::vector<Name> names;  // every name after the root, "." left out
};

// The end of the name that starts at `from`.
std::size_t name_end(std::string_view path, std::size_t from) {
  while (from < path.size() && !is_separator(path[from])) ++from;
  return from;
}

std::size_t skip_separators(std::string_view path, std::size_t from) {
  while (from < path.size() && is_separator(path[from])) ++from;
  return from;
}

std::size_t prefix_end(std::string_view path) {
  const bool two_separators = path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]);
  if (two_separators) {
    // "\\?\" and "\\.\": the next name belongs to the prefix, and after "UNC" the server and share too.
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && is_separator(path[3])) {
      const std::size_t first = name_end(path, 4);
      const std::string_view device = path.substr(4, first - 4);
      if (lower_case(device) != "unc") return first;
      const std::size_t server = name_end(path, skip_separators(path, first));
      return name_end(path, skip_separators(path, server));
    }
    const std::size_t server = name_end(path, 2);
    if (server == 2) return 0;  // "\\" alone or "\\\x": no server, so only a root
    return name_end(path, skip_separators(path, server));
  }
  const bool drive =
      path.size() >= 2 && path[1] == ':' && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  return drive ? 2 : 0;
}

Parsed parse(std::string_view path) {
  Parsed parsed;
  parsed.prefix_end = prefix_end(path);
  const bool unc = parsed.prefix_end > 0 && is_separator(path[0]);
  std::size_t at = parsed.prefix_end;
  parsed.rooted = unc || (at < path.size() && is_separator(path[at]));
  at = skip_separators(path, at);
  parsed.root_end = parsed.rooted ? at : parsed.prefix_end;
  while (at < path.size()) {
    const std::size_t end = name_end(path, at);
    if (path.substr(at, end - at) != ".") parsed.names.push_back({at, end});
    at = skip_separators(path, end);
  }
  return parsed;
}

// The prefix with its separators made alike and its case dropped, then the
// names with "." and ".." applied, each lower-cased; ".." at the root stays at the root.
struct Normalized {
  std::string prefix;
  std::vector<std::string> names;
};

Normalized normalize(std::string_view path, const Parsed& parsed) {
  Normalized normalized;
  for (const char c : path.substr(0, parsed.prefix_end)) normalized.prefix.push_back(is_separator(c) ? '\\' : c);
  normalized.prefix = lower_case(normalized.prefix);
  for (const Name& name : parsed.names) {
    const std::string_view text = path.substr(name.begin, name.end - name.begin);
    if (text == "..") {
      if (!normalized.names.empty()) normalized.names.pop_back();
      continue;
    }
    normalized.names.push_back(lower_case(text));
  }
  return normalized;
}

}  // namespace

std::optional<std::string> parent(std::string_view path) {
  const Parsed parsed = parse(path);
  if (parsed.names.empty()) return std::nullopt;
  if (parsed.names.size() == 1) return std::string(path.substr(0, parsed.root_end));
  return std::string(path.substr(0, parsed.names[parsed.names.size() - 2].end));
}

bool is_inside(std::string_view path, std::string_view folder) {
  const Parsed parsed_path = parse(path);
  const Parsed parsed_folder = parse(folder);
  if (!parsed_path.rooted || !parsed_folder.rooted) return false;
  const Normalized inner = normalize(path, parsed_path);
  const Normalized outer = normalize(folder, parsed_folder);
  if (inner.prefix != outer.prefix || inner.names.size() < outer.names.size()) return false;
  for (std::size_t i = 0; i < outer.names.size(); ++i)
    if (inner.names[i] != outer.names[i]) return false;
  return true;
}

std::string_view unquoted(std::string_view path) {
  while (path.starts_with('"')) path.remove_prefix(1);
  while (path.ends_with('"')) path.remove_suffix(1);
  return path;
}

}  // namespace kovel::bodrin::windows_path

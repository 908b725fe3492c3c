/*
 * Splits and joins paths purely as text, never asking the file system. components_of decides what
 * counts, and the parent and final component follow from its offsets. The views returned point
 * into the caller's text and last only as long as it does.
 */
#include "file_manager/path_split.h"

#include <vector>

namespace kovel::file_manager {
namespace {

struct Component {
  std::size_t start;
  std::size_t end;
};

// The components that count, by their place in the text.
std::vector<Component> components_of(std::string_view path) {
  std::vector<Component> components;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t start = path.find_first_not_of('/', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view text = path.substr(start, end - start);
    // A "." counts only at the very start: "./a" has two components, "a/./b" has "a" and "b".
    const bool leading_dot = start == 0 && text == ".";
    if (text != "." || leading_dot) components.push_back({start, end});
    at = end;
  }
  return components;
}

}  // namespace

std::optional<std::string_view> parent_path(std::string_view path) {
  const std::vector<Component> components = components_of(path);
  if (components.empty()) return std::nullopt;
  // "/a/b//c/" ends its second to last component after "b", giving "/a/b".
  if (components.size() >= 2) return path.substr(0, components[components.size() - 2].end);
  // One component is left: "/a" gives "/", and "a" gives an empty parent.
  return path.starts_with('/') ? path.substr(0, 1) : path.substr(0, 0);
}

std::optional<std::string_view> final_component(std::string_view path) {
  const std::vector<Component> components = components_of(path);
  if (components.empty()) return std::nullopt;
  const std::string_view last = path.substr(components.back().start, components.back().end - components.back().start);
  if (last == "." || last == "..") return std::nullopt;
  return last;
}

std::string join_path(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && !joined.ends_with('/')) joined.push_back('/');
  joined.append(name);
  return joined;
}

std::string with_final_component(std::string_view path, std::string_view name) {
  // "/" and "a/.." have no name to replace, so the new one goes below them: "a/../x".
  if (!final_component(path)) return join_path(path, name);
  return join_path(*parent_path(path), name);
}

NameParts split_name(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // A leading dot starts no extension, so ".env" is all stem; "notes." has an empty extension,
  // which differs from none.
  if (dot == std::string_view::npos || dot == 0) return {name, std::nullopt};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace kovel::file_manager

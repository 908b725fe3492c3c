// Splitting "/"-separated paths into their parent and final component, as
// the file manager's answers name them. Pure text: nothing here touches the
// file system. Runs of "/" count as one, "." components count for nothing
// (a leading one aside), and trailing "/" never make a component.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovel::file_manager {

// The path without its last component: nothing for "/" and "", "" for a
// relative path of one component, "/a" for "/a/b/".
std::optional<std::string_view> parent_path(std::string_view path);

// The last component when it is a name: nothing for "/", "", "." or a path
// that ends in "..".
std::optional<std::string_view> final_component(std::string_view path);

// folder + "/" + name, without doubling a "/" that folder ends with; the
// name alone when folder is empty.
std::string join_path(std::string_view folder, std::string_view name);

// The path with its final component replaced by name (or name added when
// it has none).
std::string with_final_component(std::string_view path, std::string_view name);

struct NameParts {
  std::string_view stem;
  std::optional<std::string_view> extension;  // without its dot; empty for "notes."
};

// The extension is the text after the last dot; a name whose only dot
// leads it (".env") has none.
NameParts split_name(std::string_view name);

}  // namespace kovel::file_manager

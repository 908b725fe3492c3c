/*
 * Tries the asked path, then numbered siblings in the same folder, by looking only: nothing is
 * reserved, so the caller's create must still refuse a taken name.
 */
#include "file_manager/free_name.h"

#include <sys/stat.h>

#include "file_manager/path_split.h"

namespace kovel::file_manager {
namespace {

bool is_taken(const std::string& path) {
  struct stat own {};
  return ::lstat(path.c_str(), &own) == 0;
}

}  // namespace

std::string numbered_name(std::string_view component, unsigned n) {
  const NameParts parts = split_name(component);
  std::string name(parts.stem);
  name += " (" + std::to_string(n) + ")";
  if (parts.extension) {
    name += '.';
    name += *parts.extension;
  }
  return name;
}

std::string free_destination_name(std::string_view path) {
  std::string asked(path);
  if (!is_taken(asked)) return asked;
  const std::string_view component = final_component(path).value_or(std::string_view());
  // Counting starts at 2 because the plain name stands for the first.
  for (unsigned n = 2; n <= 9999; ++n) {
    std::string candidate = with_final_component(path, numbered_name(component, n));
    if (!is_taken(candidate)) return candidate;
  }
  // Still taken, so create_file or create_folder will report the failure.
  return asked;
}

}  // namespace kovel::file_manager

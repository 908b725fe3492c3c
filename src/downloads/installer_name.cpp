/*
 * Reduces a page's file name to a bare name and accepts it only with an installer's ending. The
 * order matters: folders go first, then characters outside the kept set, then outer dots, and
 * length and ending are judged on what is left.
 */
#include "downloads/installer_name.h"

#include <algorithm>

namespace kovel::downloads {
namespace {

constexpr std::size_t max_name_bytes = 128;
constexpr std::string_view installer_endings[] = {".exe", ".msi", ".appimage", ".deb"};

bool is_kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool has_ending(std::string_view name, std::string_view ending) {
  if (name.size() < ending.size()) return false;
  const std::string_view tail = name.substr(name.size() - ending.size());
  // Only the name is lowered, so an ending must be given in lower case.
  return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) { return ascii_lower(a) == b; });
}

Result<std::string> installer_name_check(std::string_view page_name) {
  const std::size_t separator = page_name.find_last_of("/\\");
  if (separator != std::string_view::npos) page_name.remove_prefix(separator + 1);

  std::string name;
  std::copy_if(page_name.begin(), page_name.end(), std::back_inserter(name), is_kept);
  const std::size_t first = name.find_first_not_of('.');
  // Nothing left, or dots alone, as from "..".
  if (first == std::string::npos) return error("bad installer name");
  // For example, "C:\tmp\..My Setup.exe." has become "..MySetup.exe." by now and ends as
  // "MySetup.exe".
  name = name.substr(first, name.find_last_not_of('.') - first + 1);
  if (name.size() > max_name_bytes) return error("bad installer name");

  const bool accepted = std::any_of(std::begin(installer_endings), std::end(installer_endings),
                                    [&](std::string_view ending) { return has_ending(name, ending); });
  if (!accepted) return error("unsupported installer kind");
  return name;
}

}  // namespace kovel::downloads

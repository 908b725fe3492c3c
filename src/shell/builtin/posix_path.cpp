#include "shell/builtin/posix_path.h"

#include <vector>

namespace kovel::shell::builtin::posix_path {
namespace {

// The segments left after "." and ".." have been taken into account. Above
// the root ".." has nowhere to go; in a relative path it stays.
std::string normalized_segments(std::string_view path, bool absolute) {
  std::vector<std::string_view> kept;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (!kept.empty() && kept.back() != "..")
        kept.pop_back();
      else if (!absolute)
        kept.push_back(segment);
      continue;
    }
    kept.push_back(segment);
  }
  std::string text;
  for (const std::string_view segment : kept) {
    if (!text.empty()) text += '/';
    text += segment;
  }
  return text;
}

// The path without the "/" at its end; the root stays "/".
std::string_view without_trailing_slashes(std::string_view path) {
  const std::size_t last = path.find_last_not_of('/');
  if (last == std::string_view::npos) return path.substr(0, path.empty() ? 0 : 1);
  return path.substr(0, last + 1);
}

std::string_view last_segment(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  if (trimmed == "/") return {};
  const std::size_t slash = trimmed.rfind('/');
  return slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1);
}

}  // namespace

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

std::string normalize(std::string_view path) {
  if (path.empty()) return ".";
  const bool absolute = is_absolute(path);
  std::string text = normalized_segments(path, absolute);
  if (text.empty() && !absolute) text = ".";
  if (path.ends_with('/') && !text.empty()) text += '/';
  return absolute ? "/" + text : text;
}

std::string join(std::span<const std::string> parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return normalize(joined);
}

std::string resolve(std::span<const std::string> parts, std::string_view base) {
  std::string joined;
  bool absolute = false;
  for (auto part = parts.rbegin(); part != parts.rend() && !absolute; ++part) {
    if (part->empty()) continue;
    joined.insert(0, "/").insert(0, *part);
    absolute = is_absolute(*part);
  }
  if (!absolute) {
    joined = std::string(base) + "/" + joined;
    absolute = is_absolute(base);
  }
  std::string text = normalized_segments(joined, absolute);
  if (absolute) return "/" + text;
  return text.empty() ? "." : text;
}

std::string dirname(std::string_view path) {
  const std::string_view trimmed = without_trailing_slashes(path);
  const std::size_t slash = trimmed.rfind('/');
  if (slash == std::string_view::npos) return ".";
  const std::string_view parent = without_trailing_slashes(trimmed.substr(0, slash));
  return parent.empty() ? "/" : std::string(parent);
}

std::string basename(std::string_view path, std::string_view suffix) {
  std::string_view segment = last_segment(path);
  if (!suffix.empty() && segment.size() > suffix.size() && segment.ends_with(suffix))
    segment.remove_suffix(suffix.size());
  return std::string(segment);
}

std::string extname(std::string_view path) {
  const std::string_view segment = last_segment(path);
  const std::size_t dot = segment.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || segment == "..") return {};
  return std::string(segment.substr(dot));
}

}  // namespace kovel::shell::builtin::posix_path

#include "config/package_info.h"

#include <charconv>

#include <fmt/format.h>

#include "config/build_settings.h"

namespace kovel::config {
namespace {

bool is_identifier_text(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t dot = std::min(text.find('.', start), text.size());
    if (dot == start) return false;  // empty identifier
    for (std::size_t i = start; i < dot; ++i) {
      const char c = text[i];
      const bool allowed = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!allowed) return false;
    }
    start = dot + 1;
  }
  return true;
}

bool read_number(std::string_view text, std::uint64_t& out) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return false;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), out);
  return failure == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<SemanticVersion> parse_semantic_version(std::string_view text) {
  const auto fail = [&] { return error(fmt::format("{} is not a semantic version", text)); };
  SemanticVersion version;
  std::string_view core = text;
  if (const std::size_t plus = core.find('+'); plus != std::string_view::npos) {
    version.build = core.substr(plus + 1);
    if (!is_identifier_text(version.build)) return fail();
    core = core.substr(0, plus);
  }
  if (const std::size_t dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = core.substr(dash + 1);
    if (!is_identifier_text(version.pre_release)) return fail();
    core = core.substr(0, dash);
  }
  const std::size_t first = core.find('.');
  const std::size_t second = first == std::string_view::npos ? first : core.find('.', first + 1);
  if (second == std::string_view::npos) return fail();
  if (!read_number(core.substr(0, first), version.major) ||
      !read_number(core.substr(first + 1, second - first - 1), version.minor) ||
      !read_number(core.substr(second + 1), version.patch))
    return fail();
  return version;
}

Result<PackageInfo> package_info() {
  auto version_read = parse_semantic_version(version);
  if (!version_read) return error(version_read.error());
  return PackageInfo{std::string(product_name), std::move(version_read).value(), std::string(authors),
                     std::string(package_description), std::string(package_identifier)};
}

}  // namespace kovel::config

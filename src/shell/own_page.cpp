#include "shell/own_page.h"

#include <optional>

#include "config/build_settings.h"
#include "util/url.h"

namespace kovel::shell {
namespace {

const std::optional<url::Url>& compiled_start() {
  static const std::optional<url::Url> start = [] {
    auto parsed = url::parse(config::start_url);
    return parsed ? std::optional<url::Url>(std::move(parsed).value()) : std::nullopt;
  }();
  return start;
}

}  // namespace

bool own_page_check(const Backend& backend, std::string_view window_label) {
  const auto& start = compiled_start();
  if (!start) return false;
  const auto current = backend.current_address(window_label);
  if (!current) return false;
  const auto page = url::parse(*current);
  if (!page || page->scheme() != "https") return false;
  if (page->has_host() != start->has_host()) return false;
  if (page->has_host() && page->hostname() != start->hostname()) return false;
  return window_label == "main";
}

}  // namespace kovel::shell

#include "shell/own_page.h"

#include <optional>
#include <utility>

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

std::optional<url::Url> start_host_page(const Backend& backend, std::string_view window_label) {
  const auto& start = compiled_start();
  if (!start) return std::nullopt;
  const auto current = backend.current_address(window_label);
  if (!current) return std::nullopt;
  auto page = url::parse(*current);
  if (!page || page->scheme() != "https") return std::nullopt;
  if (page->has_host() != start->has_host()) return std::nullopt;
  if (page->has_host() && page->hostname() != start->hostname()) return std::nullopt;
  return std::move(page).value();
}

bool own_page_check(const Backend& backend, std::string_view window_label) {
  return window_label == "main" && start_host_page(backend, window_label);
}

}  // namespace kovel::shell

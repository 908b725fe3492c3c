#include "shell/own_page.h"

#include <utility>

#include "config/build_settings.h"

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

std::optional<url::Url> start_origin_page(const config::CallOrigin& calling_page) {
  const auto& start = compiled_start();
  if (!start || calling_page.local) return std::nullopt;
  const url::Url& page = calling_page.page;
  if (page.scheme() != "https" || !page.has_host()) return std::nullopt;
  if (page.hostname() != start->hostname() || page.port_number() != start->port_number()) return std::nullopt;
  return page;
}

bool own_page_check(std::string_view window_label, const config::CallOrigin& calling_page) {
  return window_label == own_page_window && start_origin_page(calling_page);
}

bool own_page_check(const CommandContext& context) {
  const auto& origin = context.calling_page();
  return origin && own_page_check(context.window_label(), *origin);
}

}  // namespace kovel::shell

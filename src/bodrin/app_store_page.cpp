#include "bodrin/app_store_page.h"

#include "config/build_settings.h"
#include "util/url.h"

namespace kovel::bodrin {
namespace {

constexpr std::string_view app_store_path = "/app/bodrin-desktop";

bool is_app_store_path(std::string_view path) {
  if (!path.starts_with(app_store_path)) return false;
  path.remove_prefix(app_store_path.size());
  return path.empty() || path.front() == '/';
}

}  // namespace

bool app_store_page_check(const shell::Backend& backend, std::string_view window_label) {
  const auto start = url::parse(config::start_url);
  const auto current = backend.current_address(window_label);
  if (!start || !current) return false;
  const auto page = url::parse(*current);
  return page && page->scheme() == "https" && page->has_host() && page->hostname() == start->hostname() &&
         is_app_store_path(page->pathname());
}

}  // namespace kovel::bodrin

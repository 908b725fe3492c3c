#include "bodrin/app_store_page.h"

#include "shell/own_page.h"

namespace kovel::bodrin {
namespace {

constexpr std::string_view app_store_path = "/app/bodrin-desktop";

bool is_app_store_path(std::string_view path) {
  if (!path.starts_with(app_store_path)) return false;
  path.remove_prefix(app_store_path.size());
  return path.empty() || path.front() == '/';
}

}  // namespace

bool app_store_page_check(const shell::CommandContext& context) {
  const auto& calling_page = context.calling_page();
  if (!calling_page) return false;
  const auto page = shell::start_origin_page(*calling_page);
  return page && is_app_store_path(page->pathname());
}

}  // namespace kovel::bodrin
